// A reload never shows a request the defaults of a half-done read: one thread reloads the
// policy in a loop while others take copies, and with both master switches on no copy is
// ever switched off or half-filled.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "PolicyHost.h"
#include "policy/CServicePolicyAnalysis.h"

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

}  // namespace
