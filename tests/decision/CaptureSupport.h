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
    // Points the common application-data folder below the host's work folder and creates
    // the module's capture folder there.
    explicit CaptureFolder(const DecisionHost& host)
        : appData_(std::filesystem::path(host.WorkFolder()) / "appdata"),
          folder_(appData_ / "Norlund Vastra" / "LOG" / "HixWebUploadFileCtrl") {
        std::filesystem::create_directories(folder_);
        setenv("HIX_COMMON_APPDATA", appData_.string().c_str(), 1);
    }
    ~CaptureFolder() { unsetenv("HIX_COMMON_APPDATA"); }

    const std::filesystem::path& Folder() const { return folder_; }
    const std::filesystem::path& AppData() const { return appData_; }

    // Capture files by name, with their content.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().filename().string()] =
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return files;
    }
    void Clear() const {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder_, ec))
            std::filesystem::remove(entry.path(), ec);
    }
    static std::string Name(uint32_t number) {
        return "http_" + std::to_string(hix::platform::CurrentProcessId()) + "_" + std::to_string(number) + ".data";
    }

private:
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
