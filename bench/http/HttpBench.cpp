// Pairs of benchmarks run in one process, so their ratios compare like with like:
//   Multipart/*     a captured request with a 50 MiB single-file body in 64 KiB chunks,
//                   read by the upload parser as the module reads it (the file's bytes
//                   recorded where they lie), vs memcpy of the request
//   Md5/*           Md5Digest over 64 MiB vs OpenSSL EVP MD5
//   Capture/*       a 1 KB GET with five headers through CHttpWebUploadParser vs bare
//                   http_parser_execute with empty callbacks
#include <benchmark/benchmark.h>
#include <http_parser.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "digest/Md5.h"
#include "hixbench/RatioReporter.h"
#include "http/CHttpWebUploadParser.h"

using hix::CHttpWebUploadParser;
using hix::Md5Digest;
using hix::UploadFile;

namespace {

std::string RandomBytes(size_t n) {
    std::mt19937_64 random(42);
    std::string s(n, '\0');
    for (size_t i = 0; i + 8 <= n; i += 8) {
        const uint64_t v = random();
        std::memcpy(&s[i], &v, 8);
    }
    return s;
}

constexpr size_t kFileSize = 50u << 20;
constexpr size_t kRun = 64u << 10;
const std::string kDelimiter = "----WebKitFormBoundary7MA4YWxkTrZu0gW";

// A captured upload of one 50 MiB file: the multipart body sent chunked in 64 KiB chunks,
// so that the multipart parser is fed in 64 KiB runs and holds bytes back across their ends.
const std::string& MultipartRequest() {
    static const std::string request = [] {
        const std::string body = kDelimiter +
                                 "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"big.bin\"\r\n"
                                 "Content-Type: application/octet-stream\r\n\r\n" +
                                 RandomBytes(kFileSize) + "\r\n" + kDelimiter + "--\r\n";
        std::string text =
            "POST /upload HTTP/1.1\r\nHost: files.example\r\nTransfer-Encoding: chunked\r\n"
            "Content-Type: multipart/form-data; boundary=" + kDelimiter.substr(2) + "\r\n\r\n";
        for (size_t at = 0; at < body.size(); at += kRun) {
            const size_t n = std::min(kRun, body.size() - at);
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", n);
            text += size;
            text.append(body, at, n);
            text += "\r\n";
        }
        text += "0\r\n\r\n";
        return text;
    }();
    return request;
}

// The real collecting path, as the module runs it per captured buffer: http-parser frames
// the chunks, the multipart parser reads the body, the upload parser records the file's
// bytes where they lie. One request per iteration.
void BM_Multipart_Parse(benchmark::State& state) {
    const std::string& request = MultipartRequest();
    CHttpWebUploadParser upload;
    for (auto _ : state) {
        upload.BeginRequest();
        upload.Execute(request.data(), request.size());
        const std::vector<UploadFile>& files = upload.Files();
        if (files.size() != 1 || files[0].fileData.size() != kFileSize) state.SkipWithError("wrong file");
        benchmark::DoNotOptimize(files.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * request.size()));
}

// memcpy of the same bytes into a destination that stays allocated across iterations.
void BM_Multipart_Memcpy(benchmark::State& state) {
    const std::string& body = MultipartRequest();
    std::string copy(body.size(), '\0');
    for (auto _ : state) {
        std::memcpy(&copy[0], body.data(), body.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

const std::string& Md5Input() {
    static const std::string data = RandomBytes(64u << 20);
    return data;
}

void BM_Md5_Digest(benchmark::State& state) {
    const std::string& data = Md5Input();
    uint8_t digest[16];
    for (auto _ : state) {
        Md5Digest(data.data(), static_cast<uint32_t>(data.size()), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_Md5_OpenSsl(benchmark::State& state) {
    const std::string& data = Md5Input();
    unsigned char digest[16];
    unsigned int size = 0;
    for (auto _ : state) {
        EVP_Digest(data.data(), data.size(), digest, &size, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

std::string GetRequest() {
    std::string request =
        "GET /static/app/bundle.js?v=20240101&lang=en HTTP/1.1\r\n"
        "Host: files.example\r\n"
        "User-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36\r\n"
        "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,*/*;q=0.8\r\n"
        "Accept-Language: en-US,en;q=0.9\r\n"
        "Cookie: session=";
    request += std::string(1024 - request.size() - 4, 'c');
    request += "\r\n\r\n";
    return request;
}

void BM_Capture_UploadParser(benchmark::State& state) {
    const std::string request = GetRequest();
    CHttpWebUploadParser parser;
    parser.SetWebmailHosts({"mail.example.test", "ftn.example.test", "store.example.test"});
    for (auto _ : state) {
        parser.BeginRequest();
        parser.Execute(request.data(), request.size());
        benchmark::DoNotOptimize(parser.Host().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * request.size()));
}

void BM_Capture_BareHttpParser(benchmark::State& state) {
    const std::string request = GetRequest();
    http_parser_settings settings;
    std::memset(&settings, 0, sizeof settings);
    settings.on_message_begin = [](http_parser*) { return 0; };
    settings.on_url = [](http_parser*, const char*, size_t) { return 0; };
    settings.on_status = [](http_parser*, const char*, size_t) { return 0; };
    settings.on_header_field = [](http_parser*, const char*, size_t) { return 0; };
    settings.on_header_value = [](http_parser*, const char*, size_t) { return 0; };
    settings.on_headers_complete = [](http_parser*) { return 0; };
    settings.on_body = [](http_parser*, const char*, size_t) { return 0; };
    settings.on_message_complete = [](http_parser*) { return 0; };
    settings.on_chunk_header = [](http_parser*) { return 0; };
    settings.on_chunk_complete = [](http_parser*) { return 0; };
    http_parser parser;
    for (auto _ : state) {
        http_parser_init(&parser, HTTP_REQUEST);
        benchmark::DoNotOptimize(http_parser_execute(&parser, &settings, request.data(), request.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * request.size()));
}

}  // namespace

BENCHMARK(BM_Multipart_Parse)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Multipart_Memcpy)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Md5_Digest)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Md5_OpenSsl)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Capture_UploadParser)->MinTime(0.5);
BENCHMARK(BM_Capture_BareHttpParser)->MinTime(0.5);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    hixbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* a, const char* b) { return reporter.Ratio(a, b); };
    std::printf("\nRatios (one run):\n");
    std::printf("  speed multipart collect / memcpy      = %.3f  (target >= 0.50)\n",
                ratio("BM_Multipart_Memcpy", "BM_Multipart_Parse"));
    std::printf("  speed Md5Digest / OpenSSL MD5         = %.3f  (target >= 0.95)\n",
                ratio("BM_Md5_OpenSsl", "BM_Md5_Digest"));
    std::printf("  capture 1 KB GET / bare http-parser   = %.3f  (target <= 2)\n",
                ratio("BM_Capture_UploadParser", "BM_Capture_BareHttpParser"));
    return 0;
}
