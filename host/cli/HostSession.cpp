#include "HostSession.h"

#include <algorithm>
#include <cstdlib>

#if defined(__linux__)
#include <sys/sysmacros.h>

#include <fstream>
#include <sstream>
#endif

#include "DecisionLog.h"
#include "PopupContents.h"
#include "framework/common/FrameworkNames.h"
#include "hixhost/HostEnvironment.h"
#include "hixsdk/HixModuleKit.h"

namespace hixcli {

namespace {

// What the framework recorded on the delivering thread during one delivery.
struct Captured {
    DecisionLog log;
    std::string lastPopup;
};

void HIX_C_CALL CaptureSink(void* context, const char* kind, const char* text, uint32_t length) {
    try {
        Captured& c = *static_cast<Captured*>(context);
        std::string value(text, length);
        if (std::char_traits<char>::compare(kind, "LINE", 5) == 0) {
            c.log.AddText(value);
        } else if (std::char_traits<char>::compare(kind, "SHOW", 5) == 0) {
            std::vector<std::string> contents = PopupContents(value);
            if (!contents.empty()) c.lastPopup = contents.back();
        }
    } catch (...) {
        // A line that cannot be kept is left out of the decision's account only.
    }
}

}  // namespace

#if defined(__linux__)
namespace {

// Every content engine mapped into the process is a file the verifier accepted: Linux cannot
// keep a checked file from being replaced before the module loads it, so the host looks at
// what was loaded (device and inode of each mapping, from /proc/self/maps).
bool EnginesAreTheCheckedFiles(const hixhost::HostEnvironment& environment, std::string& error) {
    using AcceptedFn = int32_t (*)(uint64_t*, int32_t);
    auto accepted = reinterpret_cast<AcceptedFn>(environment.LibraryExport(hixfw::kTrustFile, hixfw::kAcceptedFilesExport));
    std::vector<uint64_t> pairs(128);
    int32_t n = accepted ? accepted(pairs.data(), 64) : 0;
    if (n > 64) n = 64;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    const std::string engine = "/dlp/x86/Kestrum.dll";
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, path;
        fields >> range >> perms >> offset >> device >> inode;
        std::getline(fields, path);
        std::size_t start = path.find_first_not_of(' ');
        path = start == std::string::npos ? std::string() : path.substr(start);
        const std::string deleted = " (deleted)";
        if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
            path.erase(path.size() - deleted.size());
        if (path.size() < engine.size() || path.compare(path.size() - engine.size(), engine.size(), engine) != 0) continue;
        std::size_t colon = device.find(':');
        if (colon == std::string::npos) continue;
        const uint64_t dev = makedev(std::strtoul(device.substr(0, colon).c_str(), nullptr, 16),
                                     std::strtoul(device.substr(colon + 1).c_str(), nullptr, 16));
        const uint64_t ino = std::strtoull(inode.c_str(), nullptr, 10);
        bool checked = false;
        for (int32_t i = 0; i < n && !checked; ++i) checked = pairs[2 * i] == dev && pairs[2 * i + 1] == ino;
        if (!checked) {
            error = "the content engine " + path +
                    " is not the file whose signature was checked: it was replaced between the check and the load";
            return false;
        }
    }
    return true;
}

}  // namespace
#endif

HostSession::HostSession() = default;
HostSession::~HostSession() { Close(); }

std::string HostSession::ModuleLibraryPath() {
    const char* over = std::getenv("HIX_MODULE_LIBRARY");
    if (over && *over) return over;
    return std::string();  // the environment's default: the module beside the command
}

