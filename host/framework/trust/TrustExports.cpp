// "module.tervo": CreateRofObject(IID_TrustQuery | IID_SignatureVerifier).
#include "framework/common/FactoryHelper.h"
#include "framework/trust/SignatureVerifier.h"
#include "framework/trust/TrustQuery.h"

namespace {

const hixfw::FactoryEntry kTable[] = {
    {&NSFRAMEWORK::IID_TrustQuery, "TrustQuery", []() -> Base::ISmartUnknown* { return new hixfw::TrustQuery(); }},
    {&NSFRAMEWORK::IID_SignatureVerifier, "SignatureVerifier",
     []() -> Base::ISmartUnknown* { return new hixfw::SignatureVerifier(); }},
};

}  // namespace

extern "C" HIX_DLL_EXPORT int32_t HIX_C_CALL CreateRofObject(const Base::RofIid* iid, void** out) {
    return hixfw::CreateFromTable(NSFRAMEWORK::kServiceTervo, kTable, iid, out);
}
