// The module's own time for one small captured upload, as webupload-host delivers it:
// OnNetFilterEvent on the demo agent's host (same configuration, same log and report
// files), so that the per-request time of `decide` can be set against it.
//
//   bench_cli_deliver [REQUEST_FILE [HOST_CONFIG]]
//     REQUEST_FILE  default: examples/requests/01-multipart.http
//     HOST_CONFIG   the host configuration of a laid-out demo agent (the one `decide` is
//                   timed on); default: a fresh demo agent in <build>/bench-cli-demo
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include <benchmark/benchmark.h>

#include "hixhost/HostEnvironment.h"
#include "hixsdk/HixModuleKit.h"

namespace {

std::string g_request;
DLPSUBMODULE::INetFilterHandler* g_handler = nullptr;

void BM_DeliverSmallUpload(benchmark::State& state) {
    DLPSUBMODULE::NetFilterEvent* event = new DLPSUBMODULE::NetFilterEvent();
    std::strcpy(event->remoteAddress, "198.51.100.20");
    event->remotePort = 80;
    event->subKind = 2;
    event->kind = 1;
    DLPSUBMODULE::HttpRequestPayload payload{};
    payload.length = static_cast<uint32_t>(g_request.size());
    payload.data = g_request.data();
    event->payload = &payload;
    int32_t verdict = 0;
    for (auto _ : state) {
        verdict = g_handler->OnNetFilterEvent(event);
        benchmark::DoNotOptimize(verdict);
    }
    state.counters["verdict"] = verdict;
    delete event;
}
BENCHMARK(BM_DeliverSmallUpload)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::string requestFile = argc > 1 ? argv[1] : std::string(HIX_SOURCE_DIR) + "/examples/requests/01-multipart.http";
    std::ifstream in(requestFile, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    g_request = all.str();
    if (g_request.empty()) {
        std::cerr << "cannot read " << requestFile << "\n";
        return 1;
    }
    std::string bin = hixhost::HostEnvironment::DefaultLibraryFolder();
    std::string configFile = argc > 2 ? argv[2] : std::string();
    if (configFile.empty()) {
        std::string demo = std::string(HIX_BINARY_DIR) + "/bench-cli-demo";
        std::string layout = "bash '" HIX_SOURCE_DIR "/examples/demo/layout.sh' '" + bin + "' '" + demo + "' > /dev/null";
        if (std::system(layout.c_str()) != 0) {
            std::cerr << "demo layout failed\n";
            return 1;
        }
        configFile = demo + "/host-config.json";
    }
    hixhost::HostConfig config;
    std::string error;
    if (!hixhost::HostConfig::FromFile(configFile, config, &error)) {
        std::cerr << error << "\n";
        return 1;
    }
    hixhost::HostEnvironment host(config, bin);
    if (!host.Load(&error) || !host.LoadModule(&error)) {
        std::cerr << error << "\n";
        return 1;
    }
    auto create = host.ModuleFunction<DLPSUBMODULE::CreateDlpModuleFn>(DLPSUBMODULE::kCreateDlpModuleExport);
    DLPSUBMODULE::IDlpModule* module = create ? create() : nullptr;
    if (!module) {
        std::cerr << "no module object\n";
        return 1;
    }
    module->ModuleInit();
    g_handler = module->GetNetFilterHandler();
    benchmark::RunSpecifiedBenchmarks();
    module->Release();
    benchmark::Shutdown();
    return 0;
}
