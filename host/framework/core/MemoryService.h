// IMemoryService of "module.core": blocks from the C heap. With "memory.failAllocations"
// set, Allocate answers null. HixHostLiveBlocks() (an export of "module.core") counts the
// blocks not yet freed.
#pragma once

#include <atomic>

#include "framework/common/RofObject.h"

namespace hixfw {

class MemoryService final : public RofObject<NSFRAMEWORK::IMemoryService> {
public:
    MemoryService() : RofObject(NSFRAMEWORK::IID_MemoryService) {}

    static std::atomic<int32_t>& LiveBlocks();

    // IMemoryService
    void* HIX_ROF_CALL Allocate(uint32_t bytes) override;
    void HIX_ROF_CALL Free(void* block) override;
};

}  // namespace hixfw
