// The memory the request bodies a gateway process holds may take together. A request
// reserves the room of the body it keeps in memory before it allocates it and releases it
// when it ends; a body whose room does not fit any more goes to a file instead, so that many
// large uploads at once (or slow ones holding their room) cannot take the machine's memory.
#pragma once

#include <atomic>
#include <cstddef>

namespace hixgate {

class BodyBudget {
public:
    explicit BodyBudget(std::size_t limit = 0) : limit_(limit) {}
    BodyBudget(const BodyBudget&) = delete;
    BodyBudget& operator=(const BodyBudget&) = delete;

    void SetLimit(std::size_t limit) { limit_.store(limit); }
    std::size_t Limit() const { return limit_.load(); }
    std::size_t InUse() const { return used_.load(); }

    // True when `bytes` more fit within the limit; they are then counted as in use.
    bool Reserve(std::size_t bytes);
    // Returns bytes reserved before (never more than are in use).
    void Release(std::size_t bytes);

private:
    std::atomic<std::size_t> limit_;
    std::atomic<std::size_t> used_{0};
};

}  // namespace hixgate
