#include "BodyBudget.h"

namespace hixgate {

bool BodyBudget::Reserve(std::size_t bytes) {
    const std::size_t limit = limit_.load();
    std::size_t used = used_.load();
    do {
        if (used > limit || bytes > limit - used) return false;
    } while (!used_.compare_exchange_weak(used, used + bytes));
    return true;
}

void BodyBudget::Release(std::size_t bytes) {
    std::size_t used = used_.load();
    while (!used_.compare_exchange_weak(used, used > bytes ? used - bytes : 0)) {
    }
}

}  // namespace hixgate
