#include "policy/CWebUploadBiz.h"

void CWebUploadBiz::Init() {}

uint32_t CWebUploadBiz::DoPolicy(const WebUploadPolicy& policy, const DLPSUBMODULE::NetFilterEvent& event,
                                 const DLPSUBMODULE::HttpRequestPayload& /*payload*/) {
    std::lock_guard<std::mutex> lock(requestLock_);
    if (event.subKind != 2 || !policy.enabled) return DLPSUBMODULE::kVerdictNotHandled;
    // Requests are parsed and decided once the upload analysis is in place.
    return DLPSUBMODULE::kVerdictNotHandled;
}

void CWebUploadBiz::Uninit() {}
