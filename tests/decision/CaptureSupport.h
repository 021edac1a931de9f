// The capture folder of the debug capture and the module's settings file, for the tests.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "DecisionHost.h"
#include "platform/Platform.h"

namespace decision {

class CaptureFolder {
public:
    // Creates the module's capture folder below the common application-data folder; on
    // Linux that folder is first pointed below the host's work folder.
    explicit CaptureFolder(const DecisionHost& host) {
#ifdef _WIN32
        (void)host;
        wchar_t buffer[hix::platform::kMaxPath] = {};
        hix::platform::GetCommonAppDataFolder(buffer, true);
        appData_ = std::filesystem::path(buffer);
#else
        appData_ = std::filesystem::path(host.WorkFolder()) / "appdata";
        setenv("HIX_COMMON_APPDATA", appData_.string().c_str(), 1);
#endif
        folder_ = appData_ / "Norlund Vastra" / "LOG" / "HixWebUploadFileCtrl";
        std::filesystem::create_directories(folder_);
        Clear();
    }
    ~CaptureFolder() {
        Clear();
#ifndef _WIN32
        unsetenv("HIX_COMMON_APPDATA");
#endif
    }

    const std::filesystem::path& Folder() const { return folder_; }
    const std::filesystem::path& AppData() const { return appData_; }

    // This process's capture files (regular files) by name, with their content.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
            if (!Ours(entry.path()) || !entry.is_regular_file(ec)) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().filename().string()] =
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return files;
    }
    void Clear() const {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder_, ec))
            if (Ours(entry.path())) std::filesystem::remove(entry.path(), ec);
    }
    static std::string Name(uint32_t number) {
        return "http_" + std::to_string(hix::platform::CurrentProcessId()) + "_" + std::to_string(number) + ".data";
    }

private:
    static bool Ours(const std::filesystem::path& p) {
        const std::string prefix = "http_" + std::to_string(hix::platform::CurrentProcessId()) + "_";
        return p.filename().string().compare(0, prefix.size(), prefix) == 0;
    }

    std::filesystem::path appData_;
    std::filesystem::path folder_;
};

// Writes <program folder>/hix/HixWebUploadFileCtrl.ini with text.
inline void WriteSettingsFile(const DecisionHost& host, const std::string& text) {
    std::filesystem::path folder = std::filesystem::path(host.ProgramFolder()) / "hix";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "HixWebUploadFileCtrl.ini", std::ios::binary | std::ios::trunc) << text;
}

inline void RemoveSettingsFile(const DecisionHost& host) {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(host.ProgramFolder()) / "hix" / "HixWebUploadFileCtrl.ini", ec);
}

}  // namespace decision
