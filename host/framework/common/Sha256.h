// SHA-256 (FIPS 180-4) of a byte string, for the host's signature pin.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace hixfw {

class Sha256 {
public:
    Sha256();
    void Update(const void* data, size_t length);
    std::array<uint8_t, 32> Finish();

    // Lower-case hexadecimal digest of bytes.
    static std::string HexOf(const std::string& bytes);

private:
    void Block(const uint8_t* p);

    uint32_t h_[8];
    uint8_t buffer_[64];
    size_t buffered_ = 0;
    uint64_t totalBytes_ = 0;
};

}  // namespace hixfw
