#include "hostaccess/CHostFramework.h"

#include <new>

#include "platform/Platform.h"

namespace hix {
namespace host {
namespace {

NSFRAMEWORK::CreateRofObjectFn FindFactory(const wchar_t* libraryName) {
    platform::LibraryHandle library = platform::FindLoadedLibrary(libraryName);
    if (!library) return nullptr;
    return reinterpret_cast<NSFRAMEWORK::CreateRofObjectFn>(
        platform::FindExport(library, NSFRAMEWORK::kCreateRofObjectExport));
}

// Asks factory for iid and keeps the answer in slot; an answer that arrives while slot is
// already filled is handed back, so a slot never changes once set.
template <class T>
void Fill(NSFRAMEWORK::CreateRofObjectFn factory, const Base::RofIid& iid, T*& slot) {
    void* out = nullptr;
    if (factory(&iid, &out) != Base::kRofOk || !out) {
        if (out) static_cast<Base::ISmartUnknown*>(static_cast<T*>(out))->Release();
        return;
    }
    T* answer = static_cast<T*>(out);
    if (slot) {
        answer->Release();
        return;
    }
    slot = answer;
}

}  // namespace

CHostFramework& CHostFramework::Instance() {
    // Built in static storage and never destroyed: the framework objects it holds stay
    // valid until the process ends, also for statements run during static destruction.
    alignas(CHostFramework) static unsigned char storage[sizeof(CHostFramework)];
    static CHostFramework* const instance = new (storage) CHostFramework();
    return *instance;
}

void CHostFramework::AcquireMissing() {
    if (!tervoRoot_) {
        if (NSFRAMEWORK::CreateRofObjectFn tervo = FindFactory(NSFRAMEWORK::kTervoLibrary))
            Fill(tervo, NSFRAMEWORK::IID_TervoRoot, tervoRoot_);
    }
    if (!rofKernel_ || !registry_ || !utility_ || !eventBus_) {
        if (NSFRAMEWORK::CreateRofObjectFn rofBase = FindFactory(NSFRAMEWORK::kRofBaseLibrary)) {
            Fill(rofBase, NSFRAMEWORK::IID_RofKernel, rofKernel_);
            Fill(rofBase, NSFRAMEWORK::IID_ServiceRegistry, registry_);
            Fill(rofBase, NSFRAMEWORK::IID_UtilityService, utility_);
            Fill(rofBase, NSFRAMEWORK::IID_RofEventBus, eventBus_);
        }
    }
}

NSFRAMEWORK::IServiceRegistry* CHostFramework::Registry() {
    std::lock_guard<std::mutex> guard(lock_);
    AcquireMissing();
    return registry_;
}

NSFRAMEWORK::IUtilityService* CHostFramework::Utility() {
    std::lock_guard<std::mutex> guard(lock_);
    AcquireMissing();
    return utility_;
}

}  // namespace host
}  // namespace hix
