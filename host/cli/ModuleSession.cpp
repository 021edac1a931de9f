#include "ModuleSession.h"

#include <cstring>
#include <memory>

#include "hixsdk/HixModuleKit.h"

namespace hixcli {

ModuleSession::~ModuleSession() { Close(); }

bool ModuleSession::Open(CreateFn create, std::string& error) {
    Close();
    if (!create) {
        error = std::string("the module library has no export ") + DLPSUBMODULE::kCreateDlpModuleExport;
        return false;
    }
    module_ = create();
    if (!module_) {
        error = "CreateDlpModule gave no module object";
        return false;
    }
    module_->ModuleInit();
    handler_ = module_->GetNetFilterHandler();
    if (!handler_) {
        error = "the module has no network filter face";
        Close();
        return false;
    }
    return true;
}

int32_t ModuleSession::Deliver(const char* request, std::size_t length, const std::string& remoteAddress,
                               uint32_t remotePort) {
    if (!handler_ || length > 0xFFFFFFFFu) return 0;
    // The event record is the host's: zeroed, then the fields the module reads.
    std::unique_ptr<DLPSUBMODULE::NetFilterEvent> event(new DLPSUBMODULE::NetFilterEvent());
    std::strncpy(event->remoteAddress, remoteAddress.c_str(), sizeof event->remoteAddress - 1);
    event->remotePort = remotePort;
    event->subKind = 2;
    event->kind = 1;
    DLPSUBMODULE::HttpRequestPayload payload{};
    payload.length = static_cast<uint32_t>(length);
    payload.data = request;
    event->payload = &payload;
    return handler_->OnNetFilterEvent(event.get());
}

uint64_t ModuleSession::FilterFlags() const { return module_ ? module_->GetFilterFlags() : 0; }

void ModuleSession::Close() {
    handler_ = nullptr;
    if (module_) {
        module_->Release();
        module_ = nullptr;
    }
}

}  // namespace hixcli
