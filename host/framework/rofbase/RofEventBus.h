// IRofEventBus of "RofBase.dll": takes every event and keeps none.
#pragma once

#include "framework/common/RofObject.h"

namespace hixfw {

class RofEventBus final : public RofObject<NSFRAMEWORK::IRofEventBus> {
public:
    RofEventBus() : RofObject(NSFRAMEWORK::IID_RofEventBus) {}

    // IRofEventBus
    int32_t HIX_ROF_CALL Publish(const char*, const char*) override { return Base::kRofOk; }
};

}  // namespace hixfw
