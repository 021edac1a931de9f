#include "framework/rofbase/ServiceRegistry.h"

#include <cstring>
#include <string>

#include "framework/common/ConfigStore.h"
#include "framework/common/FrameworkNames.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace hixfw {
namespace {

const char* const kServices[][2] = {
    {NSFRAMEWORK::kServiceCore, kCoreFile},
    {NSFRAMEWORK::kServiceTervo, kTrustFile},
    {NSFRAMEWORK::kServiceNotifier, kNotifierFile},
    {NSFRAMEWORK::kServiceRelay, kRelayFile},
};

void* FindLoaded(const char* fileName) {
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetModuleHandleA(fileName));
#else
    // The handle stays valid while the host keeps the library loaded; this lookup's own
    // reference is given back at once.
    void* handle = dlopen(fileName, RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle;
#endif
}

}  // namespace

void* HIX_ROF_CALL ServiceRegistry::FindService(const char* serviceName) {
    if (!serviceName) return nullptr;
    try {
        for (const auto& service : kServices) {
            if (std::strcmp(service[0], serviceName) != 0) continue;
            if (!ConfigStore::Instance().Current()->ServiceOn(serviceName)) return nullptr;
            return FindLoaded(service[1]);
        }
    } catch (...) {
    }
    return nullptr;
}

}  // namespace hixfw
