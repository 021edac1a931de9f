// Two module objects of one process capture at once: they share the process's capture
// numbers, so that no capture is lost to a number the other took.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CaptureSupport.h"
#include "DecisionHost.h"

namespace {

int32_t DeliverTo(DLPSUBMODULE::IDlpModule* module, const std::string& request) {
    DLPSUBMODULE::HttpRequestPayload payload{};
    payload.length = static_cast<uint32_t>(request.size());
    payload.data = request.data();
    DLPSUBMODULE::NetFilterEvent event{};
    std::strncpy(event.remoteAddress, "192.0.2.10", sizeof event.remoteAddress - 1);
    event.remotePort = 80;
    event.subKind = 2;
    event.kind = 1;
    event.payload = &payload;
    return module->GetNetFilterHandler()->OnNetFilterEvent(&event);
}

}  // namespace

TEST(CaptureConcurrency, TwoModuleObjectsCaptureEveryRequest) {
    decision::DecisionHost host("capture-concurrency");
    host.InstallEngine();
    host.SetPolicy(true);
    decision::CaptureFolder capture(host);
    decision::WriteSettingsFile(host, "[Debug]\r\nMode=3\r\n");
    host.Apply();
    auto create = host.Host().ModuleFunction<DLPSUBMODULE::CreateDlpModuleFn>(DLPSUBMODULE::kCreateDlpModuleExport);
    ASSERT_NE(create, nullptr);
    DLPSUBMODULE::IDlpModule* modules[2] = {create(), create()};
    ASSERT_NE(modules[0], nullptr);
    ASSERT_NE(modules[1], nullptr);
    ASSERT_TRUE(modules[0]->ModuleInit());
    ASSERT_TRUE(modules[1]->ModuleInit());

    constexpr int kRequests = 60;
    std::set<std::string> sent;
    std::vector<std::string> requests[2];
    for (int m = 0; m < 2; ++m)
        for (int i = 0; i < kRequests; ++i) {
            requests[m].push_back(decision::GetRequest("m" + std::to_string(m) + ".example.com", "/" + std::to_string(i)));
            sent.insert(requests[m].back());
        }
    std::vector<std::thread> threads;
    for (int m = 0; m < 2; ++m)
        threads.emplace_back([&, m] {
            for (const std::string& r : requests[m]) DeliverTo(modules[m], r);
        });
    for (std::thread& t : threads) t.join();
    modules[0]->Release();
    modules[1]->Release();

    std::set<std::string> captured;
    for (const auto& file : capture.Files()) captured.insert(file.second);
    EXPECT_EQ(capture.Files().size(), 2u * kRequests);
    EXPECT_EQ(captured, sent);
    EXPECT_TRUE(host.LogLinesWith("already taken").empty());
}
