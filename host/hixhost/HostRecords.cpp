#include "hixhost/HostRecords.h"
#include "hixhost/Utf8Path.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <rapidjson/document.h>

namespace hixhost {
namespace {

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream in(HostRecords::ReadFile(path));
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char c = text[++i];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return out;
}

std::string Str(const rapidjson::Value& o, const char* name) {
    auto it = o.FindMember(name);
    return it != o.MemberEnd() && it->value.IsString() ? std::string(it->value.GetString(), it->value.GetStringLength())
                                                       : std::string();
}

int64_t Int(const rapidjson::Value& o, const char* name) {
    auto it = o.FindMember(name);
    return it != o.MemberEnd() && it->value.IsInt64() ? it->value.GetInt64() : 0;
}

}  // namespace

std::string HostRecords::ReadFile(const std::string& path) {
    if (path.empty()) return std::string();
    std::ifstream in(PathOf(path), std::ios::binary);
    std::ostringstream bytes;
    if (in) bytes << in.rdbuf();
    return bytes.str();
}

void HostRecords::Clear(const std::string& path) {
    if (path.empty()) return;
    std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
}

std::vector<LogEntry> HostRecords::ReadLog(const std::string& path) {
    std::vector<LogEntry> entries;
    for (const std::string& line : Lines(path)) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (int i = 0; i < 4; ++i) {
            size_t tab = line.find('\t', start);
            if (tab == std::string::npos) break;
            fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        if (fields.size() != 4) continue;
        LogEntry e;
        e.time = fields[0];
        e.kind = fields[1];
        e.level = std::atoi(fields[2].c_str());
        e.moduleName = Unescape(fields[3]);
        e.text = Unescape(line.substr(start));
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<ReportRecord> HostRecords::ReadReports(const std::string& path) {
    std::vector<ReportRecord> records;
    for (const std::string& line : Lines(path)) {
        ReportRecord r;
        if (ParseReportLine(line, r)) records.push_back(std::move(r));
    }
    return records;
}

bool HostRecords::ParseReportLine(const std::string& line, ReportRecord& out) {
    rapidjson::Document d;
    d.Parse(line.c_str(), line.size());
    if (d.HasParseError() || !d.IsObject()) return false;
    out = {Str(d, "type"), Int(d, "received"), Str(d, "record")};
    return true;
}

std::vector<PopupEvent> HostRecords::ReadPopups(const std::string& path) {
    std::vector<PopupEvent> events;
    for (const std::string& line : Lines(path)) {
        rapidjson::Document d;
        d.Parse(line.c_str(), line.size());
        if (d.HasParseError() || !d.IsObject()) continue;
        PopupEvent e;
        e.event = Str(d, "event");
        e.description = Str(d, "description");
        e.status = static_cast<int32_t>(Int(d, "status"));
        e.num = static_cast<uint32_t>(Int(d, "num"));
        e.actionType = static_cast<int32_t>(Int(d, "actionType"));
        e.windowId = static_cast<uint32_t>(Int(d, "windowId"));
        e.key = Str(d, "key");
        auto set = d.FindMember("set");
        e.set = set != d.MemberEnd() && set->value.IsBool() && set->value.GetBool();
        events.push_back(std::move(e));
    }
    return events;
}

std::vector<SettingsRead> HostRecords::ReadSettingsReads(const std::string& path) {
    std::vector<SettingsRead> reads;
    for (const std::string& line : Lines(path)) {
        rapidjson::Document d;
        d.Parse(line.c_str(), line.size());
        if (d.HasParseError() || !d.IsObject()) continue;
        reads.push_back({Str(d, "op"), Str(d, "section"), Str(d, "key"), static_cast<int32_t>(Int(d, "code"))});
    }
    return reads;
}

}  // namespace hixhost
