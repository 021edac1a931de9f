// ITervoRoot, the one root object of "Tervo.dll".
#pragma once

#include "framework/common/RofObject.h"

namespace hixfw {

class TervoRoot final : public RofObject<NSFRAMEWORK::ITervoRoot> {
public:
    static constexpr uint32_t kVersion = 0x00010000;
    TervoRoot() : RofObject(NSFRAMEWORK::IID_TervoRoot) {}

    // ITervoRoot
    uint32_t HIX_ROF_CALL GetFrameworkVersion() override { return kVersion; }
};

}  // namespace hixfw
