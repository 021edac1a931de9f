#include "hixhost/HostEnvironment.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "framework/common/FrameworkNames.h"
#include "hixsdk/HixAbi.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#ifndef HIX_MODULE_FILE_NAME
#if defined(_WIN32)
#define HIX_MODULE_FILE_NAME "HixWebUploadFileCtrl.dll"
#else
#define HIX_MODULE_FILE_NAME "libHixWebUploadFileCtrl.so"
#endif
#endif

namespace hixhost {
namespace {

using ConfigureFn = int32_t(HIX_C_CALL*)(const char*);

// Work folders are removed when the process ends: the fixtures that make them, and the
// framework libraries that write into them, keep using them until then.
void RemoveAtExit(const std::filesystem::path& folder) {
    static std::mutex lock;
    static std::vector<std::filesystem::path>* const folders = [] {
        std::atexit([] {
            std::lock_guard<std::mutex> guard(lock);
            for (const std::filesystem::path& f : *folders) {
                std::error_code ec;
                std::filesystem::remove_all(f, ec);
            }
        });
        return new std::vector<std::filesystem::path>();
    }();
    std::lock_guard<std::mutex> guard(lock);
    folders->push_back(folder);
}
using CountFn = int32_t(HIX_C_CALL*)();

#if defined(_WIN32)
std::wstring Wide(const std::string& utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
    return out;
}
std::string Utf8(const std::wstring& wide) {
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &out[0], n, nullptr, nullptr);
    return out;
}
#endif

}  // namespace

HostEnvironment::HostEnvironment(HostConfig config, std::string libraryFolder)
    : config_(std::move(config)), folder_(libraryFolder.empty() ? DefaultLibraryFolder() : std::move(libraryFolder)) {}

const std::vector<std::string>& HostEnvironment::LibraryFiles() {
    static const std::vector<std::string> files = {hixfw::kTervoFile,    hixfw::kRofBaseFile,  hixfw::kCoreFile,
                                                   hixfw::kTrustFile,    hixfw::kNotifierFile, hixfw::kRelayFile,
                                                   hixfw::kTalvexFile};
    return files;
}

std::string HostEnvironment::DefaultLibraryFolder() {
    // A host loaded into another program (the gateway's ICAP service) names the folder.
    const char* named = std::getenv("HIX_LIBRARY_FOLDER");
    if (named && *named) return named;
#if defined(_WIN32)
    wchar_t path[MAX_PATH * 4];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    std::wstring p(path, n);
    size_t cut = p.find_last_of(L"\\/");
    return Utf8(cut == std::wstring::npos ? std::wstring(L".") : p.substr(0, cut));
#else
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
#endif
}

std::string HostEnvironment::ModuleFileName() { return HIX_MODULE_FILE_NAME; }

std::string HostEnvironment::JoinPath(const std::string& folder, const std::string& name) {
#if defined(_WIN32)
    const char separator = '\\';
#else
    const char separator = '/';
#endif
    if (folder.empty()) return name;
    char last = folder.back();
    return (last == '/' || last == '\\') ? folder + name : folder + separator + name;
}

std::string HostEnvironment::MakeWorkFolder(const std::string& name) {
    static std::atomic<int> counter{0};
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = std::filesystem::current_path();
#if defined(_WIN32)
    unsigned long pid = GetCurrentProcessId();
#else
    unsigned long pid = static_cast<unsigned long>(getpid());
#endif
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::string leaf = "hixhost-" + name + "-" + std::to_string(pid) + "-" + std::to_string(counter++) + "-" +
                       std::to_string(stamp % 1000000);
#if defined(_WIN32)
    std::filesystem::path folder = base / std::filesystem::u8path(leaf);
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    RemoveAtExit(folder);
    return folder.u8string();
#else
    std::filesystem::path folder = base / leaf;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    RemoveAtExit(folder);
    return folder.string();
#endif
}

void* HostEnvironment::LoadLibraryFile(const std::string& path, std::string* error) {
#if defined(_WIN32)
    HMODULE h = LoadLibraryW(Wide(path).c_str());
    if (!h && error) *error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void*>(h);
#else
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h && error) {
        const char* why = dlerror();
        *error = "cannot load " + path + ": " + (why ? why : "unknown error");
    }
    return h;
