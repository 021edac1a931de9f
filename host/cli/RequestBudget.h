// The process-wide budget of request bytes that the upload endpoint may hold in memory.
// A connection takes bytes from it before it reads them and gives them back once its
// request is answered; a connection that asks for more than is free waits (in the order
// asked) without reading, so that what all connections hold together never exceeds the
// budget however many clients send at once.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace hixcli {

class RequestBudget {
public:
    explicit RequestBudget(std::size_t total) : total_(total), free_(total) {}
    RequestBudget(const RequestBudget&) = delete;
    RequestBudget& operator=(const RequestBudget&) = delete;

    std::size_t Total() const { return total_; }
    std::size_t Free() const;

    // Takes bytes (at most Total()) and calls granted, at once when they are free, else
    // once enough were given back (from the thread that gives them back). The caller owns
    // the bytes from the call of granted on and gives them back with Give.
    void Take(std::size_t bytes, std::function<void()> granted);
    void Give(std::size_t bytes);

private:
    struct Waiter {
        std::size_t bytes;
        std::function<void()> granted;
    };

    const std::size_t total_;
    mutable std::mutex lock_;
    std::size_t free_;
    std::deque<Waiter> waiting_;
};

}  // namespace hixcli
