// A stand-alone host for the decision tests: the framework libraries, the content engine
// installed below the program folder and pinned, and the module library driven through
// its exports and slot-ordered faces.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hixhost/HostEnvironment.h"
#include "hixsdk/HixModuleKit.h"
#include "hixtest/TestBytes.h"

namespace decision {

struct FilePart {
    std::string name;
    std::string data;
};

// Request texts as a browser sends them.
std::string MultipartRequest(const std::vector<FilePart>& files, const std::string& host = "files.example.com",
                             const std::string& target = "/upload", const std::string& method = "POST");
std::string BodyRequest(const std::string& contentType, const std::string& body,
                        const std::string& host = "files.example.com", const std::string& target = "/upload",
                        const std::string& method = "POST");
std::string GetRequest(const std::string& host = "files.example.com", const std::string& target = "/index.html");
// Deterministic bytes, different for each seed.
using hixtest::Bytes;

class DecisionHost {
public:
    // One process hosts one framework: the first DecisionHost loads it, later ones re-apply
    // their configuration to the loaded libraries.
    // beforeLoad may change the configuration before the libraries are first loaded (a
    // service or interface missing from the start of the process).
    explicit DecisionHost(const std::string& name,
                          const std::function<void(hixhost::HostConfig&)>& beforeLoad = nullptr);
    ~DecisionHost();

    hixhost::HostConfig& Config() { return config_; }
    // Hands Config() to the host libraries.
    void Apply();
    // Protection on, the large-file rule as given, an empty white list, no message.
    void SetPolicy(bool enabled, uint64_t maxMB = 50, bool permit = false, bool largeFileEnabled = true);
    void SetWhiteList(const std::string& json);
    void SetMessage(bool enabled, const std::string& message);

    // Copies the built engine below the program folder; pins it unless pin is false.
    void InstallEngine(bool pin = true);
    // Registers content with the engine's database.
    void Register(const std::string& data, int32_t count, const std::string& name = "doc");
    std::string EngineFolder() const;
    std::string ProgramFolder() const { return config_.ProgramFolder(); }
    const std::string& WorkFolder() const { return folder_; }

    // A new module object from CreateDlpModule, initialised through ModuleInit; the previous
    // one is released.
    DLPSUBMODULE::IDlpModule* StartModule();
    DLPSUBMODULE::IDlpModule* Module() const { return module_; }
    void ReleaseModule();

    // Delivers the request through the module's INetFilterHandler as the network filter does.
    int32_t Deliver(const std::string& request, const std::string& remoteAddress = "192.0.2.10",
                    uint32_t remotePort = 80, uint32_t subKind = 2, uint32_t kind = 1);
    // The same for a request held elsewhere (a buffer too large for a second copy).
    int32_t DeliverBytes(const char* data, size_t length, const std::string& remoteAddress = "192.0.2.10",
                         uint32_t remotePort = 80, uint32_t subKind = 2, uint32_t kind = 1);

    hixhost::HostEnvironment& Host() { return *host_; }
    std::vector<std::string> LogLines() const { return host_->LogLines(); }
    // Log lines that contain text.
    std::vector<std::string> LogLinesWith(const std::string& text) const;
    void ClearRecords() const { host_->ClearRecords(); }

private:
    std::string folder_;
    hixhost::HostConfig config_;
    std::unique_ptr<hixhost::HostEnvironment> host_;
    DLPSUBMODULE::IDlpModule* module_ = nullptr;
};

}  // namespace decision
