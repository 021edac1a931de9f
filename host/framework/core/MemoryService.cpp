#include "framework/core/MemoryService.h"

#include <cstdlib>

#include "framework/common/ConfigStore.h"

namespace hixfw {

std::atomic<int32_t>& MemoryService::LiveBlocks() {
    static std::atomic<int32_t> count{0};
    return count;
}

void* HIX_ROF_CALL MemoryService::Allocate(uint32_t bytes) {
    try {
        if (ConfigStore::Instance().Current()->failAllocations) return nullptr;
    } catch (...) {
        return nullptr;
    }
    void* block = std::malloc(bytes ? bytes : 1);
    if (block) ++LiveBlocks();
    return block;
}

void HIX_ROF_CALL MemoryService::Free(void* block) {
    if (!block) return;
    --LiveBlocks();
    std::free(block);
}

}  // namespace hixfw
