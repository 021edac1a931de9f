#include "BodyBudget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using hixgate::BodyBudget;

TEST(BodyBudget, ReservesUpToTheLimitAndTakesReleasedRoomBack) {
    BodyBudget budget(100);
    EXPECT_TRUE(budget.Reserve(60));
    EXPECT_FALSE(budget.Reserve(41));  // one byte over: the request's body goes to a file
    EXPECT_TRUE(budget.Reserve(40));
    EXPECT_FALSE(budget.Reserve(1));
    budget.Release(60);
    EXPECT_EQ(budget.InUse(), 40u);
    EXPECT_TRUE(budget.Reserve(60));
    EXPECT_FALSE(budget.Reserve(static_cast<std::size_t>(-1)));  // never wraps around
    budget.Release(1000);  // more than in use: nothing below zero
    EXPECT_EQ(budget.InUse(), 0u);
    budget.SetLimit(10);  // lowered below what is in use: nothing more until released
    EXPECT_TRUE(budget.Reserve(10));
    budget.SetLimit(5);
    EXPECT_FALSE(budget.Reserve(1));
    EXPECT_FALSE(BodyBudget().Reserve(1));  // no limit set: nothing in memory
}

TEST(BodyBudget, ThreadsReservingAtOnceNeverExceedTheLimit) {
    BodyBudget budget(1000);
    std::atomic<std::size_t> granted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
                if (budget.Reserve(7)) granted += 7;
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(granted.load(), budget.InUse());
    EXPECT_LE(budget.InUse(), 1000u);
    EXPECT_GT(budget.InUse(), 1000u - 7);
}
