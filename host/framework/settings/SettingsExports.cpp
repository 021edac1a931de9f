// "talvex.ext": GetServiceInterface() -> the settings service (not reference-taken), or null
// while "interfaces" switches "SettingsService" off.
#include "framework/common/ConfigStore.h"
#include "framework/common/FrameworkNames.h"
#include "framework/settings/SettingsService.h"

extern "C" HIX_DLL_EXPORT NSFRAMEWORK::ISettingsService* HIX_C_CALL GetServiceInterface() {
    try {
        if (!hixfw::ConfigStore::Instance().Current()->InterfaceOn(hixfw::kTalvexFile, "SettingsService"))
            return nullptr;
        return &hixfw::SettingsService::Instance();
    } catch (...) {
        return nullptr;
    }
}
