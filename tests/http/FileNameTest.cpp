// The name a part's Content-Disposition gives, as the upload parser takes it: the file name
// parameter chosen and decoded, then cleaned, in UTF-8 (code-page cases assume the system
// code page 936, which both test launchers set).
#include <gtest/gtest.h>

#include <string>

#include "http/ContentDisposition.h"
#include "http/RequestText.h"
#include "util/StringUtil.h"

using hix::CleanFileName;
using hix::DispositionFileName;
using hix::kMaxNameBytes;
using hix::kMaxNameSections;

namespace {

std::string NameOf(const std::string& disposition) {
    std::string name = DispositionFileName(disposition);
    CleanFileName(name);
    return name;
}

const std::string kReport = "\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.docx";  // "отчёт.docx"
const std::string kReportPercent = "%D0%BE%D1%82%D1%87%D1%91%D1%82.docx";
const std::string kFffd = "\xEF\xBF\xBD";

struct Case {
    const char* what;
    std::string disposition;
    std::string name;
};

TEST(FileName, ParametersChosenAndDecoded) {
    const Case cases[] = {
        {"raw UTF-8", "form-data; name=\"f\"; filename=\"" + kReport + "\"", kReport},
        {"percent-encoded UTF-8", "form-data; name=\"f\"; filename=\"" + kReportPercent + "\"", kReport},
        {"extended value", "form-data; name=\"f\"; filename*=UTF-8''" + kReportPercent, kReport},
        {"extended value with a language", "form-data; filename*=utf-8'ru'" + kReportPercent, kReport},
        {"parameter names in any case", "form-data; FILENAME*=UTF-8''X.TXT", "X.TXT"},
        // The extended value wins over filename, wherever it stands.
        {"filename then filename*", "form-data; filename=\"fallback.txt\"; filename*=UTF-8''" + kReportPercent, kReport},
        {"filename* then filename", "form-data; filename*=UTF-8''" + kReportPercent + "; filename=\"fallback.txt\"", kReport},
        {"extended value without charset", "form-data; filename*=broken.txt; filename=\"fallback.txt\"", "fallback.txt"},
        {"empty extended value", "form-data; filename*=UTF-8''; filename=\"fallback.txt\"", "fallback.txt"},
        {"the first of two filenames", "form-data; filename=\"first.txt\"; filename=\"second.txt\"", "first.txt"},
        {"the first of two extended values", "form-data; filename*=UTF-8''one.txt; filename*=UTF-8''two.txt", "one.txt"},
        // Extended values are decoded once: no second percent or reference decoding.
        {"decoded once", "form-data; filename*=UTF-8''a%2541%2B%26amp%3B.txt", "a%41+&amp;.txt"},
        {"leading slash of a decoded name", "form-data; filename*=UTF-8''%2Fx.txt", "/x.txt"},
        {"ISO-8859-1", "form-data; filename*=ISO-8859-1''caf%E9.txt", "caf\xC3\xA9.txt"},
        {"ill-formed UTF-8", "form-data; filename*=UTF-8''a%E6%95.txt", "a" + kFffd + ".txt"},
        {"another charset keeps its bytes", "form-data; filename*=GBK''%CA%FD%BE%DD.txt", "\xE6\x95\xB0\xE6\x8D\xAE.txt"},
        {"NUL in an extended value", "form-data; filename*=UTF-8''pay%00roll.csv", "pay" + kFffd + "roll.csv"},
        {"NUL in a plain value", "form-data; filename=\"pay%00roll.csv\"", "pay" + kFffd + "roll.csv"},
        {"code page name", "form-data; filename=\"\xB2\xE2\xCA\xD4.docx\"", "\xE6\xB5\x8B\xE8\xAF\x95.docx"},
        {"no file name", "form-data; name=\"f\"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(NameOf(c.disposition), c.name) << c.what;
}

TEST(FileName, ContinuedNamesJoined) {
    const Case cases[] = {
        {"plain sections", "form-data; name=\"f\"; filename*0=\"payroll-\"; filename*1=\"2026.csv\"", "payroll-2026.csv"},
        {"sections out of order", "form-data; filename*1=\"2026.csv\"; filename*0=\"payroll-\"", "payroll-2026.csv"},
        {"plain sections are percent-decoded like filename", "form-data; filename*0=\"a%20\"; filename*1=b", "a b"},
        {"encoded sections with a plain one",
         "form-data; filename*0*=UTF-8''%D0%BE%D1%82; filename*1*=%D1%87%D1%91%D1%82; filename*2=\".docx\"", kReport},
        {"a plain section beside encoded ones is literal", "form-data; filename*0*=UTF-8''a; filename*1=\"%41\"", "a%41"},
        {"ISO-8859-1 sections", "form-data; filename*0*=ISO-8859-1''caf; filename*1*=%E9.txt", "caf\xC3\xA9.txt"},
        {"first section without charset", "form-data; filename*0*=%D0%BE; filename*1=.txt", "\xD0\xBE.txt"},
        {"a gap ends the name", "form-data; filename*0=\"a\"; filename*2=\"c\"", "a"},
        {"no section 0", "form-data; filename*1=\"b\"; filename=\"plain.txt\"", "plain.txt"},
        {"leading zeros are no section number", "form-data; filename*0=\"a\"; filename*01=\"b\"", "a"},
        {"the first of two section 0", "form-data; filename*0=\"a\"; filename*0=\"b\"", "a"},
        {"filename* wins over sections", "form-data; filename*0=\"a\"; filename*=UTF-8''b.txt", "b.txt"},
        {"sections win over filename", "form-data; filename=\"plain.txt\"; filename*0=\"x\"; filename*1=\".csv\"", "x.csv"},
    };
    for (const Case& c : cases) EXPECT_EQ(NameOf(c.disposition), c.name) << c.what;
}

TEST(FileName, ContinuedNamesBounded) {
    std::string many = "form-data";
    for (int i = 0; i < 200; ++i) many += "; filename*" + std::to_string(i) + "=x";
    EXPECT_EQ(NameOf(many), std::string(kMaxNameSections, 'x'));

    const std::string long1(3000, 'a'), long2(3000, 'b');
    const std::string name = NameOf("form-data; filename*0=" + long1 + "; filename*1*=" + long2);
    EXPECT_TRUE(name == long1 + std::string(kMaxNameBytes - long1.size(), 'b')) << name.size();

    std::string extended = "form-data; filename*=UTF-8''";
    for (int i = 0; i < 5000; ++i) extended += "%41";
    const std::string cut = NameOf(extended);
    EXPECT_EQ(cut.size(), kMaxNameBytes);
    EXPECT_EQ(cut.find_first_not_of('A'), std::string::npos);
}

}  // namespace
