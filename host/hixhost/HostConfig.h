// The host configuration: one JSON document that sets the folders and record files, every
// settings value, the pop-up, report and signature behaviour, and which libraries, services
// and interfaces are present. The README ("Host configuration") describes every member.
//
// HostConfig builds or reads that document; HostEnvironment hands it to the framework
// libraries. Setters return *this so that calls chain.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <rapidjson/document.h>

namespace hixhost {

class HostConfig {
public:
    static constexpr const char* kSection = "client_management";

    // Every library, service and interface present; no folders, no record files, no
    // settings values.
    HostConfig();
    // As above, with the folders and record files inside `folder`: program/, logsettings/,
    // host.log, reports.jsonl, popups.jsonl and settings-reads.jsonl (the folders are created).
    static HostConfig ForWorkFolder(const std::string& folder);
    static bool FromJson(const std::string& text, HostConfig& out, std::string* error = nullptr);
    static bool FromFile(const std::string& path, HostConfig& out, std::string* error = nullptr);

    HostConfig(const HostConfig& other);
    HostConfig& operator=(const HostConfig& other);
    HostConfig(HostConfig&&) noexcept = default;
    HostConfig& operator=(HostConfig&&) noexcept = default;

    std::string ToJson() const;

    // "folders" and "files" (UTF-8 paths)
    HostConfig& SetProgramFolder(const std::string& path);
    HostConfig& SetLogSettingsFolder(const std::string& path);
    HostConfig& SetLogFile(const std::string& path);
    HostConfig& SetReportFile(const std::string& path);
    HostConfig& SetPopupFile(const std::string& path);
    HostConfig& SetSettingsTraceFile(const std::string& path);
    std::string ProgramFolder() const;
    std::string LogSettingsFolder() const;
    std::string LogFile() const;
    std::string ReportFile() const;
    std::string PopupFile() const;
    std::string SettingsTraceFile() const;

    // "libraries" (file names: "Tervo.dll", "RofBase.dll", "module.core.dll",
    // "module.tervo.dll", "module.notifier.dll", "module.relay.dll", "talvex.ext"),
    // "services" ("module.core", ...), "interfaces" ("LogService", or "<owner>:<name>" such
    // as "RofBase.dll:UtilityService" for one owner only).
    HostConfig& SetLibraryPresent(const std::string& fileName, bool present);
    HostConfig& SetServicePresent(const std::string& name, bool present);
    HostConfig& SetInterfacePresent(const std::string& name, bool present);
    bool LibraryPresent(const std::string& fileName) const;

    // "settings": values of `section` (default "client_management").
    HostConfig& SetBool(const std::string& key, bool value, const std::string& section = kSection);
    HostConfig& SetInt64(const std::string& key, int64_t value, const std::string& section = kSection);
    HostConfig& SetDouble(const std::string& key, double value, const std::string& section = kSection);
    HostConfig& SetString(const std::string& key, const std::string& value, const std::string& section = kSection);
    // A JSON value (array or object) given as text; GetJsonValue answers its compact form.
    // Text that is no JSON is kept as raw text (as SetRawJson).
    HostConfig& SetJson(const std::string& key, const std::string& jsonText, const std::string& section = kSection);
    // GetJsonValue answers `text` exactly as it stands, JSON or not.
    HostConfig& SetRawJson(const std::string& key, const std::string& text, const std::string& section = kSection);
    // Every read of the key fails with this code and UTF-8 message.
    HostConfig& SetError(const std::string& key, int32_t code, const std::string& message,
                         const std::string& section = kSection);
    // A string value of `section`, also when written as {"type": ..., "value": "..."}; empty
    // for a missing value or one of another type.
    std::string StringSetting(const std::string& key, const std::string& section = kSection) const;
    HostConfig& RemoveSetting(const std::string& key, const std::string& section = kSection);
    HostConfig& ClearSettings();

    // "popup"
    HostConfig& SetPopupPermission(int32_t answer);
    HostConfig& SetShowWindowStatus(int32_t status);
    HostConfig& SetPopupAnswer(uint32_t num, int32_t actionType, uint32_t windowId, const std::string& key);
    HostConfig& ClearPopupAnswer();
    // "report"
    HostConfig& SetReportAnswer(int32_t code, const std::string& message = std::string());
    // "signature"
    HostConfig& PinSha256(const std::string& hexDigest);
    // Pins the SHA-256 of the file's current content; false when it cannot be read.
    bool PinFile(const std::string& path);
    HostConfig& ClearPins();
    HostConfig& SetSignatureWaived(bool waived);
    bool SignatureWaived() const;
    // "log", "memory", "kernel"
    HostConfig& SetLogWriteAnswer(int32_t answer);
    HostConfig& SetFailAllocations(bool fail);
    HostConfig& SetProcessRole(uint32_t role);

    // The document itself, for anything the setters do not cover.
    rapidjson::Document& Document() { return *doc_; }
    const rapidjson::Document& Document() const { return *doc_; }

private:
    rapidjson::Value& Object(rapidjson::Value& parent, const char* name);
    rapidjson::Value& SettingsSection(const std::string& section);
    HostConfig& SetMember(const char* object, const char* name, rapidjson::Value value);
    HostConfig& SetSetting(const std::string& section, const std::string& key, rapidjson::Value value);
    std::string GetString(const char* object, const char* name) const;

    std::unique_ptr<rapidjson::Document> doc_;
};

}  // namespace hixhost
