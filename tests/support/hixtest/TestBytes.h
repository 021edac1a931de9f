// Bytes for tests and benchmarks: pseudo-random content that is the same from run to run,
// and compressed bodies made with zlib itself.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace hixtest {

// n bytes of a xorshift sequence; the same seed gives the same bytes.
inline std::string Bytes(std::size_t n, unsigned seed = 0) {
    std::string s(n, '\0');
    uint32_t x = 2463534242u + seed * 977u;
    for (std::size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[i] = static_cast<char>(x);
    }
    return s;
}

// gzip (windowBits 31) or zlib-wrapped deflate (15) of data, in one go, at level 6.
inline std::string Deflated(const std::string& data, int windowBits) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace hixtest
