#pragma once

#include <mutex>

#include "module/HostInterfaces.h"
#include "policy/WebUploadPolicy.h"

// Holds the live upload policy and re-reads it from the host's settings service.
class CServicePolicyAnalysis {
public:
    CServicePolicyAnalysis() = default;
    CServicePolicyAnalysis(const CServicePolicyAnalysis&) = delete;
    CServicePolicyAnalysis& operator=(const CServicePolicyAnalysis&) = delete;

    // Finds "GetServiceInterface" of the already loaded "talvex.ext" (nothing is loaded).
    void Init();
    // Re-reads every key into the live record.
    void AnalysisPolicy();
    // Copies the live record under the policy lock.
    void GetPolicy(WebUploadPolicy& out);

private:
    WebUploadPolicy policy_;
    NSFRAMEWORK::GetServiceInterfaceFn settingsEntry_ = nullptr;
    std::mutex policyLock_;
};
