// What the host framework recorded, read back from its record files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hixhost {

// One line of the log file (LogService).
struct LogEntry {
    std::string time;        // UTC time stamp
    std::string kind;        // LINE, NAME, THRESHOLD, OPTIONS or FLUSH
    int32_t level = 0;       // the line's level (LINE) or the threshold (THRESHOLD)
    std::string moduleName;  // as set by SetModuleName, UTF-8
    std::string text;        // the line (LINE), the name (NAME) or "0,7,0,0" (OPTIONS), UTF-8
};

// One record of the report file (ReportChannel).
struct ReportRecord {
    std::string type;      // type name, e.g. "web_upload_log"
    int64_t received = 0;  // seconds since 1970 when the channel took it
    std::string record;    // the record text, byte for byte
};

// One call of the pop-up manager.
struct PopupEvent {
    std::string event;        // begin, show, answer, end, closeAll, receiver
    std::string description;  // show: the description exactly as received
    int32_t status = 0;       // show: the status answered
    uint32_t num = 0;         // answer: the values given to OnResult
    int32_t actionType = 0;
    uint32_t windowId = 0;
    std::string key;
    bool set = false;  // receiver: a receiver (true) or null (false) was registered
};

// One read of the settings service.
struct SettingsRead {
    std::string op;  // GetBoolValue, GetInt64Value, ...
    std::string section;
    std::string key;
    int32_t code = 0;
};

class HostRecords {
public:
    static std::vector<LogEntry> ReadLog(const std::string& path);
    static std::vector<ReportRecord> ReadReports(const std::string& path);
    // One line of the report file; false when it is not a JSON object.
    static bool ParseReportLine(const std::string& line, ReportRecord& out);
    static std::vector<PopupEvent> ReadPopups(const std::string& path);
    static std::vector<SettingsRead> ReadSettingsReads(const std::string& path);
    // Empties the file (creates it when missing); nothing for an empty path.
    static void Clear(const std::string& path);
    // The file's bytes, empty when it cannot be read.
    static std::string ReadFile(const std::string& path);
};

}  // namespace hixhost
