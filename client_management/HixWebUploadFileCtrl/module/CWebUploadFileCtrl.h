// The web-upload control module: the object the host creates through the exports and
// drives through its faces (IDlpModule, and through it INetFilterHandler and
// IIoFilterHandler; ITimerOutHandler is handed to the host by CreateDlpModuleService).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "hixsdk/HixModuleKit.h"
#include "module/IDlpModuleEasy.h"
#include "policy/CServicePolicyAnalysis.h"
#include "policy/CWebUploadBiz.h"

namespace hix {

class CWebUploadFileCtrl final : public DLPSUBMODULE::IDlpModuleEasy<CWebUploadFileCtrl, const char*>,
                                 public DLPSUBMODULE::ITimerOutHandler {
public:
    CWebUploadFileCtrl() = default;
    ~CWebUploadFileCtrl() = default;

    // IDlpModule
    bool HIX_KIT_CALL ModuleInit() override;
    // Unloads the content engine and gives the pop-up receiver back (also on Release).
    void HIX_KIT_CALL Uninit() override;
    bool HIX_KIT_CALL OnModulePolicy(uint32_t type, const char* text) override;
    uint32_t HIX_KIT_CALL OnHttpRecevice(const DLPSUBMODULE::NetFilterEvent* event,
                                         const DLPSUBMODULE::HttpRequestPayload* payload) override;

    // ITimerOutHandler
    int32_t HIX_KIT_CALL OnTimerOut(void* argument) override;

    DLPSUBMODULE::ITimerOutHandler* TimerOutHandler() { return this; }

    // The one-time initialisation: pop-up, engine and capture setting, the settings
    // service, the first policy read. Runs once even when first called from several
    // threads at the same time; later calls return at once.
    void Init();
    // Re-reads the policy and recomputes the filter-flag word (1, or 0x3013 while the
    // policy is enabled).
    void ReloadPolicy();

private:
    void InitOnce();

    CServicePolicyAnalysis policyAnalysis;
    CWebUploadBiz biz;
    std::atomic<bool> initialised{false};
    std::once_flag initOnce;
};

// Allocates a module object without throwing; null when memory is short.
CWebUploadFileCtrl* CreateDlpModuleHelper();

}  // namespace hix
