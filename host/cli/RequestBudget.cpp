#include "RequestBudget.h"

#include <vector>

namespace hixcli {

std::size_t RequestBudget::Free() const {
    std::lock_guard<std::mutex> guard(lock_);
    return free_;
}

void RequestBudget::Take(std::size_t bytes, std::function<void()> granted) {
    if (bytes > total_) bytes = total_;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Nobody overtakes a connection already waiting.
        if (!waiting_.empty() || bytes > free_) {
            waiting_.push_back({bytes, std::move(granted)});
            return;
        }
        free_ -= bytes;
    }
    granted();
}

void RequestBudget::Give(std::size_t bytes) {
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard<std::mutex> guard(lock_);
        free_ += bytes;
        if (free_ > total_) free_ = total_;
        while (!waiting_.empty() && waiting_.front().bytes <= free_) {
            free_ -= waiting_.front().bytes;
            ready.push_back(std::move(waiting_.front().granted));
            waiting_.pop_front();
        }
    }
    for (auto& fn : ready) fn();
}

}  // namespace hixcli