#endif
}

void* HostEnvironment::FindExport(void* library, const char* name) {
    if (!library || !name) return nullptr;
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
    return dlsym(library, name);
#endif
}

void* HostEnvironment::FindLoaded(const std::string& fileName) {
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetModuleHandleW(Wide(fileName).c_str()));
#else
    void* h = dlopen(fileName.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h;
#endif
}

bool HostEnvironment::Configure(void* library, const std::string& fileName, const std::string& json,
                                std::string* error) {
    auto configure = reinterpret_cast<ConfigureFn>(FindExport(library, hixfw::kConfigureExport));
    if (!configure) {
        if (error) *error = fileName + " has no export " + hixfw::kConfigureExport;
        return false;
    }
    if (configure(json.c_str()) != 0) {
        if (error) *error = fileName + " refused the configuration";
        return false;
    }
    return true;
}

bool HostEnvironment::Load(std::string* error) {
    const std::string json = config_.ToJson();
    for (const std::string& file : LibraryFiles()) {
        if (libraries_.count(file)) continue;
        if (!config_.LibraryPresent(file)) {
            if (FindLoaded(file)) {
                if (error)
                    *error = file + " is left out but already loaded in this process; libraries stay loaded "
                                    "until the process ends, so leave it out in a process of its own";
                return false;
            }
            continue;
        }
        void* h = LoadLibraryFile(JoinPath(folder_, file), error);
        if (!h) return false;
        if (!Configure(h, file, json, error)) return false;
        libraries_[file] = h;
    }
    return true;
}

bool HostEnvironment::Apply(const HostConfig& config, std::string* error) {
    config_ = config;
    const std::string json = config_.ToJson();
    for (const auto& library : libraries_)
        if (!Configure(library.second, library.first, json, error)) return false;
    return true;
}

bool HostEnvironment::LoadModule(std::string* error, const std::string& path) {
    if (module_) return true;
    module_ = LoadLibraryFile(path.empty() ? JoinPath(folder_, ModuleFileName()) : path, error);
    return module_ != nullptr;
}

void* HostEnvironment::ModuleExport(const char* name) const { return FindExport(module_, name); }

void* HostEnvironment::LibraryHandle(const std::string& fileName) const {
    auto it = libraries_.find(fileName);
    return it == libraries_.end() ? nullptr : it->second;
}

void* HostEnvironment::LibraryExport(const std::string& fileName, const char* name) const {
    return FindExport(LibraryHandle(fileName), name);
}

int32_t HostEnvironment::LiveObjects(const std::string& fileName) const {
    auto count = reinterpret_cast<CountFn>(LibraryExport(fileName, hixfw::kLiveObjectsExport));
    return count ? count() : -1;
}

int32_t HostEnvironment::LiveBlocks() const {
    auto count = reinterpret_cast<CountFn>(LibraryExport(hixfw::kCoreFile, "HixHostLiveBlocks"));
    return count ? count() : -1;
}

std::vector<LogEntry> HostEnvironment::LogEntries() const { return HostRecords::ReadLog(config_.LogFile()); }

std::vector<std::string> HostEnvironment::LogLines() const {
    std::vector<std::string> lines;
    for (const LogEntry& e : LogEntries())
        if (e.kind == "LINE") lines.push_back(e.text);
    return lines;
}

std::vector<ReportRecord> HostEnvironment::Reports() const { return HostRecords::ReadReports(config_.ReportFile()); }

std::vector<PopupEvent> HostEnvironment::PopupEvents() const { return HostRecords::ReadPopups(config_.PopupFile()); }

std::vector<std::string> HostEnvironment::PopupDescriptions() const {
    std::vector<std::string> shown;
    for (const PopupEvent& e : PopupEvents())
        if (e.event == "show") shown.push_back(e.description);
    return shown;
}

std::vector<SettingsRead> HostEnvironment::SettingsReads() const {
    return HostRecords::ReadSettingsReads(config_.SettingsTraceFile());
}

void HostEnvironment::ClearRecords() const {
    HostRecords::Clear(config_.LogFile());
    HostRecords::Clear(config_.ReportFile());
    HostRecords::Clear(config_.PopupFile());
    HostRecords::Clear(config_.SettingsTraceFile());
}

}  // namespace hixhost
