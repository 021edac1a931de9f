// The decision against its floors: the module hosted by the stand-alone host, decisions
// delivered through the network-filter face, next to the module's own MD5 (Md5Digest),
// OpenSSL's MD5 and bare http_parser_execute over the same bytes, on warm memory and on
// memory the caches no longer hold. The ratios are printed after the run.
//
// Peak memory is counted by replacing the global operator new/delete in this program (the
// module's allocations reach them too).
#include <benchmark/benchmark.h>
#include <http_parser.h>
#include <malloc.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "digest/Md5.h"
#include "hixbench/RatioReporter.h"
#include "hixhost/HostEnvironment.h"
#include "hixsdk/HixModuleKit.h"
#include "hixtest/TestBytes.h"

using hix::Md5Digest;

namespace fs = std::filesystem;

// ---- counting allocator -------------------------------------------------------------------
namespace {
std::atomic<long long> g_current{0};
std::atomic<long long> g_peak{0};

void* Count(void* p) {
    if (!p) return p;
    long long now = g_current.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                    static_cast<long long>(malloc_usable_size(p));
    long long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return p;
}
void Uncount(void* p) {
    if (p) g_current.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
}
}  // namespace

void* operator new(size_t n) {
    void* p = Count(std::malloc(n ? n : 1));
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return Count(std::malloc(n ? n : 1)); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return Count(std::malloc(n ? n : 1)); }
void operator delete(void* p) noexcept {
    Uncount(p);
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }

