// File names through the built module as the host drives it: the log, the audit record and
// the pop-up show the name as the user sent it, and the white list reads its extension, on
// both builds (under wine with code page 936).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DecisionTest.h"

using decision::Bytes;
using decision::DecisionHost;
using decision::MultipartRequest;

namespace {

const std::string kSensitive = Bytes(3000, 41);
const std::string kReport = "\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.docx";  // "отчёт.docx"
const std::string kMessage = " is blocked by company policy.";

class NamesTest : public decision::DecisionTest {
protected:
    void SetUp() override { MakeHost(kSensitive, 50); }
};

}  // namespace

TEST_F(NamesTest, ShownAsSentInTheLogTheRecordAndThePopup) {
    struct Case {
        const char* what;
        std::string written;  // the name as the form writes it
        std::string name;     // UTF-8
    };
    const Case cases[] = {
        {"Cyrillic, raw UTF-8", kReport, kReport},
        {"Greek, percent-encoded", "%CE%BC%CE%B9%CF%83%CE%B8%CF%8C%CF%82.csv", "\xCE\xBC\xCE\xB9\xCF\x83\xCE\xB8\xCF\x8C\xCF\x82.csv"},
        {"accented Latin beyond code page 936", "\xC3\xB1o\xC3\xB1o-\xC3\xA7\xC3\xA0.csv", "\xC3\xB1o\xC3\xB1o-\xC3\xA7\xC3\xA0.csv"},
        {"four-byte sequence", "%F0%9F%93%84.csv", "\xF0\x9F\x93\x84.csv"},
    };
    host_->SetMessage(true, kMessage);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        EXPECT_EQ(host_->Deliver(MultipartRequest({{c.written, kSensitive}})), 2);
        EXPECT_EQ(Lines("filename:" + c.name + ", filesize:3000"), 1u);
        EXPECT_EQ(Lines("fileName:" + c.name + ", fileMd5_1K:"), 1u);
        EXPECT_EQ(Lines("filename:" + c.name + " upload forbidden"), 1u);
        const auto reports = host_->Host().Reports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].record.find("\"single_string\":\"" + c.name + "\""), std::string::npos) << reports[0].record;
        const auto popups = host_->Host().PopupDescriptions();
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_NE(popups[0].find(c.name + kMessage), std::string::npos) << popups[0];
    }
}

TEST_F(NamesTest, WhiteListReadsTheExtensionOfTheUtf8Name) {
    // "文档" as an extension of the list (settings are UTF-8) and of a name.
    host_->SetWhiteList(R"([{"url":"*.*.*.*","type":"文档,docx"}])");
    struct Case {
        std::string name;
        int32_t verdict;
    };
    const Case cases[] = {
        {"\xE6\x8A\xA5\xE5\x91\x8A.\xE6\x96\x87\xE6\xA1\xA3", 1},  // "报告.文档"
        {kReport, 1},
        {"\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.csv", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        EXPECT_EQ(host_->Deliver(MultipartRequest({{c.name, kSensitive}})), c.verdict);
        EXPECT_EQ(Lines("filename:" + c.name + " is in WhiteUrlList, upload allowed"), c.verdict == 1 ? 1u : 0u);
    }
}
