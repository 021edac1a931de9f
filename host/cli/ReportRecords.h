// The audit records the host's report channel appended to the report file, one JSON line
// each: {"type":..., "received":..., "record":"<the module's record text>"}.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hixcli {

struct ReportRecord {
    std::string type;         // "web_upload_log"
    int64_t received = 0;     // when the host took it, seconds since 1970
    int64_t reportTime = 0;   // "report_time" of the record
    std::string fileName;     // "file_name"
    std::string uploadUrl;    // "upload_url"
    int64_t result = -1;      // "result": 1 allowed, 0 forbidden
    bool parsed = false;      // the line and its record were understood
    std::string line;         // the line as it stands
};

// Records of the text (the whole report file); blank lines are skipped.
std::vector<ReportRecord> ParseReportRecords(const std::string& text);

}  // namespace hixcli
