// ITrustQuery of "module.tervo". Slot 11 answers "signature.waived" of the configuration
// (default false); the other queries answer fixed values of a plain unprotected host.
#pragma once

#include "framework/common/ConfigStore.h"
#include "framework/common/RofObject.h"

namespace hixfw {

class TrustQuery final : public RofObject<NSFRAMEWORK::ITrustQuery> {
public:
    TrustQuery() : RofObject(NSFRAMEWORK::IID_TrustQuery) {}

    // ITrustQuery
    int32_t HIX_ROF_CALL GetTrustLevel() override { return 0; }
    int32_t HIX_ROF_CALL IsProcessTrusted(uint32_t) override { return 0; }
    int32_t HIX_ROF_CALL IsPathTrusted(const wchar_t*) override { return 0; }
    int32_t HIX_ROF_CALL GetPolicyVersion() override { return 1; }
    int32_t HIX_ROF_CALL Refresh() override { return Base::kRofOk; }
    int32_t HIX_ROF_CALL IsDriverLoaded() override { return 0; }
    int32_t HIX_ROF_CALL IsSelfProtectionOn() override { return 0; }
    int32_t HIX_ROF_CALL IsDebugBuild() override { return 0; }
    bool HIX_ROF_CALL IsSignatureCheckWaived() override;
};

}  // namespace hixfw
