// "module.notifier": CreateRofObject(IID_PopupManager).
#include "framework/common/FactoryHelper.h"
#include "framework/notifier/PopupManager.h"

namespace {

const hixfw::FactoryEntry kTable[] = {
    {&NSFRAMEWORK::IID_PopupManager, "PopupManager",
     []() -> Base::ISmartUnknown* { return new hixfw::PopupManager(); }},
};

}  // namespace

extern "C" HIX_DLL_EXPORT int32_t HIX_C_CALL CreateRofObject(const Base::RofIid* iid, void** out) {
    return hixfw::CreateFromTable(NSFRAMEWORK::kServiceNotifier, kTable, iid, out);
}
