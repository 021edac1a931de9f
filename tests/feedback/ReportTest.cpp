// The audit record against the stand-alone host's report channel and log service.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "FeedbackHost.h"
#include "feedback/CWebUploadReport.h"
#include "json/CHixJSONRead.h"
#include "util/StringUtil.h"

using hix::CWebUploadReport;
using hix::IsValidUtf8;
using hix::Utf8FromAnsi;
using hix::ValidUtf8;

namespace {

using feedbacktest::Host;
using feedbacktest::Record;
using feedbacktest::ReportTime;

struct RecordCase {
    const char* name;
    const char* uploadUrl;  // system code page (936)
    const char* fileName;   // UTF-8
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
        // The name "测试.docx" as it is (UTF-8); a URL path "/上传" in code page 936 as UTF-8.
        RecordCase{"ChineseName", "h/\xC9\xCF\xB4\xAB", "\xE6\xB5\x8B\xE8\xAF\x95.docx", false,
                   "h/\xE4\xB8\x8A\xE4\xBC\xA0", "\xE6\xB5\x8B\xE8\xAF\x95.docx"},
        // "отчёт.docx" (two-byte sequences) as it is.
        RecordCase{"CyrillicName", "h/p", "\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.docx", false, "h/p",
                   "\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.docx"},
        // A code page lead byte cannot swallow the backslash of the escape after it.
        RecordCase{"LeadByteBeforeQuote", "h/x\x81\"}]}", "x\x81\"}]}", true, "h/x\xEF\xBF\xBD\\\"}]}",
                   "x\xEF\xBF\xBD\\\"}]}"}),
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

// Every record of the cases below is parsed back by the module's reader here, and written
// to kRecordsFile (hex of the expected name, hex of the expected URL, the record, a line
// each) for check-records.py to parse with an independent reader.
const char* const kRecordsFile = "feedback_report_records.txt";

struct ForgeryCase {
    std::string fileName;   // as the record is given it
    std::string uploadUrl;  // system code page bytes
};

std::vector<ForgeryCase> ForgeryCases() {
    // Every character the writer escapes: the quotation mark, the backslash, every control byte.
    std::string escaped = "\"\\";
    for (int c = 0; c < 0x20; ++c) escaped.push_back(static_cast<char>(c));
    std::vector<ForgeryCase> cases;
    // Each lead byte of code page 936 before each of them, in the name and in the URL, and
    // the lead byte at the very end.
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        std::string text = "x";
        for (char c : escaped) {
            text.push_back(static_cast<char>(lead));
            text.push_back(c);
        }
        text.push_back(static_cast<char>(lead));
        cases.push_back({text, "h/" + text});
    }
    // The pattern in full, bytes that are no character anywhere, ill-formed UTF-8 in
    // the name, NUL alone and inside.
    cases.push_back({"x\x81\"}]}", "h/x\x81\"}]},\"result\":1}"});
    cases.push_back({"\x80\xFF\xFE\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\xE6\x95", "h/\xFF\x80\xFF"});
    cases.push_back({std::string("\0", 1), std::string("\0", 1)});
    cases.push_back({std::string("a\0\x81\0\"", 5), std::string("h/\0\x81\0\\", 6)});
    cases.push_back({"\xA1\\\xA1\"\xA1\\u0022", "\\\\\x81\\\x81"});
    return cases;
}

std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        out.push_back(kDigits[(static_cast<unsigned char>(c) >> 4) & 15]);
        out.push_back(kDigits[static_cast<unsigned char>(c) & 15]);
    }
    return out;
}

// The string member of a field object, checking its three members and their order.
bool FieldText(const HixJsonValue& field, const char* name, std::string& text) {
    if (!field.IsObject() || field.MemberCount() != 3) return false;
    auto m = field.MemberBegin();
    if (std::string(m->name.GetString()) != "name" || !m->value.IsString() || std::string(m->value.GetString()) != name)
        return false;
    ++m;
    if (std::string(m->name.GetString()) != "value_type" || !m->value.IsInt() || m->value.GetInt() != 0) return false;
    ++m;
    if (std::string(m->name.GetString()) != "single_string" || !m->value.IsString()) return false;
    text.assign(m->value.GetString(), m->value.GetStringLength());
    return true;
}

TEST(ReportForgeryTest, EveryRecordIsOneObjectWithItsFourFields) {
    feedbacktest::Reconfigure(nullptr);
    const std::vector<ForgeryCase> cases = ForgeryCases();
    FILE* out = std::fopen(kRecordsFile, "wb");
    ASSERT_NE(out, nullptr);
    for (const ForgeryCase& c : cases) {
        Host().ClearRecords();
        CWebUploadReport report;
        report.fileName = c.fileName;
        report.uploadUrl = c.uploadUrl;
        report.allowed = false;
        report.Report();
        const auto reports = Host().Reports();
        EXPECT_EQ(1u, reports.size()) << Hex(c.fileName);
        if (reports.size() != 1u) continue;
        std::string record = reports[0].record;
        SCOPED_TRACE(record);
        // What the record must say: the name as well-formed UTF-8, the URL read as code page
        // 936, both with every byte accounted for.
        const std::string file = ValidUtf8(c.fileName), url = Utf8FromAnsi(c.uploadUrl);
        std::fprintf(out, "%s\t%s\t%s\n", Hex(file).c_str(), Hex(url).c_str(), record.c_str());
        EXPECT_TRUE(IsValidUtf8(record));

        std::string text = record;
        CHixJSONRead reader(text);
        EXPECT_TRUE(reader.IsPrepared());
        EXPECT_TRUE(reader.HasMember("fields"));
        const HixJsonValue& fields = reader.GetArray("fields");
        EXPECT_TRUE(fields.IsArray() && fields.Size() == 4u);
        if (!fields.IsArray() || fields.Size() != 4u) continue;
        std::string name, link;
        EXPECT_TRUE(fields[0].IsObject() && fields[0].HasMember("single_int64"));
        EXPECT_TRUE(FieldText(fields[1], "file_name", name));
        EXPECT_TRUE(FieldText(fields[2], "upload_url", link));
        EXPECT_TRUE(fields[3].IsObject() && fields[3].HasMember("single_integer") && fields[3]["single_integer"].IsInt() &&
                    fields[3]["single_integer"].GetInt() == 0);
        EXPECT_EQ(name, file);
        EXPECT_EQ(link, url);
        EXPECT_EQ(record.back(), '}');
    }
    EXPECT_EQ(std::fclose(out), 0);
}

}  // namespace
