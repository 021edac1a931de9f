#include "module/CWebUploadFileCtrl.h"

#include <string>

#include "hostaccess/HostServices.h"
#include "log/ModuleLog.h"
#include "policy/WebUploadPolicy.h"

namespace hix {

namespace {

constexpr const wchar_t* kEnterMarker = L"Enter------------------------------------";
// "空数据": empty data.
constexpr const wchar_t* kEmptyData = L"\u7a7a\u6570\u636e";

// Raised while web-upload protection is on; their meaning is the host's.
constexpr int32_t kProtectionFlags[] = {16, 18, 4096, 8192};

}  // namespace

bool CWebUploadFileCtrl::ModuleInit() {
    try {
        HIX_LOG(log::kLevelProgress, L"CWebUploadFileCtrl::ModuleInit", kEnterMarker);
        Init();
    } catch (...) {
    }
    return true;
}

void CWebUploadFileCtrl::Init() {
    if (initialised.load()) return;
    std::call_once(initOnce, &CWebUploadFileCtrl::InitOnce, this);
}

void CWebUploadFileCtrl::InitOnce() {
    HIX_LOG(log::kLevelProgress, L"CWebUploadFileCtrl::Init", kEnterMarker);
    biz.Init();
    policyAnalysis.Init();
    ReloadPolicy();
    initialised.store(true);
}

// The word is worked out aside and stored in one step: the host, which reads it at any
// moment, sees the word of the previous read until this one is done, never the bare reset
// value in between. It is stored under the policy's reload lock, so the word follows the
// last policy read.
void CWebUploadFileCtrl::ReloadPolicy() {
    policyAnalysis.AnalysisPolicy([this](const WebUploadPolicy& policy) {
        uint64_t word = DLPSUBMODULE::kFilterFlagsReset;
        if (policy.enabled) {
            // Sign-extended, as AddFilterFlags does.
            for (int32_t flag : kProtectionFlags) word |= static_cast<uint64_t>(static_cast<int64_t>(flag));
        }
        filterFlags.store(word);
    });
}

bool CWebUploadFileCtrl::OnModulePolicy(uint32_t type, const char* text) {
    try {
        HIX_LOG(log::kLevelProgress, L"CWebUploadFileCtrl::OnModulePolicy", L"type:%u, policy:%s", type,
                host::Cp936ToWide(text ? text : "").c_str());
        Init();
        ReloadPolicy();
    } catch (...) {
    }
    return false;
}

uint32_t CWebUploadFileCtrl::OnHttpRecevice(const DLPSUBMODULE::NetFilterEvent* event,
                                            const DLPSUBMODULE::HttpRequestPayload* payload) {
    try {
        HIX_LOG(log::kLevelTrace, L"CWebUploadFileCtrl::OnHttpRecevice", kEnterMarker);
        if (!payload) {
            HIX_LOG(log::kLevelProgress, L"CWebUploadFileCtrl::OnHttpRecevice", kEmptyData);
            return DLPSUBMODULE::kVerdictNotHandled;
        }
        Init();
        if (!event) return DLPSUBMODULE::kVerdictNotHandled;
        WebUploadPolicy policy;
        policyAnalysis.GetPolicy(policy);
        return biz.DoPolicy(policy, *event, *payload);
    } catch (...) {
        return DLPSUBMODULE::kVerdictNotHandled;
    }
}

void CWebUploadFileCtrl::Uninit() {
    try {
        biz.Uninit();
    } catch (...) {
    }
}

int32_t CWebUploadFileCtrl::OnTimerOut(void*) { return 0; }

}  // namespace hix
