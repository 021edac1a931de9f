#pragma once

#include <cstdint>
#include <mutex>

#include "module/DlpModuleKit.h"
#include "policy/WebUploadPolicy.h"

// Turns one captured HTTP request into a verdict.
class CWebUploadBiz {
public:
    CWebUploadBiz() = default;
    CWebUploadBiz(const CWebUploadBiz&) = delete;
    CWebUploadBiz& operator=(const CWebUploadBiz&) = delete;

    // Pop-up component, content-inspection engine, debug-capture setting.
    void Init();
    // The request pipeline; answers an UploadVerdict.
    uint32_t DoPolicy(const WebUploadPolicy& policy, const DLPSUBMODULE::NetFilterEvent& event,
                      const DLPSUBMODULE::HttpRequestPayload& payload);
    // Unloads the content-inspection engine; no request is being decided meanwhile.
    void Uninit();

private:
    std::mutex requestLock_;
};
