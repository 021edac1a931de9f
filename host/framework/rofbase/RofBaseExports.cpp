// "RofBase.dll": CreateRofObject(IID_RofKernel | IID_ServiceRegistry | IID_UtilityService |
// IID_RofEventBus).
#include "framework/common/FactoryHelper.h"
#include "framework/common/FrameworkNames.h"
#include "framework/common/UtilityService.h"
#include "framework/rofbase/RofEventBus.h"
#include "framework/rofbase/RofKernel.h"
#include "framework/rofbase/ServiceRegistry.h"

namespace {

const hixfw::FactoryEntry kTable[] = {
    {&NSFRAMEWORK::IID_RofKernel, "RofKernel", []() -> Base::ISmartUnknown* { return new hixfw::RofKernel(); }},
    {&NSFRAMEWORK::IID_ServiceRegistry, "ServiceRegistry",
     []() -> Base::ISmartUnknown* { return new hixfw::ServiceRegistry(); }},
    {&NSFRAMEWORK::IID_UtilityService, "UtilityService",
     []() -> Base::ISmartUnknown* { return new hixfw::UtilityService(); }},
    {&NSFRAMEWORK::IID_RofEventBus, "RofEventBus", []() -> Base::ISmartUnknown* { return new hixfw::RofEventBus(); }},
};

}  // namespace

extern "C" HIX_DLL_EXPORT int32_t HIX_C_CALL CreateRofObject(const Base::RofIid* iid, void** out) {
    return hixfw::CreateFromTable(hixfw::kRofBaseFile, kTable, iid, out);
}
