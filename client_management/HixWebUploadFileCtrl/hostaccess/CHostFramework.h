// The process-wide framework roots: the answers of "Tervo.dll" and "RofBase.dll". Whatever
// is still missing is asked for again at the start of every lookup; answers once obtained
// are kept until the process ends.
#pragma once

#include <atomic>
#include <mutex>

#include "hixsdk/HixFramework.h"

namespace hix {
namespace host {

class CHostFramework {
public:
    // The one instance of the process; created on first use and never destroyed.
    static CHostFramework& Instance();

    CHostFramework(const CHostFramework&) = delete;
    CHostFramework& operator=(const CHostFramework&) = delete;

    // Service registry of "RofBase.dll", or null.
    NSFRAMEWORK::IServiceRegistry* Registry();
    // Utility service of "RofBase.dll", or null.
    NSFRAMEWORK::IUtilityService* Utility();
    // A text was converted without the utility service.
    void NoteMissingUtility() { missingUtilityNoted_.store(true); }
    // True once, for the first caller after NoteMissingUtility: it is reported once.
    bool TakeMissingUtilityNotice() {
        if (!missingUtilityNoted_.load() || missingUtilityReported_.load()) return false;
        return !missingUtilityReported_.exchange(true);
    }

private:
    CHostFramework() = default;
    ~CHostFramework() = default;

    // Retries the missing answers; the lock is held by the caller.
    void AcquireMissing();

    std::mutex lock_;
    Base::ISmartUnknown* tervoRoot_ = nullptr;
    Base::ISmartUnknown* rofKernel_ = nullptr;
    NSFRAMEWORK::IServiceRegistry* registry_ = nullptr;
    NSFRAMEWORK::IUtilityService* utility_ = nullptr;
    Base::ISmartUnknown* eventBus_ = nullptr;
    std::atomic<bool> missingUtilityNoted_{false};
    std::atomic<bool> missingUtilityReported_{false};
};

}  // namespace host
}  // namespace hix
