// Memory that runs out while a request is decided: through the built module, with the
// program's operator new failing on command (the module's allocations reach it too). An
// upload is never let through unseen for want of memory: it is decided, or forbidden with
// a level-35 line; nothing escapes the module.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "DecisionHost.h"

namespace {

std::atomic<long> g_failAt{0};        // fail the n-th allocation from now (0: never)
std::atomic<size_t> g_failAbove{0};   // fail every allocation above this size (0: none)
std::atomic<long> g_count{0};

void* Allocate(size_t n) {
    const size_t above = g_failAbove.load();
    if (above != 0 && n > above) return nullptr;
    const long at = g_failAt.load();
    if (at != 0 && g_count.fetch_add(1) + 1 == at) return nullptr;
    return std::malloc(n ? n : 1);
}

}  // namespace

void* operator new(size_t n) {
    void* p = Allocate(n);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

using decision::Bytes;
using decision::DecisionHost;

namespace {

class MemoryFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        host_.reset(new DecisionHost(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        host_->InstallEngine();
        host_->SetPolicy(true, 200);
        host_->StartModule();
    }
    int32_t DeliverFailingAt(const std::string& request, long n) {
        g_count = 0;
        g_failAt = n;
        const int32_t verdict = host_->Deliver(request);
        g_failAt = 0;
        return verdict;
    }
    std::unique_ptr<DecisionHost> host_;
};

}  // namespace

// Every single allocation of a decision made to fail in turn: each answer is a decision
// (allowed when only a log line was lost) or a refusal, never "not handled".
TEST_F(MemoryFailureTest, EveryAllocationOfADecisionMayFail) {
    const std::string requests[] = {
        decision::MultipartRequest({{"a.txt", Bytes(3000, 1)}, {"b.txt", Bytes(70000, 2)}}),
        decision::BodyRequest("application/octet-stream", Bytes(5000, 3), "files.example.com", "/up?filename=c.bin"),
    };
    for (const std::string& request : requests) {
        g_count = 0;
        g_failAt = -1;  // count only
        ASSERT_EQ(host_->Deliver(request), 1);
        const long allocations = g_count.load();
        g_failAt = 0;
        ASSERT_GT(allocations, 0);
        size_t refused = 0;
        for (long n = 1; n <= allocations; ++n) {
            const int32_t verdict = DeliverFailingAt(request, n);
            ASSERT_TRUE(verdict == 1 || verdict == 2) << "allocation " << n << " answered " << verdict;
            if (verdict == 2) ++refused;
        }
        EXPECT_GT(refused, 0u);
    }
    EXPECT_FALSE(host_->LogLinesWith("anomaly:out_of_memory, upload forbidden").empty());
}

// No allocation of the file's size is ever asked for: an upload of 64 MiB is decided while
// every allocation above 1 MiB fails.
TEST_F(MemoryFailureTest, NoCopyOfTheFileIsNeeded) {
    const std::string request = decision::MultipartRequest({{"big.bin", Bytes(64u << 20, 4)}});
    host_->ClearRecords();
    g_failAbove = 1u << 20;
    const int32_t verdict = host_->Deliver(request);
    g_failAbove = 0;
    EXPECT_EQ(verdict, 1);
    EXPECT_EQ(host_->LogLinesWith("filename:big.bin, filesize:67108864").size(), 1u);
    EXPECT_EQ(host_->LogLinesWith("fileMd5_remain").size(), 1u);
}
