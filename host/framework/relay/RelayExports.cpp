// "module.relay": CreateRofObject(IID_ReportChannel).
#include "framework/common/FactoryHelper.h"
#include "framework/relay/ReportChannel.h"

namespace {

const hixfw::FactoryEntry kTable[] = {
    {&NSFRAMEWORK::IID_ReportChannel, "ReportChannel",
     []() -> Base::ISmartUnknown* { return new hixfw::ReportChannel(); }},
};

}  // namespace

extern "C" HIX_DLL_EXPORT int32_t HIX_C_CALL CreateRofObject(const Base::RofIid* iid, void** out) {
    return hixfw::CreateFromTable(NSFRAMEWORK::kServiceRelay, kTable, iid, out);
}