bool HostSession::Open(const std::string& configPath, std::string& error, const std::string& hostStdout,
                       unsigned modules) {
    if (!config_.Load(configPath, error)) return false;
    // Files the module reads by itself: one that is not a regular file (a FIFO) would hang it.
    const std::string moduleFiles[] = {
        config_.programFolder.empty() ? std::string() : config_.programFolder + "/hix/HixWebUploadFileCtrl.ini",
        config_.logSettingsFolder.empty() ? std::string() : config_.logSettingsFolder + "/dslog.dat",
    };
    for (const std::string& file : moduleFiles) {
        if (!file.empty() && !HostConfig::IsRegularFileOrMissing(file)) {
            error = "cannot use " + file + ": not a regular file";
            return false;
        }
    }
    if (!diversion_.Begin(hostStdout, error)) return false;
    std::string why;
    environment_.reset(new hixhost::HostEnvironment(config_.host, HostConfig::ExecutableFolder()));
    if (!environment_->Load(&why)) {
        error = "cannot set up the host framework: " + why;
        return false;
    }
    if (!environment_->LoadModule(&why, ModuleLibraryPath())) {
        error = "cannot load the module: " + why;
        return false;
    }
    for (const char* library : {hixfw::kCoreFile, hixfw::kNotifierFile}) {
        if (auto fn = reinterpret_cast<CaptureFn>(environment_->LibraryExport(library, hixfw::kCaptureThreadExport)))
            captures_.push_back(fn);
    }
    create_ = environment_->ModuleFunction<ModuleSession::CreateFn>(DLPSUBMODULE::kCreateDlpModuleExport);
    if (modules == 0) modules = 1;
    for (unsigned i = 0; i < modules; ++i) {
        std::unique_ptr<ModuleSession> module(new ModuleSession());
        if (!module->Open(create_, error)) return false;
        idle_.push_back(module.get());
        modules_.push_back(std::move(module));
    }
#if defined(__linux__)
    if (!config_.signatureWaived && !EnginesAreTheCheckedFiles(*environment_, error)) {
        Close();
        return false;
    }
#endif
    return true;
}

ModuleSession* HostSession::Acquire(std::string& error) {
    ModuleSession* module;
    {
        std::unique_lock<std::mutex> guard(lock_);
        released_.wait(guard, [this] { return !idle_.empty(); });
        module = idle_.back();
        idle_.pop_back();
    }
    // A recycled object is created again on the thread that needs it.
    if (!module->IsOpen() && !module->Open(create_, error)) {
        Give(module, 0);
        return nullptr;
    }
    return module;
}

void HostSession::Give(ModuleSession* module, std::size_t decided) {
    const bool now = recycleNow_ != 0 && decided >= recycleNow_;
    if (now) module->Close();
    {
        std::lock_guard<std::mutex> guard(lock_);
        idle_.push_back(module);
        if (!now && recycleIdle_ != 0 && decided >= recycleIdle_ && std::find(marked_.begin(), marked_.end(), module) == marked_.end()) marked_.push_back(module);
    }
    released_.notify_one();
}

std::size_t HostSession::RecycleIdle() {
    std::vector<ModuleSession*> taken;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (auto it = marked_.begin(); it != marked_.end();) {
            auto idle = std::find(idle_.begin(), idle_.end(), *it);
            if (idle == idle_.end()) {
                ++it;
                continue;
            }
            idle_.erase(idle);
            taken.push_back(*it);
            it = marked_.erase(it);
        }
    }
    for (ModuleSession* module : taken) {
        module->Close();
        Give(module, 0);
    }
    return taken.size();
}

void HostSession::SetCapture(HixCaptureSink sink, void* context) const {
    for (CaptureFn fn : captures_) fn(sink, context);
}

Decision HostSession::Decide(const char* request, std::size_t length, const std::string& remoteAddress,
                             uint32_t remotePort) {
    Decision d;
    if (modules_.empty()) {
        d.delivered = false;
        return d;
    }
    Captured captured;
    std::string error;
    ModuleSession* module = Acquire(error);
    if (!module) {
        d.delivered = false;
        d.logMessages.push_back(error);
        return d;
    }
    SetCapture(&CaptureSink, &captured);
    d.verdict = module->Deliver(request, length, remoteAddress, remotePort);
    SetCapture(nullptr, nullptr);
    Give(module, length);

    d.files = captured.log.Files();
    d.reasons = captured.log.Reasons();
    d.logMessages = captured.log.Messages();
    // The module shows a pop-up only for a forbidden upload.
    if (d.verdict == 2) d.popupText = captured.lastPopup;
    return d;
}

void HostSession::Close() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        idle_.clear();
        marked_.clear();
    }
    for (auto& module : modules_) module->Close();
    modules_.clear();
    diversion_.End();
}

}  // namespace hixcli
