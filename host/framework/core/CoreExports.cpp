// "module.core": CreateRofObject(IID_PathService | IID_LogService | IID_MemoryService |
// IID_UtilityService).
#include "framework/common/FactoryHelper.h"
#include "framework/common/UtilityService.h"
#include "framework/core/LogService.h"
#include "framework/core/MemoryService.h"
#include "framework/core/PathService.h"

namespace {

const hixfw::FactoryEntry kTable[] = {
    {&NSFRAMEWORK::IID_PathService, "PathService", []() -> Base::ISmartUnknown* { return new hixfw::PathService(); }},
    {&NSFRAMEWORK::IID_LogService, "LogService", []() -> Base::ISmartUnknown* { return new hixfw::LogService(); }},
    {&NSFRAMEWORK::IID_MemoryService, "MemoryService",
     []() -> Base::ISmartUnknown* { return new hixfw::MemoryService(); }},
    {&NSFRAMEWORK::IID_UtilityService, "UtilityService",
     []() -> Base::ISmartUnknown* { return new hixfw::UtilityService(); }},
};

}  // namespace

extern "C" HIX_DLL_EXPORT int32_t HIX_C_CALL CreateRofObject(const Base::RofIid* iid, void** out) {
    return hixfw::CreateFromTable(NSFRAMEWORK::kServiceCore, kTable, iid, out);
}

extern "C" HIX_DLL_EXPORT int32_t HIX_C_CALL HixHostLiveBlocks() {
    return hixfw::MemoryService::LiveBlocks().load();
}
