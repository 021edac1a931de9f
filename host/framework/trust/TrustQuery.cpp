#include "framework/trust/TrustQuery.h"

namespace hixfw {

bool HIX_ROF_CALL TrustQuery::IsSignatureCheckWaived() {
    try {
        return ConfigStore::Instance().Current()->signatureWaived;
    } catch (...) {
        return false;
    }
}

}  // namespace hixfw
