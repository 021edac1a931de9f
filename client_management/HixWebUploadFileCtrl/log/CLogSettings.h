// Threshold and sink choice of the module log, read once per process from "dslog.dat" in
// the host's log-settings folder.
//
// dslog.dat holds key=value lines, read up to the first empty line:
//   log_to_debugview=1                   lines go to the debugger output (only "1" turns it on)
//   HixWebUploadFileCtrl_log_level=N     threshold for this module; beats log_level
//   log_level=N                          threshold, unless the module key appears anywhere
// Keys are compared exactly (no trimming, case-sensitive); repeated keys: the last wins.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace hix {
namespace log {

class CLogSettings {
public:
    static constexpr int32_t kDefaultLevel = 30;

    // The one instance of the process; never destroyed.
    static CLogSettings& Instance();

    CLogSettings(const CLogSettings&) = delete;
    CLogSettings& operator=(const CLogSettings&) = delete;

    // Looks for the settings once. Without the host's path service nothing is settled and
    // the next call tries again; an empty folder or a missing file settles the defaults.
    void LoadLogSettings();

    int32_t LogLevel() const { return logLevel_.load(); }
    bool LogToDebugger() const { return logToDebugger_.load(); }

    // Applies the key=value lines of an open text stream; specificKey is the module's own
    // threshold key.
    void ReadSettings(FILE* file, const std::string& specificKey);

private:
    CLogSettings() = default;
    ~CLogSettings() = default;

    std::atomic<int32_t> logLevel_{kDefaultLevel};
    std::atomic<bool> logToDebugger_{false};
    bool settingsLoaded_ = false;  // guarded by settingsLock_
    std::mutex settingsLock_;
};

}  // namespace log
}  // namespace hix
