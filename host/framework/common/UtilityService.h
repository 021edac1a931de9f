// IUtilityService of the framework (answered by "RofBase.dll" and by "module.core").
//
// Commands of Execute:
//   65792 wide -> code page: TextConversionParams; sourceLength in wide units,
//         destinationCapacity in bytes. The text and a NUL must fit, else kRofFail and the
//         destination is left as it is.
//   65793 code page -> wide: sourceLength in bytes, destinationCapacity in wide units.
//   66562 pop-up permission: int32_t* set to "popup.permission" of the configuration.
// Any other command, or a null parameter, answers kRofFail.
#pragma once

#include "framework/common/RofObject.h"

namespace hixfw {

class UtilityService final : public RofObject<NSFRAMEWORK::IUtilityService> {
public:
    UtilityService() : RofObject(NSFRAMEWORK::IID_UtilityService) {}

    // IUtilityService
    int32_t HIX_ROF_CALL Execute(uint32_t command, void* parameters) override;
};

}  // namespace hixfw
