// A reload never shows a request the defaults of a half-done read: one thread reloads the
// policy in a loop while others take copies, and with both master switches on no copy is
// ever switched off or half-filled. Reloads from several threads run one at a time, and
// what a reload hands on is the record that went live.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "PolicyHost.h"
#include "policy/CServicePolicyAnalysis.h"

using hix::CServicePolicyAnalysis;
using hix::WebUploadPolicy;

namespace {

class ReloadUnderLoad : public policytest::PolicyHost {};

TEST_F(ReloadUnderLoad, CopiesHoldTheOldPolicyOrTheNewOne) {
    Apply();
    CServicePolicyAnalysis analysis;
    analysis.Init();
    analysis.AnalysisPolicy();

    constexpr int kReloads = 200;
    constexpr int kReaders = 4;
    std::atomic<bool> done{false};
    std::atomic<long> copies{0};
    std::atomic<long> bad{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&] {
            WebUploadPolicy copy;
            while (!done.load()) {
                analysis.GetPolicy(copy);
                ++copies;
                bool whole = copy.enabled && copy.largeFileMaxMB == 50 && !copy.largeFileEnabled &&
                             copy.largeFilePermit && copy.whiteUrlList.size() == 2 && copy.messageEnabled &&
                             !copy.message.empty();
                if (!whole) ++bad;
            }
        });
    }
    for (int i = 0; i < kReloads; ++i) analysis.AnalysisPolicy();
    done = true;
    for (std::thread& t : readers) t.join();

    EXPECT_EQ(bad.load(), 0) << "of " << copies.load() << " copies";
    EXPECT_GT(copies.load(), 0);
}

// Reloaders on several threads while the settings change under them: no two reloads overlap
// (the reload callback, which sleeps to widen any overlap, never runs twice at once), each
// hands on the record that is live at that moment, and the last one's record stays live.
TEST_F(ReloadUnderLoad, ReloadsRunOneAtATimeAndTheLastReadStays) {
    Apply();
    CServicePolicyAnalysis analysis;
    analysis.Init();

    constexpr int kReloaders = 4;
    constexpr int kReloadsEach = 25;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> notLive{0};
    std::atomic<uint32_t> lastHandedOn{0};
    const auto reloaded = [&](const WebUploadPolicy& policy) {
        if (inside.fetch_add(1) != 0) ++overlaps;
        WebUploadPolicy live;
        analysis.GetPolicy(live);
        if (live.largeFileMaxMB != policy.largeFileMaxMB) ++notLive;
        lastHandedOn = policy.largeFileMaxMB;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        inside.fetch_sub(1);
    };
    std::atomic<bool> done{false};
    std::atomic<int> applyFailures{0};
    std::thread changer([&] {
        for (int64_t mb = 1; !done.load(); mb = mb % 7 + 1) {
            config_.SetInt64("net_protection.web_upload.large_file.max_value", mb);
            std::string error;
            if (!host_->Apply(config_, &error)) ++applyFailures;
        }
    });
    std::vector<std::thread> reloaders;
    for (int r = 0; r < kReloaders; ++r) {
        reloaders.emplace_back([&] {
            for (int i = 0; i < kReloadsEach; ++i) analysis.AnalysisPolicy(reloaded);
        });
    }
    for (std::thread& t : reloaders) t.join();
    done = true;
    changer.join();

    EXPECT_EQ(applyFailures.load(), 0);
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(notLive.load(), 0);
    WebUploadPolicy live;
    analysis.GetPolicy(live);
    EXPECT_EQ(live.largeFileMaxMB, lastHandedOn.load());
}

}  // namespace
