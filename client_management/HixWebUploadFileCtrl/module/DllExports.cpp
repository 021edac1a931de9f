// The module library's two exports. Both hand out the object's IDlpModule face; nothing
// thrown inside reaches the host.
#include <new>

#include "module/CWebUploadFileCtrl.h"

namespace hix {

CWebUploadFileCtrl* CreateDlpModuleHelper() { return new (std::nothrow) CWebUploadFileCtrl(); }

}  // namespace hix

extern "C" HIX_MODULE_API DLPSUBMODULE::IDlpModule* HIX_C_CALL CreateDlpModule() {
    try {
        return hix::CreateDlpModuleHelper();
    } catch (...) {
        return nullptr;
    }
}

// The host object's first operation receives the new module's timer face.
extern "C" HIX_MODULE_API DLPSUBMODULE::IDlpModule* HIX_C_CALL CreateDlpModuleService(
    DLPSUBMODULE::IDlpModuleHost* hostObject) {
    try {
        hix::CWebUploadFileCtrl* module = hix::CreateDlpModuleHelper();
        if (module && hostObject) hostObject->RegisterTimerHandler(module->TimerOutHandler());
        return module;
    } catch (...) {
        return nullptr;
    }
}