namespace {

using hixtest::Bytes;

constexpr size_t kFileSize = 50u * 1048576u;
const char* const kBoundary = "----benchBoundary7MA4YWxkTrZu0gW";

// Text that compresses as documents do: CSV rows of varying numbers.
std::string CsvText(size_t n) {
    std::string s;
    s.reserve(n + 128);
    uint32_t x = 2463534242u;
    char row[128];
    for (unsigned i = 0; s.size() < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        std::snprintf(row, sizeof row, "%u,Employee %u,Dept %u,%u.%02u,DE%010u%08u\n", 1000 + i, x % 9973, x % 17,
                      x % 20000, x % 100, x, x / 7);
        s += row;
    }
    s.resize(n);
    return s;
}

std::string Multipart(const std::string& data) {
    std::string body = std::string("--") + kBoundary +
                       "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"big.bin\"\r\n"
                       "Content-Type: application/octet-stream\r\n\r\n" +
                       data + "\r\n--" + kBoundary + "--\r\n";
    return "POST /upload HTTP/1.1\r\nHost: files.example.com\r\nUser-Agent: bench\r\n"
           "Content-Type: multipart/form-data; boundary=" +
           std::string(kBoundary) + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A 1 KB GET with the usual browser headers.
std::string Get1K() {
    std::string r =
        "GET /news/today/index.html?page=2&sort=new HTTP/1.1\r\nHost: www.example.com\r\n"
        "User-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36\r\n"
        "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,*/*;q=0.8\r\n"
        "Accept-Language: en-US,en;q=0.9\r\nAccept-Encoding: gzip, deflate\r\nConnection: keep-alive\r\n"
        "Cookie: session=";
    while (r.size() < 1020) r += 'a';
    return r + "\r\n\r\n";
}

struct Fixture {
    std::string folder;
    std::unique_ptr<hixhost::HostEnvironment> host;
    DLPSUBMODULE::IDlpModule* inspecting = nullptr;  // limit 100 MiB: the file is inspected
    DLPSUBMODULE::IDlpModule* limiting = nullptr;    // limit 1 MiB: forbidden as large
    DLPSUBMODULE::IDlpModule* permitting = nullptr;  // limit 1 MiB, large files permitted: parsed, not inspected
    std::string upload;
    std::string largeSmall;  // multipart uploads of 1 MiB + 1 byte and of 256 MiB
    std::string largeHuge;
    std::vector<char> evict;  // written between cold iterations, so that no cache holds the upload
    std::string gzipped;      // 50 MiB of CSV-like text, gzip-compressed
    std::string gzipUpload;   // a PUT of it with Content-Encoding: gzip
    std::string get;
    std::string engineCopy;
};

Fixture* g_fixture = nullptr;

DLPSUBMODULE::IDlpModule* NewModule(Fixture& f, hixhost::HostConfig& config, int64_t maxMB) {
    config.SetInt64("net_protection.web_upload.large_file.max_value", maxMB);
    std::string error;
    if (!f.host->Apply(config, &error)) std::fprintf(stderr, "apply: %s\n", error.c_str());
    auto create = f.host->ModuleFunction<DLPSUBMODULE::CreateDlpModuleFn>(DLPSUBMODULE::kCreateDlpModuleExport);
    DLPSUBMODULE::IDlpModule* m = create ? create() : nullptr;
    if (m) m->ModuleInit();
    return m;
}

bool SetUp() {
    auto* f = new Fixture;
    f->folder = hixhost::HostEnvironment::MakeWorkFolder("decision-bench");
    hixhost::HostConfig config = hixhost::HostConfig::ForWorkFolder(f->folder);
    fs::path engine = fs::path(config.ProgramFolder()) / "dlp" / "x86";
    fs::create_directories(engine);
    fs::copy_file(HIX_ENGINE_FILE, engine / "Kestrum.dll", fs::copy_options::overwrite_existing);
    config.PinFile((engine / "Kestrum.dll").string());
    // Keep the log and the report records out of the measured path's way.
    config.SetLogFile("").SetReportFile("").SetPopupFile("").SetSettingsTraceFile("");
    config.SetBool("net_protection.enabled", true)
        .SetBool("net_protection.web_upload.enabled", true)
        .SetBool("net_protection.web_upload.large_file.enabled", true)
        .SetInt64("net_protection.web_upload.large_file.permit", 0)
        .SetJson("net_protection.web_upload.white_list.list", "[]")
        .SetBool("net_protection.web_upload.message.enabled", false);
    f->host.reset(new hixhost::HostEnvironment(config));
    std::string error;
    if (!f->host->Load(&error) || !f->host->LoadModule(&error)) {
        std::fprintf(stderr, "host: %s\n", error.c_str());
        return false;
    }
    f->inspecting = NewModule(*f, config, 100);
    f->limiting = NewModule(*f, config, 1);
    config.SetInt64("net_protection.web_upload.large_file.permit", 1);
    f->permitting = NewModule(*f, config, 1);
    f->upload = Multipart(Bytes(kFileSize));
    f->largeSmall = Multipart(Bytes(1048577));
    f->largeHuge = Multipart(Bytes(256u * 1048576u));
    f->evict.assign(128u * 1048576u, 1);
    f->gzipped = hixtest::Deflated(CsvText(kFileSize), 31);
    f->gzipUpload = "PUT /dav/table.csv HTTP/1.1\r\nHost: files.example.com\r\n"
                    "Content-Type: application/octet-stream\r\nContent-Encoding: gzip\r\nContent-Length: " +
                    std::to_string(f->gzipped.size()) + "\r\n\r\n" + f->gzipped;
    f->get = Get1K();
    g_fixture = f;
    return f->inspecting && f->limiting && f->permitting;
}

uint32_t Deliver(DLPSUBMODULE::IDlpModule* module, const std::string& request) {
    DLPSUBMODULE::HttpRequestPayload payload{};
    payload.length = static_cast<uint32_t>(request.size());
    payload.data = request.data();
    DLPSUBMODULE::NetFilterEvent event{};
    std::strcpy(event.remoteAddress, "192.0.2.10");
    event.remotePort = 443;
    event.subKind = 2;
    event.kind = 1;
    event.payload = &payload;
    return static_cast<uint32_t>(module->GetNetFilterHandler()->OnNetFilterEvent(&event));
}

const char* FileInUpload() {
    return g_fixture->upload.data() + g_fixture->upload.find("\r\n\r\n", g_fixture->upload.find("filename=")) + 4;
}

// Writes a buffer larger than the last-level cache, outside the timing.
void Evict(benchmark::State& state) {
    state.PauseTiming();
    std::vector<char>& e = g_fixture->evict;
    for (size_t i = 0; i < e.size(); i += 64) e[i] = static_cast<char>(e[i] + 1);
    benchmark::ClobberMemory();
    state.ResumeTiming();
}

void ModuleMd5(benchmark::State& state, bool cold) {
    const char* file = FileInUpload();
    uint8_t digest[16];
    for (auto _ : state) {
        if (cold) Evict(state);
        Md5Digest(file, kFileSize, digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}
void BM_ModuleMd5_50MiB(benchmark::State& state) { ModuleMd5(state, false); }
void BM_ModuleMd5_50MiB_Cold(benchmark::State& state) { ModuleMd5(state, true); }

void BM_OpenSslMd5_50MiB(benchmark::State& state) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    for (auto _ : state) {
        EVP_Digest(FileInUpload(), kFileSize, digest, &len, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}

// The whole decision of the 50 MiB multipart upload: parsing, the three digests, the engine.
void Inspected(benchmark::State& state, bool cold) {
    for (auto _ : state) {
        if (cold) Evict(state);
        uint32_t v = Deliver(g_fixture->inspecting, g_fixture->upload);
        if (v != 1) state.SkipWithError("the upload was not allowed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}
void BM_DoPolicy_Inspected_50MiB(benchmark::State& state) { Inspected(state, false); }
void BM_DoPolicy_Inspected_50MiB_Cold(benchmark::State& state) { Inspected(state, true); }

// zlib's own inflate of the gzip body into one buffer, then the module's MD5 of the result.
void BM_ZlibInflateAndMd5_50MiB(benchmark::State& state) {
    std::vector<char> out(kFileSize + 1);
    uint8_t digest[16];
    for (auto _ : state) {
        z_stream z{};
        inflateInit2(&z, 31);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(g_fixture->gzipped.data()));
        z.avail_in = static_cast<uInt>(g_fixture->gzipped.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        const int rc = inflate(&z, Z_FINISH);
        const size_t n = z.total_out;
        inflateEnd(&z);
        if (rc != Z_STREAM_END || n != kFileSize) state.SkipWithError("inflate failed");
        Md5Digest(out.data(), static_cast<uint32_t>(n), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}

// The module decoding the gzip body and inspecting the 50 MiB file.
void BM_DoPolicy_GzipInspected_50MiB(benchmark::State& state) {
    for (auto _ : state) {
        uint32_t v = Deliver(g_fixture->inspecting, g_fixture->gzipUpload);
        if (v != 1) state.SkipWithError("the upload was not allowed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}

// For reading the figures: the same upload parsed and decided without its digests.
void BM_DoPolicy_PermittedLarge_50MiB(benchmark::State& state) {
    for (auto _ : state) {
        uint32_t v = Deliver(g_fixture->permitting, g_fixture->upload);
        if (v != 1) state.SkipWithError("the upload was not allowed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}

// A multipart file above the 1 MiB limit: forbidden once the part holds more than the limit.
void LargeForbidden(benchmark::State& state, const std::string& upload) {
    for (auto _ : state) {
        uint32_t v = Deliver(g_fixture->limiting, upload);
        if (v != 2) state.SkipWithError("the upload was not forbidden");
    }
}
void BM_DoPolicy_LargeForbidden_1MiB(benchmark::State& state) { LargeForbidden(state, g_fixture->largeSmall); }
void BM_DoPolicy_LargeForbidden_256MiB(benchmark::State& state) { LargeForbidden(state, g_fixture->largeHuge); }

void BM_HttpParserBare_Get1K(benchmark::State& state) {
    http_parser_settings settings;
    std::memset(&settings, 0, sizeof settings);
    http_parser parser;
    for (auto _ : state) {
        http_parser_init(&parser, HTTP_REQUEST);
        size_t n = http_parser_execute(&parser, &settings, g_fixture->get.data(), g_fixture->get.size());
        benchmark::DoNotOptimize(n);
    }
}

void BM_DoPolicy_Get1K(benchmark::State& state) {
    for (auto _ : state) {
        uint32_t v = Deliver(g_fixture->inspecting, g_fixture->get);
        if (v != 0) state.SkipWithError("the GET was handled");
    }
}

BENCHMARK(BM_ModuleMd5_50MiB)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DoPolicy_Inspected_50MiB)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ModuleMd5_50MiB_Cold)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DoPolicy_Inspected_50MiB_Cold)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OpenSslMd5_50MiB)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ZlibInflateAndMd5_50MiB)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DoPolicy_GzipInspected_50MiB)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DoPolicy_PermittedLarge_50MiB)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DoPolicy_LargeForbidden_1MiB)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_DoPolicy_LargeForbidden_256MiB)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_HttpParserBare_Get1K)->MinTime(1.0);
BENCHMARK(BM_DoPolicy_Get1K)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!SetUp()) return 1;

    // Peak extra memory of one decision of the 50 MiB upload, beyond the captured buffer,
    // and what stays allocated after it (nothing is kept between requests).
    Deliver(g_fixture->inspecting, g_fixture->get);
    const long long base = g_current.load();
    g_peak = base;
    Deliver(g_fixture->inspecting, g_fixture->upload);
    const long long peakExtra = g_peak.load() - base;
    Deliver(g_fixture->inspecting, g_fixture->get);
    const long long held = g_current.load() - base;

    hixbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto t = [&](const char* name) { return reporter.Time(name); };
    const double md5 = t("BM_ModuleMd5_50MiB"), inspected = t("BM_DoPolicy_Inspected_50MiB");
    const double md5Cold = t("BM_ModuleMd5_50MiB_Cold"), inspectedCold = t("BM_DoPolicy_Inspected_50MiB_Cold");
    const double large1 = t("BM_DoPolicy_LargeForbidden_1MiB"), large256 = t("BM_DoPolicy_LargeForbidden_256MiB");
    const double bare = t("BM_HttpParserBare_Get1K"), get = t("BM_DoPolicy_Get1K");
    const double zlibMd5 = t("BM_ZlibInflateAndMd5_50MiB"), gzipInspected = t("BM_DoPolicy_GzipInspected_50MiB");
    std::printf("\nRatios (one run):\n");
    if (zlibMd5 > 0 && gzipInspected > 0)
        std::printf("  DoPolicy gzip 50 MiB inspected / (zlib inflate + MD5)   = %.3f  (target <= 1.2)\n",
                    gzipInspected / zlibMd5);
    if (md5 > 0 && inspected > 0)
        std::printf("  DoPolicy 50 MiB inspected / module Md5Digest 50 MiB, warm = %.3f  (target <= 1.05)\n", inspected / md5);
    if (md5Cold > 0 && inspectedCold > 0)
        std::printf("  DoPolicy 50 MiB inspected / module Md5Digest 50 MiB, cold = %.3f  (target <= 1.05)\n",
                    inspectedCold / md5Cold);
    if (large1 > 0 && large256 > 0)
        std::printf("  forbidden as large (1 MiB limit): 1 MiB file %.1f us, 256 MiB file %.1f us  (ratio %.2f; target: no growth)\n",
                    large1 * 1e6, large256 * 1e6, large256 / large1);
    if (bare > 0 && get > 0)
        std::printf("  DoPolicy 1 KB GET / bare http_parser_execute            = %.3f  (target <= 3)\n", get / bare);
    std::printf("  peak extra memory deciding 50 MiB / file size           = %.4f  (target <= 0.05; counting operator new)\n",
                static_cast<double>(peakExtra) / static_cast<double>(kFileSize));
    std::printf("  held after the request / file size                      = %.4f  (target 0)\n",
                static_cast<double>(held) / static_cast<double>(kFileSize));
    return 0;
}
