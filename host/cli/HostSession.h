// The whole stand-alone host for one run of the command: the host framework configured
// from the host configuration, and the module loaded on top of it. Decide() delivers one
// request and gathers what the framework recorded for it (the module's log lines, the
// pop-up it asked for). Calls are serialised, so that the lines read after a delivery
// belong to that delivery.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Decision.h"
#include "HostConfig.h"
#include "ModuleSession.h"
#include "StdoutDiversion.h"

namespace hixhost {
class HostEnvironment;
}

namespace hixcli {


class HostSession {
public:
    HostSession();
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // Reads the configuration, loads and configures the framework, loads the module.
    // What the framework and the module print on standard output goes to hostStdout.
    bool Open(const std::string& configPath, std::string& error,
              const std::string& hostStdout = StdoutDiversion::kDiscard);
    Decision Decide(const std::string& request, const std::string& remoteAddress, uint32_t remotePort);
    const HostConfig& Config() const { return config_; }
    ModuleSession& Module() { return module_; }
    void Close();

    // The module library: HIX_MODULE_LIBRARY, else the one beside the command.
    static std::string ModuleLibraryPath();

private:
    HostConfig config_;
    StdoutDiversion diversion_;
    std::unique_ptr<hixhost::HostEnvironment> environment_;
    ModuleSession module_;
    std::mutex lock_;
};

}  // namespace hixcli
