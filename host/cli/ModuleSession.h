// One module object, driven the way the agent drives it: the library's export
// CreateDlpModule is called, ModuleInit runs through the IDlpModule face, and each
// captured request is delivered through the INetFilterHandler face as a kind-1,
// sub-kind-2 event whose payload points at the request bytes. Close() (or the destructor)
// releases the module object; the library stays loaded, as the host keeps it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace DLPSUBMODULE {
class IDlpModule;
class INetFilterHandler;
}  // namespace DLPSUBMODULE

namespace hixcli {

class ModuleSession {
public:
    ModuleSession() = default;
    ~ModuleSession();
    ModuleSession(const ModuleSession&) = delete;
    ModuleSession& operator=(const ModuleSession&) = delete;

    using CreateFn = DLPSUBMODULE::IDlpModule* (*)();
    // Creates the module object with the library's CreateDlpModule and runs ModuleInit.
    bool Open(CreateFn create, std::string& error);
    // Delivers one captured request (length below 4 GiB; a longer one is not delivered and
    // answers 0); answers the handler's result (the verdict).
    int32_t Deliver(const char* request, std::size_t length, const std::string& remoteAddress, uint32_t remotePort);
    int32_t Deliver(const std::string& request, const std::string& remoteAddress, uint32_t remotePort) {
        return Deliver(request.data(), request.size(), remoteAddress, remotePort);
    }
    bool IsOpen() const { return module_ != nullptr; }
    // The module's filter flags (IDlpModule::GetFilterFlags).
    uint64_t FilterFlags() const;
    void Close();

private:
    DLPSUBMODULE::IDlpModule* module_ = nullptr;
    DLPSUBMODULE::INetFilterHandler* handler_ = nullptr;
};

}  // namespace hixcli
