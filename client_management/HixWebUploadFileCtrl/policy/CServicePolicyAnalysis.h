#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "hixsdk/HixFramework.h"
#include "policy/WebUploadPolicy.h"

namespace hix {

// Holds the live upload policy and re-reads it from the host's settings service.
//
// A reload reads every key into a record of its own and then replaces the live record in
// one step under the policy lock: a copy taken at any moment holds either the policy before
// the reload or the one after it, and requests never wait for the settings to be read.
class CServicePolicyAnalysis {
public:
    CServicePolicyAnalysis() = default;
    CServicePolicyAnalysis(const CServicePolicyAnalysis&) = delete;
    CServicePolicyAnalysis& operator=(const CServicePolicyAnalysis&) = delete;

    // Finds "GetServiceInterface" of the already loaded "talvex.ext" (nothing is loaded).
    void Init();
    // Re-reads every key into the live record. Reloads run one at a time under the reload
    // lock, from the first key read to the replacement of the record, so the last reload to
    // read the settings is the last to replace the record. `reloaded`, when given, is called
    // with the new live record before the reload lock is let go: what the caller derives from
    // it (the filter-flag word) follows the reloads in the same order.
    void AnalysisPolicy(const std::function<void(const WebUploadPolicy&)>& reloaded = nullptr);
    // Copies the live record under the policy lock.
    void GetPolicy(WebUploadPolicy& out);

private:
    // Reads every key into `policy` (which holds the defaults on entry).
    static void ReadPolicy(NSFRAMEWORK::ISettingsService& settings, WebUploadPolicy& policy);
    // Entries of the white-list JSON text appended to `list`; false when it is no JSON.
    static bool ParseWhiteUrlList(const std::string& text, std::vector<WhiteUrlEntry>& list);

    WebUploadPolicy policy_;
    std::atomic<NSFRAMEWORK::GetServiceInterfaceFn> settingsEntry_{nullptr};
    std::mutex policyLock_;  // guards policy_
    std::mutex reloadLock_;  // one reload at a time, so that the last one read wins; taken before policyLock_
};

}  // namespace hix
