// Without the host's text-conversion service (RofBase.dll's utility service off from the
// start of the process): the module converts texts itself, so that the white list still
// names its hosts and every audit record is whole; the missing service is logged once.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <string>

#include "DecisionHost.h"

using decision::Bytes;
using decision::DecisionHost;
using decision::MultipartRequest;

namespace {

const std::string kSensitive = Bytes(2000, 7);

// Level-35 lines naming the missing service, and whether any other line names it.
size_t MissingServiceLines(DecisionHost& host) {
    size_t n = 0;
    for (const hixhost::LogEntry& e : host.Host().LogEntries())
        if (e.kind == "LINE" && e.text.find("utility service of RofBase.dll missing") != std::string::npos) {
            EXPECT_EQ(e.level, 35);
            ++n;
        }
    return n;
}

std::string WithoutHostHeader(std::string request) {
    const size_t at = request.find("Host: ");
    request.erase(at, request.find("\r\n", at) + 2 - at);
    return request;
}

}  // namespace

TEST(MissingConversion, ModuleConvertsItselfAndSaysSoOnce) {
    DecisionHost host("missing-conversion",
                      [](hixhost::HostConfig& config) { config.SetInterfacePresent("RofBase.dll:UtilityService", false); });
    host.InstallEngine();
    host.Register(kSensitive, 0, "sensitive.bin");
    host.SetPolicy(true);
    const std::string upload = MultipartRequest({{"payroll-2026.csv", kSensitive}}, "files.example.com");

    struct Case {
        const char* what;
        std::string whiteList;
        std::string request;
        int32_t verdict;
    } cases[] = {
        {"no white list: inspected and forbidden", "[]", upload, 2},
        {"a named host is still white-listed", R"([{"url":"files.example.com","type":""}])", upload, 1},
        {"another host is not", R"([{"url":"intranet.example.com","type":""}])", upload, 2},
        {"entries without a readable url match no request without Host",
         R"([{"url":""},{"type":"csv"},{"url":7,"type":""},{"url":":80/upload"}])", WithoutHostHeader(upload), 2},
    };
    size_t missingLines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.SetWhiteList(c.whiteList);
        host.StartModule();
        missingLines += MissingServiceLines(host);
        host.ClearRecords();
        EXPECT_EQ(host.Deliver(c.request, "198.51.100.20", 80), c.verdict);
        const std::vector<hixhost::ReportRecord> reports = host.Host().Reports();
        ASSERT_EQ(reports.size(), 1u);
        rapidjson::Document record;
        record.Parse(reports[0].record.c_str());
        ASSERT_FALSE(record.HasParseError()) << "'" << reports[0].record << "'";
        ASSERT_TRUE(record.IsObject() && record.HasMember("fields") && record["fields"].IsArray());
        std::string fileName;
        for (const rapidjson::Value& field : record["fields"].GetArray())
            if (field.HasMember("name") && std::string(field["name"].GetString()) == "file_name")
                fileName = field["single_string"].GetString();
        EXPECT_EQ(fileName, "payroll-2026.csv");
        EXPECT_EQ(host.LogLinesWith("reportlog is:success, detail:{").size(), 1u);
        missingLines += MissingServiceLines(host);
    }
    // Once for the process, however many conversions went without the service.
    EXPECT_EQ(missingLines, 1u);
}
