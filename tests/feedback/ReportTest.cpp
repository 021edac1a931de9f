// The audit record against the stand-alone host's report channel and log service.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "FeedbackHost.h"
#include "feedback/CWebUploadReport.h"

namespace {

using feedbacktest::Host;
using feedbacktest::Record;
using feedbacktest::ReportTime;

struct RecordCase {
    const char* name;
    const char* uploadUrl;  // code page 936
    const char* fileName;   // code page 936
    bool allowed;
    const char* url;   // as the record carries it (UTF-8, escaped)
    const char* file;  // as the record carries it (UTF-8, escaped)
};

class ReportRecordTest : public ::testing::TestWithParam<RecordCase> {
protected:
    void SetUp() override { feedbacktest::Reconfigure(nullptr); }
};

TEST_P(ReportRecordTest, OneCompactRecordAndASuccessLine) {
    const RecordCase& c = GetParam();
    CWebUploadReport report;
    report.uploadUrl = c.uploadUrl;
    report.fileName = c.fileName;
    report.allowed = c.allowed;
    const long long before = static_cast<long long>(std::time(nullptr));
    report.Report();
    const long long after = static_cast<long long>(std::time(nullptr));

    const auto reports = Host().Reports();
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ("web_upload_log", reports[0].type);
    const long long t = ReportTime(reports[0].record);
    EXPECT_LE(before, t);
    EXPECT_GE(after, t);
    const std::string expected = Record(t, c.file, c.url, c.allowed ? 1 : 0);
    EXPECT_EQ(expected, reports[0].record);

    const auto lines = feedbacktest::LogLinesWith("CWebUploadReport::Report: ");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(0u, lines[0].find("line:"));
    EXPECT_NE(std::string::npos,
              lines[0].find("CWebUploadReport::Report: reportlog is:success, detail:" + expected + " LastError="))
        << lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Records, ReportRecordTest,
    ::testing::Values(
        RecordCase{"Allowed", "upload.example.com/files/add?x=1", "plan.docx", true,
                   "upload.example.com/files/add?x=1", "plan.docx"},
        RecordCase{"Forbidden", "upload.example.com/files/add", "plan.docx", false, "upload.example.com/files/add",
                   "plan.docx"},
        RecordCase{"NoFile", "upload.example.com/", "", true, "upload.example.com/", ""},
        RecordCase{"QuoteAndBackslash", "h/p", "a\"b\\c.txt", false, "h/p", "a\\\"b\\\\c.txt"},
        RecordCase{"ControlBytes", "h/p", "a\tb\x01.txt", false, "h/p", "a\\tb\\u0001.txt"},
        // "测试.docx" and a URL path "/上传" in code page 936 arrive as UTF-8.
        RecordCase{"ChineseName", "h/\xC9\xCF\xB4\xAB", "\xB2\xE2\xCA\xD4.docx", false,
                   "h/\xE4\xB8\x8A\xE4\xBC\xA0", "\xE6\xB5\x8B\xE8\xAF\x95.docx"}),
    [](const ::testing::TestParamInfo<RecordCase>& p) { return std::string(p.param.name); });

TEST(ReportAnswerTest, RefusedRecordIsLoggedAsFail) {
    feedbacktest::Reconfigure([](hixhost::HostConfig& c) { c.SetReportAnswer(7, "busy"); });
    CWebUploadReport report;
    report.uploadUrl = "h/p";
    report.fileName = "a.txt";
    report.Report();

    const auto reports = Host().Reports();
    ASSERT_EQ(1u, reports.size());
    const auto lines = feedbacktest::LogLinesWith("CWebUploadReport::Report: ");
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("reportlog is:fail, detail:" + reports[0].record + " LastError="))
        << lines[0];
}

}  // namespace
