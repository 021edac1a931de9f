// "Tervo.dll": CreateRofObject(IID_TervoRoot).
#include "framework/common/FactoryHelper.h"
#include "framework/common/FrameworkNames.h"
#include "framework/tervo/TervoRoot.h"

namespace {

const hixfw::FactoryEntry kTable[] = {
    {&NSFRAMEWORK::IID_TervoRoot, "TervoRoot", []() -> Base::ISmartUnknown* { return new hixfw::TervoRoot(); }},
};

}  // namespace

extern "C" HIX_DLL_EXPORT int32_t HIX_C_CALL CreateRofObject(const Base::RofIid* iid, void** out) {
    return hixfw::CreateFromTable(hixfw::kTervoFile, kTable, iid, out);
}
