#include "ReportRecords.h"

#include <rapidjson/document.h>

#include "hixhost/HostRecords.h"

namespace hixcli {

namespace {

void ReadRecord(const std::string& recordText, ReportRecord& r) {
    rapidjson::Document doc;
    doc.Parse(recordText.c_str(), recordText.size());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("fields") || !doc["fields"].IsArray()) return;
    for (const auto& field : doc["fields"].GetArray()) {
        if (!field.IsObject() || !field.HasMember("name") || !field["name"].IsString()) continue;
        std::string name = field["name"].GetString();
        for (auto m = field.MemberBegin(); m != field.MemberEnd(); ++m) {
            std::string member = m->name.GetString();
            if (member == "name" || member == "value_type") continue;
            if (name == "report_time" && m->value.IsInt64()) r.reportTime = m->value.GetInt64();
            if (name == "result" && m->value.IsInt64()) r.result = m->value.GetInt64();
            if (name == "file_name" && m->value.IsString()) r.fileName.assign(m->value.GetString(), m->value.GetStringLength());
            if (name == "upload_url" && m->value.IsString()) r.uploadUrl.assign(m->value.GetString(), m->value.GetStringLength());
        }
    }
    r.parsed = true;
}

}  // namespace

std::vector<ReportRecord> ParseReportRecords(const std::string& text) {
    std::vector<ReportRecord> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        ReportRecord r;
        r.line = line;
        hixhost::ReportRecord channel;
        if (hixhost::HostRecords::ParseReportLine(line, channel)) {
            r.type = channel.type;
            r.received = channel.received;
            ReadRecord(channel.record, r);
        }
        out.push_back(r);
    }
    return out;
}

}  // namespace hixcli
