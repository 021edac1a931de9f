// Several host threads deliver uploads while another sends policy notifications: every
// upload is decided by one whole policy copy, and its report agrees with its verdict.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "DecisionHost.h"

using decision::Bytes;
using decision::DecisionHost;
using decision::MultipartRequest;

TEST(Concurrency, UploadsDuringPolicyNotifications) {
    DecisionHost host("concurrency");
    host.InstallEngine();
    // A 2 MiB file with a 1 MiB limit: forbidden as large, or let through when the policy
    // permits large files (then never inspected). A 10-byte file is always inspected and
    // cleared.
    host.SetPolicy(true, 1, false);
    DLPSUBMODULE::IDlpModule* module = host.StartModule();
    host.ClearRecords();
    const std::string large = MultipartRequest({{"large.bin", Bytes(2 * 1048576, 1)}});
    const std::string small = MultipartRequest({{"small.bin", Bytes(10, 2)}});

    constexpr int kThreads = 4;
    constexpr int kRequests = 40;
    std::atomic<bool> stop{false};
    std::atomic<int> verdictCounts[3] = {};
    std::atomic<int> badSmall{0};
    // Reloads completed so far: the senders keep going until both settings have been in
    // force several times, however the threads are scheduled on a loaded machine.
    std::atomic<int> reloads{0};
    std::atomic<int> delivered{0};
    std::thread notifier([&] {
        bool permit = false;
        while (!stop.load()) {
            permit = !permit;
            host.Config().SetInt64("net_protection.web_upload.large_file.permit", permit ? 1 : 0);
            host.Apply();
            module->OnModulePolicy(1, "{}");
            reloads++;
        }
    });
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            constexpr int kMinimumReloads = 16;
            for (int i = 0; i < kRequests || (reloads.load() < kMinimumReloads && i < 50 * kRequests); ++i) {
                const bool isLarge = (i + t) % 2 == 0;
                int32_t v = host.Deliver(isLarge ? large : small, "192.0.2.7", 443);
                delivered++;
                if (v >= 0 && v <= 2) verdictCounts[v]++;
                // Between the two halves of a reload the copy holds the defaults: 0 then.
                if (!isLarge && v == 2) badSmall++;
            }
        });
    }
    for (auto& s : senders) s.join();
    stop = true;
    notifier.join();

    EXPECT_EQ(verdictCounts[0] + verdictCounts[1] + verdictCounts[2], delivered.load());
    EXPECT_EQ(badSmall.load(), 0);
    // One report per decided upload, allowed exactly when the verdict was 1; a large file
    // is forbidden by a copy that does not permit it and let through by one that does.
    int allowedLarge = 0, forbiddenLarge = 0, allowedSmall = 0;
    for (const auto& r : host.Host().Reports()) {
        const bool isLarge = r.record.find("\"large.bin\"") != std::string::npos;
        const bool allowed = r.record.find("\"single_integer\":1}") != std::string::npos;
        if (isLarge) (allowed ? allowedLarge : forbiddenLarge)++;
        else if (allowed) allowedSmall++;
    }
    EXPECT_EQ(allowedLarge + allowedSmall, verdictCounts[1].load());
    EXPECT_EQ(forbiddenLarge, verdictCounts[2].load());
    EXPECT_EQ(host.LogLinesWith("large file upload allowed").size(), static_cast<size_t>(allowedLarge));
    EXPECT_EQ(host.LogLinesWith("large file upload forbidden").size(), static_cast<size_t>(forbiddenLarge));
    EXPECT_GT(verdictCounts[2].load(), 0);
}

// Uninit while uploads are being inspected: it waits for the inspection in progress, so the
// engine is never called after it is freed. Each upload is cleared by the engine or, once
// the engine is gone, forbidden; none after the unload is cleared.
TEST(Concurrency, UninitDuringInspections) {
    DecisionHost host("concurrency-uninit");
    host.InstallEngine();
    host.SetPolicy(true);
    DLPSUBMODULE::IDlpModule* module = host.StartModule();
    const std::string upload = MultipartRequest({{"doc.bin", Bytes(70000, 3)}});

    constexpr int kThreads = 4;
    constexpr int kRequests = 30;
    std::atomic<bool> unloaded{false};
    std::atomic<int> started{0};
    std::atomic<int> unexpected{0};
    std::atomic<int> clearedAfterUnload{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&] {
            for (int i = 0; i < kRequests; ++i) {
                const bool wasUnloaded = unloaded.load();
                int32_t v = host.Deliver(upload, "192.0.2.8", 443);
                started++;
                if (v != 1 && v != 2) unexpected++;
                if (wasUnloaded && v == 1) clearedAfterUnload++;
            }
        });
    }
    while (started.load() < kThreads * kRequests / 3) std::this_thread::yield();
    module->Uninit();
    unloaded = true;
    for (auto& s : senders) s.join();

    EXPECT_EQ(unexpected.load(), 0);
    EXPECT_EQ(clearedAfterUnload.load(), 0);
    EXPECT_EQ(host.Deliver(upload), 2);
}
