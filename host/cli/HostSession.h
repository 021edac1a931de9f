// The whole stand-alone host for one run of the command: the host framework configured
// from the host configuration, and the module loaded on top of it with one or more module
// objects. Decide() delivers one request to a module object that no other thread is using
// and gathers what the framework recorded for it on the delivering thread (the module's log
// lines, the pop-up it asked for), so that several threads may decide at once and each gets
// the lines of its own request. With one module object, decisions run one at a time.
//
// This is the host's session as a unit of its own: a server that runs the module in front
// of clients (the command's "serve", a gateway service) opens one HostSession with a module
// object per worker and calls Decide from its workers.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Decision.h"
#include "HostConfig.h"
#include "ModuleSession.h"
#include "StdoutDiversion.h"
#include "framework/common/ThreadCapture.h"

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

    // Reads the configuration, loads and configures the framework, loads the module and
    // creates `modules` module objects (at least one). What the framework and the module
    // print on standard output goes to hostStdout.
    bool Open(const std::string& configPath, std::string& error,
              const std::string& hostStdout = StdoutDiversion::kDiscard, unsigned modules = 1);
    // Delivers one captured request (at most 4 GiB - 1) and tells what the module did.
    // Safe to call from several threads; a call waits while every module object is busy.
    Decision Decide(const char* request, std::size_t length, const std::string& remoteAddress,
                    uint32_t remotePort);
    Decision Decide(const std::string& request, const std::string& remoteAddress, uint32_t remotePort) {
        return Decide(request.data(), request.size(), remoteAddress, remotePort);
    }
    const HostConfig& Config() const { return config_; }
    unsigned Modules() const { return static_cast<unsigned>(modules_.size()); }
    // The module keeps the storage of its last upload between requests. A module object
    // that decided a request of at least `now` bytes (0: none) is released right after it,
    // one that decided one of at least `idle` bytes is marked, and RecycleIdle() releases
    // every marked object that is idle at that moment; a released object is created
    // afresh when a request next needs it. RecycleIdle answers how many it released.
    void Recycle(std::size_t now, std::size_t idle) {
        recycleNow_ = now;
        recycleIdle_ = idle;
    }
    std::size_t RecycleIdle();
    void Close();

    // The module library: HIX_MODULE_LIBRARY, else the one beside the command.
    static std::string ModuleLibraryPath();

private:
    using CaptureFn = void(HIX_C_CALL*)(HixCaptureSink sink, void* context);

    ModuleSession* Acquire(std::string& error);
    void Give(ModuleSession* module, std::size_t decided);
    void SetCapture(HixCaptureSink sink, void* context) const;

    HostConfig config_;
    StdoutDiversion diversion_;
    std::unique_ptr<hixhost::HostEnvironment> environment_;
    std::vector<std::unique_ptr<ModuleSession>> modules_;
    std::vector<ModuleSession*> idle_;
    std::vector<ModuleSession*> marked_;  // decided a large request since it was created
    std::mutex lock_;
    std::condition_variable released_;
    std::vector<CaptureFn> captures_;  // HixHostCaptureThread of the libraries that record
    ModuleSession::CreateFn create_ = nullptr;
    std::size_t recycleNow_ = 0;
    std::size_t recycleIdle_ = 0;
};

}  // namespace hixcli
