// Host objects called from many threads while the configuration changes, as the module's
// host threads do: every line and record arrives whole, reads never see a torn value.
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "HostFixture.h"

namespace {

using hixtest::HostFixture;

class Concurrency : public HostFixture {
protected:
    void Configure(hixhost::HostConfig& c) override { c.SetBool("flag", true); }
};

TEST_F(Concurrency, CallsDuringReconfigurationStayWhole) {
    constexpr int kThreads = 6;
    constexpr int kCalls = 150;
    auto* log = static_cast<NSFRAMEWORK::ILogService*>(Create("module.core.dll", NSFRAMEWORK::IID_LogService));
    auto* relay = static_cast<NSFRAMEWORK::IReportChannel*>(Create("module.relay.dll", NSFRAMEWORK::IID_ReportChannel));
    auto* utility = static_cast<NSFRAMEWORK::IUtilityService*>(Create("RofBase.dll", NSFRAMEWORK::IID_UtilityService));
    auto get = reinterpret_cast<NSFRAMEWORK::GetServiceInterfaceFn>(env_->LibraryExport("talvex.ext", "GetServiceInterface"));
    ASSERT_TRUE(log && relay && utility && get);
    NSFRAMEWORK::ISettingsService* settings = get();

    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                std::wstring line = L"thread " + std::to_wstring(t) + L" line " + std::to_wstring(i);
                if (log->WriteLine(line.c_str(), 30) != 0) ++failures[t];
                NSFRAMEWORK::ReportResult r{};
                relay->Send(&r, "web_upload_log", "{\"fields\":[]}", 0);
                NSFRAMEWORK::SettingsError e{};
                uint8_t flag = 0;
                if (settings->GetBoolValue(&e, "client_management", "flag", &flag, 0) != 0 || flag != 1) ++failures[t];
                int32_t answer = -1;
                utility->Execute(NSFRAMEWORK::kCmdPopupPermission, &answer);
                if (answer != 0 && answer != 1) ++failures[t];
            }
        });
    }
    for (int round = 0; round < 20; ++round) {
        config_.SetPopupPermission(round % 2);
        Apply(config_);
    }
    for (auto& t : threads) t.join();
    log->Release();
    relay->Release();
    utility->Release();

    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << t;
    std::set<std::string> lines;
    for (const std::string& l : env_->LogLines()) lines.insert(l);
    EXPECT_EQ(lines.size(), size_t(kThreads * kCalls));
    EXPECT_EQ(lines.count("thread 3 line 77"), 1u);
    EXPECT_EQ(env_->Reports().size(), size_t(kThreads * kCalls));
}

}  // namespace
