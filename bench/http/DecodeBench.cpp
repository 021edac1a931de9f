// Decoding a 50 MiB upload and digesting it, against the libraries doing the same, in one run:
//   Gunzip/*   the gzip body (fed in 64 KiB runs) through CInflateDecoder into a sink that
//              MD5s every piece, vs zlib's own inflate of the whole body into a buffer
//              followed by Md5Digest of the result
//   Base64/*   the base64 text (76-column lines) through CBase64Decoder into the same sink, vs
//              OpenSSL's EVP_Decode into a buffer followed by Md5Digest
// Both sides end with the same digest (checked). The baselines write into a buffer faulted in
// before timing, so they pay no page faults that the decoders do not.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "digest/Md5.h"
#include "hixbench/RatioReporter.h"
#include "hixtest/TestBytes.h"
#include "http/IByteSink.h"
#include "http/IStreamDecoder.h"

using hix::ContentCoding;
using hix::DecodeStatus;
using hix::IByteSink;
using hix::MakeStreamDecoder;
using hix::Md5Context;
using hix::Md5Digest;
using hix::Md5Final;
using hix::Md5Init;
using hix::Md5ToHex;
using hix::Md5Update;

namespace {

constexpr size_t kFileSize = 50u << 20;
constexpr size_t kRun = 64u << 10;

// A spreadsheet export: rows of numbers and names, compressing about four to one.
const std::string& File() {
    static const std::string file = [] {
        static const char* names[] = {"Alice Berg", "Bruno Costa", "Chen Wei", "Dana Ilves", "Emil Novak"};
        std::mt19937_64 random(42);
        std::string s;
        s.reserve(kFileSize + 128);
        while (s.size() < kFileSize) {
            const uint64_t v = random();
            char row[128];
            const int n = std::snprintf(row, sizeof row, "%llu,%s,%u,DE%llu\n",
                                        static_cast<unsigned long long>(v % 1000000), names[v % 5],
                                        static_cast<unsigned>((v >> 20) % 9000 + 1000),
                                        static_cast<unsigned long long>(v >> 24));
            s.append(row, static_cast<size_t>(n));
        }
        s.resize(kFileSize);
        return s;
    }();
    return file;
}

const std::string& Gzipped() {
    static const std::string body = hixtest::Deflated(File(), 31);
    return body;
}

const std::string& Base64Text() {
    static const std::string text = [] {
        const std::string& file = File();
        std::string out;
        out.reserve(file.size() / 57 * 78 + 80);
        unsigned char line[80];
        for (size_t i = 0; i < file.size(); i += 57) {
            const size_t n = file.size() - i < 57 ? file.size() - i : 57;
            const int len = EVP_EncodeBlock(line, reinterpret_cast<const unsigned char*>(file.data() + i),
                                            static_cast<int>(n));
            out.append(reinterpret_cast<const char*>(line), static_cast<size_t>(len));
            out += "\r\n";
        }
        return out;
    }();
    return text;
}

std::string Hex(const uint8_t digest[16]) { return Md5ToHex(digest); }

const std::string& FileDigest() {
    static const std::string hex = [] {
        uint8_t d[16];
        Md5Digest(File().data(), static_cast<uint32_t>(File().size()), d);
        return Hex(d);
    }();
    return hex;
}

// Digests every piece it is handed, as the inspection does with decoded content.
class Md5Sink : public IByteSink {
public:
    Md5Sink() { Md5Init(&context_); }
    bool Write(const char* data, size_t length) override {
        Md5Update(&context_, data, static_cast<uint32_t>(length));
        return true;
    }
    std::string Hex() {
        uint8_t d[16];
        Md5Final(&context_, d);
        return Md5ToHex(d);
    }

private:
    Md5Context context_;
};

void RunDecoder(benchmark::State& state, ContentCoding coding, const std::string& input) {
    FileDigest();
    std::string hex;
    for (auto _ : state) {
        Md5Sink sink;
        auto decoder = MakeStreamDecoder(coding, sink, kFileSize);
        for (size_t i = 0; i < input.size(); i += kRun) {
            decoder->Feed(input.data() + i, input.size() - i < kRun ? input.size() - i : kRun);
        }
        if (decoder->Finish() != DecodeStatus::Ok) state.SkipWithError("decoding failed");
        hex = sink.Hex();
    }
    if (hex != FileDigest()) state.SkipWithError("digest differs");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

// The buffer the baselines decode into, faulted in once.
std::string& OutputBuffer() {
    static std::string buffer(kFileSize + 64, '\1');
    return buffer;
}

void BM_Gunzip_Decoder(benchmark::State& state) { RunDecoder(state, ContentCoding::Gzip, Gzipped()); }

void BM_Gunzip_Zlib(benchmark::State& state) {
    const std::string& body = Gzipped();
    std::string& out = OutputBuffer();
    FileDigest();
    std::string hex;
    for (auto _ : state) {
        z_stream zs{};
        inflateInit2(&zs, 16 + MAX_WBITS);
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
        zs.avail_in = static_cast<uInt>(body.size());
        zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
        zs.avail_out = static_cast<uInt>(out.size());
        if (inflate(&zs, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
        const size_t n = zs.total_out;
        inflateEnd(&zs);
        uint8_t d[16];
        Md5Digest(out.data(), static_cast<uint32_t>(n), d);
        hex = Hex(d);
    }
    if (hex != FileDigest()) state.SkipWithError("digest differs");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_Base64_Decoder(benchmark::State& state) { RunDecoder(state, ContentCoding::Base64, Base64Text()); }

void BM_Base64_OpenSsl(benchmark::State& state) {
    const std::string& text = Base64Text();
    std::string& out = OutputBuffer();
    FileDigest();
    std::string hex;
    for (auto _ : state) {
        EVP_ENCODE_CTX* ctx = EVP_ENCODE_CTX_new();
        EVP_DecodeInit(ctx);
        unsigned char* o = reinterpret_cast<unsigned char*>(&out[0]);
        int n = 0, total = 0;
        if (EVP_DecodeUpdate(ctx, o, &n, reinterpret_cast<const unsigned char*>(text.data()),
                             static_cast<int>(text.size())) < 0) {
            state.SkipWithError("EVP_DecodeUpdate failed");
        }
        total = n;
        EVP_DecodeFinal(ctx, o + total, &n);
        total += n;
        EVP_ENCODE_CTX_free(ctx);
        uint8_t d[16];
        Md5Digest(out.data(), static_cast<uint32_t>(total), d);
        hex = Hex(d);
    }
    if (hex != FileDigest()) state.SkipWithError("digest differs");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

}  // namespace

BENCHMARK(BM_Gunzip_Decoder)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Gunzip_Zlib)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Base64_Decoder)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Base64_OpenSsl)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    hixbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* a, const char* b) { return reporter.Ratio(a, b); };
    std::printf("\nRatios (one run; time / baseline time):\n");
    std::printf("  gunzip+MD5: CInflateDecoder / zlib inflate + Md5Digest   = %.3f  (target <= 1.20)\n",
                ratio("BM_Gunzip_Decoder", "BM_Gunzip_Zlib"));
    std::printf("  base64+MD5: CBase64Decoder / OpenSSL EVP_Decode + Md5Digest = %.3f\n",
                ratio("BM_Base64_Decoder", "BM_Base64_OpenSsl"));
    return 0;
}
