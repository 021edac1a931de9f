// Hosts the module the way the agent does: loads the framework libraries by file (Tervo,
// RofBase, the service libraries, talvex.ext; those left out are not loaded), hands them the
// configuration, loads the module library and resolves its exports, and reads back what the
// host recorded (log lines, report records, pop-up calls, settings reads).
//
// Libraries are never unloaded: the module keeps the interfaces it obtained until the
// process ends, so every library loaded once stays loaded, and a library left out must be
// left out from the start of the process. Apply() changes the configuration of the loaded
// libraries at once (their objects read it on every call); a service or interface switched
// off afterwards is no longer found by new lookups, but an interface the module already
// holds keeps working.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "hixhost/HostConfig.h"
#include "hixhost/HostRecords.h"

namespace hixhost {

class HostEnvironment {
public:
    // libraryFolder: where the framework libraries (and by default the module) are;
    // empty means DefaultLibraryFolder().
    explicit HostEnvironment(HostConfig config, std::string libraryFolder = std::string());
    HostEnvironment(const HostEnvironment&) = delete;
    HostEnvironment& operator=(const HostEnvironment&) = delete;

    // Loads and configures the framework libraries that the configuration leaves present.
    // Fails when a present library cannot be loaded or configured, or when a library left
    // out is already loaded in this process.
    bool Load(std::string* error = nullptr);
    // Hands a new configuration to the loaded libraries (the set of loaded libraries stays).
    bool Apply(const HostConfig& config, std::string* error = nullptr);
    const HostConfig& Config() const { return config_; }

    // Loads the module library (path empty: DefaultModulePath() in the library folder).
    bool LoadModule(std::string* error = nullptr, const std::string& path = std::string());
    void* ModuleHandle() const { return module_; }
    // An export of the module, or null.
    void* ModuleExport(const char* name) const;
    template <class Fn>
    Fn ModuleFunction(const char* name) const {
        return reinterpret_cast<Fn>(ModuleExport(name));
    }

    // A loaded framework library by file name ("Tervo.dll", ...), or null; and its exports.
    void* LibraryHandle(const std::string& fileName) const;
    void* LibraryExport(const std::string& fileName, const char* name) const;
    // Objects of the library not yet released (-1 when it is not loaded); memory blocks of
    // "module.core" not yet freed.
    int32_t LiveObjects(const std::string& fileName) const;
    int32_t LiveBlocks() const;

    // What the host recorded, from the files of the configuration.
    std::vector<LogEntry> LogEntries() const;
    std::vector<std::string> LogLines() const;           // texts of the accepted lines, in order
    std::vector<ReportRecord> Reports() const;
    std::vector<PopupEvent> PopupEvents() const;
    std::vector<std::string> PopupDescriptions() const;  // descriptions shown, in order
    std::vector<SettingsRead> SettingsReads() const;
    // Empties the log, report, pop-up and settings-read files.
    void ClearRecords() const;

    // HIX_LIBRARY_FOLDER when set, else the folder of the running program.
    static std::string DefaultLibraryFolder();
    // The module library's file name in this build.
    static std::string ModuleFileName();
    // A new empty folder below the system's temporary folder, named after `name`.
    static std::string MakeWorkFolder(const std::string& name);
    // folder joined with name by the system's separator.
    static std::string JoinPath(const std::string& folder, const std::string& name);
    // The framework library file names in loading order.
    static const std::vector<std::string>& LibraryFiles();

    // Loads a library by file; null when it cannot be loaded (error set).
    static void* LoadLibraryFile(const std::string& path, std::string* error);
    static void* FindExport(void* library, const char* name);
    // The library of that file name if it is loaded in the process (nothing is loaded).
    static void* FindLoaded(const std::string& fileName);

private:
    bool Configure(void* library, const std::string& fileName, const std::string& json, std::string* error);

    HostConfig config_;
    std::string folder_;
    std::map<std::string, void*> libraries_;
    void* module_ = nullptr;
};

}  // namespace hixhost
