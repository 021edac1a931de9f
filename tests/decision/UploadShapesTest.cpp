// Every upload shape of tests/decision/shapes/ (NAME.http with NAME.expect) delivered to the
// built module as the network filter delivers a captured request: the verdict, the file name
// the audit record carries and the anomaly logged must be those the shape expects. Prints one
// table row per shape: its name, the answer of the first version of the module, the answer
// now and the file name the audit record carries.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include "DecisionHost.h"

using decision::DecisionHost;

namespace {

const std::string kShapesFolder = HIX_SHAPES_DIR;
const std::string kSensitiveFile = HIX_SENSITIVE_FILE;
const char* const kRemoteAddress = "198.51.100.20";
constexpr uint32_t kRemotePort = 80;

bool ReadFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The shapes of the folder itself (sub-folders are not read), in name order.
std::vector<std::string> ShapeNames() {
    std::vector<std::string> names;
    DIR* folder = opendir(kShapesFolder.c_str());
    if (!folder) return names;
    const std::string suffix = ".http";
    while (dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        if (!IsRegularFile(kShapesFolder + "/" + name)) continue;
        names.push_back(name.substr(0, name.size() - suffix.size()));
    }
    closedir(folder);
    std::sort(names.begin(), names.end());
    return names;
}

// key=value a line; a line end may be CR LF; lines without '=' are ignored.
std::map<std::string, std::string> ReadExpect(const std::string& text) {
    std::map<std::string, std::string> keys;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        if (eq != std::string::npos && !line.empty() && line[0] != '#') keys[line.substr(0, eq)] = line.substr(eq + 1);
        start = end + 1;
    }
    return keys;
}

const char* VerdictName(int32_t verdict) {
    switch (verdict) {
        case 0: return "not-handled";
        case 1: return "allowed";
        case 2: return "forbidden";
        default: return "?";
    }
}

// The file_name field of an audit record; false when the record is not the module's JSON.
bool RecordFileName(const std::string& record, std::string& name) {
    rapidjson::Document doc;
    doc.Parse(record.c_str(), record.size());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("fields") || !doc["fields"].IsArray()) return false;
    for (const rapidjson::Value& field : doc["fields"].GetArray()) {
        if (!field.IsObject() || !field.HasMember("name") || !field["name"].IsString()) continue;
        if (std::string(field["name"].GetString()) != "file_name") continue;
        if (!field.HasMember("single_string") || !field["single_string"].IsString()) return false;
        name.assign(field["single_string"].GetString(), field["single_string"].GetStringLength());
        return true;
    }
    return false;
}

struct Row {
    std::string shape, before, now, file, note;
    bool ok = true;
};

}  // namespace

TEST(UploadShapes, EveryShapeIsDecidedAsExpected) {
    std::string sensitive;
    ASSERT_TRUE(ReadFile(kSensitiveFile, sensitive)) << kSensitiveFile;
    const std::vector<std::string> shapes = ShapeNames();
    ASSERT_FALSE(shapes.empty()) << "no shapes in " << kShapesFolder;

    DecisionHost host("upload-shapes");
    host.InstallEngine();
    host.Register(sensitive, 0, "payroll-2026.csv");
    host.SetPolicy(true, 50);
    host.SetMessage(true, "is blocked by company policy.");

    std::vector<Row> rows;
    for (const std::string& shape : shapes) {
        SCOPED_TRACE(shape);
        Row row;
        row.shape = shape;
        std::string request, expectText;
        ASSERT_TRUE(ReadFile(kShapesFolder + "/" + shape + ".http", request));
        ASSERT_TRUE(ReadFile(kShapesFolder + "/" + shape + ".expect", expectText)) << shape << ".expect is missing";
        const std::map<std::string, std::string> expect = ReadExpect(expectText);
        auto value = [&expect](const char* key) {
            auto it = expect.find(key);
            return it == expect.end() ? std::string() : it->second;
        };
        row.before = value("before");
        row.note = value("note");
        const std::string verdict = value("verdict");
        EXPECT_TRUE(verdict == "forbidden" || verdict == "allowed" || verdict == "not-handled")
            << "verdict= must be forbidden, allowed or not-handled: '" << verdict << "'";

        // A module object of its own for every shape, so that no shape sees another's state.
        host.StartModule();
        host.ClearRecords();
        const int32_t answer = host.Deliver(request, kRemoteAddress, kRemotePort);
        row.now = VerdictName(answer);
        if (row.now != verdict) {
            row.ok = false;
            ADD_FAILURE() << "verdict " << row.now << ", expected " << verdict;
        }

        std::vector<std::string> named;
        for (const hixhost::ReportRecord& report : host.Host().Reports()) {
            std::string name;
            EXPECT_TRUE(RecordFileName(report.record, name)) << "not a record: " << report.record;
            named.push_back(name);
        }
        row.file = named.empty() ? "-" : named.front();
        if (expect.count("file")) {
            const std::string file = value("file");
            if (std::find(named.begin(), named.end(), file) != named.end()) row.file = file;
            if (std::find(named.begin(), named.end(), file) == named.end()) {
                row.ok = false;
                std::string list;
                for (const std::string& n : named) list += " '" + n + "'";
                ADD_FAILURE() << "no audit record names '" << file << "'; records name:" << list;
            }
        }
        if (expect.count("anomaly")) {
            const std::string anomaly = value("anomaly");
            if (anomaly.empty() || host.LogLinesWith(anomaly).empty()) {
                row.ok = false;
                ADD_FAILURE() << "no log line names the anomaly '" << anomaly << "'";
            }
        }
        rows.push_back(row);
    }
    host.ReleaseModule();

    // Widths in bytes: a UTF-8 name may print narrower than its column.
    size_t width = 5, fileWidth = 4;
    for (const Row& r : rows) {
        width = std::max(width, r.shape.size());
        fileWidth = std::max(fileWidth, std::min<size_t>(r.file.size(), 40));
    }
    std::printf("\n%-*s  %-11s  %-11s  %-*s  %s\n", static_cast<int>(width), "SHAPE", "BEFORE", "NOW",
                static_cast<int>(fileWidth), "FILE", "NOTE");
    for (const Row& r : rows)
        std::printf("%-*s  %-11s  %-11s  %-*s  %s%s\n", static_cast<int>(width), r.shape.c_str(), r.before.c_str(),
                    r.now.c_str(), static_cast<int>(fileWidth), r.file.c_str(), r.ok ? "" : "[FAILS] ", r.note.c_str());
    std::fflush(stdout);
}
