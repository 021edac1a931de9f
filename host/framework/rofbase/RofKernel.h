// IRofKernel of "RofBase.dll": answers the configured process role ("kernel.processRole").
#pragma once

#include "framework/common/ConfigStore.h"
#include "framework/common/RofObject.h"

namespace hixfw {

class RofKernel final : public RofObject<NSFRAMEWORK::IRofKernel> {
public:
    RofKernel() : RofObject(NSFRAMEWORK::IID_RofKernel) {}

    // IRofKernel
    uint32_t HIX_ROF_CALL GetProcessRole() override { return ConfigStore::Instance().Current()->processRole; }
};

}  // namespace hixfw
