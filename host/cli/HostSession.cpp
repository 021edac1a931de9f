#include "HostSession.h"

#include <cstdlib>

#include "DecisionLog.h"
#include "RecordTail.h"
#include "hixhost/HostEnvironment.h"
#include "hixsdk/HixModuleKit.h"

namespace hixcli {

HostSession::HostSession() = default;
HostSession::~HostSession() { Close(); }

std::string HostSession::ModuleLibraryPath() {
    const char* over = std::getenv("HIX_MODULE_LIBRARY");
    if (over && *over) return over;
    return std::string();  // the environment's default: the module beside the command
}

bool HostSession::Open(const std::string& configPath, std::string& error, const std::string& hostStdout) {
    if (!config_.Load(configPath, error)) return false;
    if (!diversion_.Begin(hostStdout, error)) return false;
    hixhost::HostConfig hostConfig;
    std::string why;
    if (!hixhost::HostConfig::FromJson(config_.text, hostConfig, &why)) {
        error = "bad host configuration " + configPath + ": " + why;
        return false;
    }
    environment_.reset(new hixhost::HostEnvironment(hostConfig, HostConfig::ExecutableFolder()));
    if (!environment_->Load(&why)) {
        error = "cannot set up the host framework: " + why;
        return false;
    }
    if (!environment_->LoadModule(&why, ModuleLibraryPath())) {
        error = "cannot load the module: " + why;
        return false;
    }
    return module_.Open(environment_->ModuleFunction<ModuleSession::CreateFn>(DLPSUBMODULE::kCreateDlpModuleExport),
                        error);
}

Decision HostSession::Decide(const std::string& request, const std::string& remoteAddress, uint32_t remotePort) {
    std::lock_guard<std::mutex> guard(lock_);
    uint64_t logAt = FileSize(config_.logFile);
    uint64_t popupAt = FileSize(config_.popupFile);

    Decision d;
    d.verdict = module_.Deliver(request, remoteAddress, remotePort);

    DecisionLog log;
    std::string lines = ReadFrom(config_.logFile, logAt);
    std::size_t start = 0;
    while (start < lines.size()) {
        std::size_t end = lines.find('\n', start);
        if (end == std::string::npos) end = lines.size();
        log.Add(lines.substr(start, end - start));
        start = end + 1;
    }
    d.files = log.Files();
    d.reasons = log.Reasons();
    d.logMessages = log.Messages();
    // The module shows a pop-up only for a forbidden upload.
    if (d.verdict == 2) {
        std::vector<std::string> popups = PopupContents(ReadFrom(config_.popupFile, popupAt));
        if (!popups.empty()) d.popupText = popups.back();
    }
    return d;
}

void HostSession::Close() {
    module_.Close();
    diversion_.End();
}

}  // namespace hixcli
