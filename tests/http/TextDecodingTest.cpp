// Text functions: decoding tables (code-page cases assume the system code page 936, which
// both test launchers set), UTF-8 checks and conversions, splitting, and wide path helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/RequestText.h"
#include "platform/Platform.h"
#include "util/StringTokenizer.h"
#include "util/StringUtil.h"

using hix::AnsiToWide;
using hix::CleanFileName;
using hix::CodePageToWide;
using hix::EqualsNoCase;
using hix::FindLastSeparator;
using hix::GetExtension;
using hix::HtmlEntityDecode;
using hix::IsValidUtf8;
using hix::JoinPath;
using hix::NormalizePath;
using hix::SplitString;
using hix::StringTokenizer;
using hix::ToLongPath;
using hix::TrimWhitespace;
using hix::UrlDecode;
using hix::UrlDecodeToAnsi;
using hix::Utf8FromAnsi;
using hix::Utf8FromWide;
using hix::ValidUtf8;
using hix::WideFromUtf8;
using hix::WideToAnsi;
using hix::WideToCodePage;
using hix::kPathStripQuotes;
using hix::kPathTrailingBackslash;

namespace {

struct Row {
    std::string in, out;
};

TEST(TextDecoding, UrlDecode) {
    const Row rows[] = {{"%41%4", "A%4"}, {"%zz", "%zz"}, {"%FF", "%FF"}, {"%ff", "%ff"}, {"a+b", "a b"},
                        {"%", "%"},       {"%4", "%4"},   {"", ""},       {"%4g%41", "%4gA"}, {std::string("%00x", 4), std::string("\0x", 2)}};
    for (const Row& r : rows) EXPECT_EQ(UrlDecode(r.in), r.out) << r.in;
}

TEST(TextDecoding, UrlDecodeToAnsi) {
    const Row rows[] = {
        {"%E6%95%B0%E6%8D%AE.txt", "\xCA\xFD\xBE\xDD.txt"},  // CJK: code page 936 bytes
        // Two-byte sequences are characters too: accented Latin, Cyrillic, Greek.
        {"caf%C3%A9", "caf\xA8\xA6"},
        {"%D0%BE%D1%82%D1%87%D1%91%D1%82", "\xA7\xE0\xA7\xE4\xA7\xE9\xA7\xD7\xA7\xE4"},
        {"%CE%B1%CE%A9", "\xA6\xC1\xA6\xB8"},
        {"\xD0\xB0", "\xA7\xD1"},                          // raw UTF-8, not percent-encoded
        {"%00abc", std::string("\0abc", 4)},               // a NUL is kept, it never ends the text
        {"%C3%A9%00x", std::string("\xA8\xA6\0x", 4)},
        {"%E6%95", "\xE6\x95"},                            // cut-off sequence: not UTF-8, bytes kept
        {"%E6%95%B0%80", "\xE6\x95\xB0\x80"},              // stray continuation byte
        {"%C3%A9%E6", "\xC3\xA9\xE6"},                     // one ill-formed byte keeps the whole text
        {"%C0%AF", "\xC0\xAF"},                            // overlong "/"
        {"%ED%A0%80", "\xED\xA0\x80"},                     // surrogate
        {"%F4%90%80%80", "\xF4\x90\x80\x80"},              // above U+10FFFF
        {"%FE%80%80%80%80%80%80", "\xFE\x80\x80\x80\x80\x80\x80"},
        {"\xCA\xFD\xBE\xDD", "\xCA\xFD\xBE\xDD"},          // code page text stays as it is
        {"plain+text", "plain text"},
        {"\xE2\x82\xAC", "\x80"},                          // the euro sign, 0x80 in code page 936
    };
    for (const Row& r : rows) EXPECT_EQ(UrlDecodeToAnsi(r.in), r.out) << r.in;
    // Beyond U+FFFF: the code page's default character (one byte on the Linux stand-in,
    // one per surrogate on Windows).
    const std::string emoji = UrlDecodeToAnsi("%F0%9F%98%80x");
    EXPECT_TRUE(emoji == "?x" || emoji == "??x") << emoji;
}

TEST(TextDecoding, HtmlEntityDecode) {
    const Row rows[] = {
        {"a&b", "a&b"},       {"&lt;&gt;", "<>"},           {"&#39;", "&#39;"},        {"&amp", "&amp"},
        {"&amp;&quot;&apos;", "&\"'"}, {"&nbsp;&frasl;", " /"}, {"&yen;&reg;", "\xC2\xA5\xC2\xAE"},
        {"&#00065;", "A"},    {"&#00000;x", "x"},           {"&#x0041;", ""},          {"&#27700;", "\xE6\xB0\xB4"},
        {"&#00233;", "\xC3\xA9"}, {"&#55357;", "\xEF\xBF\xBD"},  // a lone surrogate
        {"2&times;3&divide;4", "2\xC3\x97" "3\xC3\xB7" "4"}, {"&", "&"}, {"&#0006", "&#0006"},
        {"\xD0\xBE&amp;\xD0\xBE", "\xD0\xBE&\xD0\xBE"},
    };
    for (const Row& r : rows) EXPECT_EQ(HtmlEntityDecode(r.in), r.out) << r.in;
}

TEST(TextDecoding, Utf8Validity) {
    struct Case {
        std::string in;
        bool valid;
        std::string repaired;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"", true, ""},
        {std::string("a\0b", 3), true, std::string("a\0b", 3)},
        {"\xD0\xBE\xE6\x95\xB0\xF0\x9F\x98\x80", true, "\xD0\xBE\xE6\x95\xB0\xF0\x9F\x98\x80"},
        {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", true, "\xEF\xBF\xBF\xF4\x8F\xBF\xBF"},  // U+FFFF, U+10FFFF
        {"\x80x", false, fffd + "x"},
        {"\xC0\xAF", false, fffd + fffd},             // overlong: each byte is ill-formed
        {"\xC1\xBF", false, fffd + fffd},
        {"\xE0\x80\xAF", false, fffd + fffd + fffd},
        {"\xF0\x8F\xBF\xBF", false, fffd + fffd + fffd + fffd},
        {"\xED\xA0\x80", false, fffd + fffd + fffd},  // surrogate
        {"\xF4\x90\x80\x80", false, fffd + fffd + fffd + fffd},
        {"\xF5\x80", false, fffd + fffd},
        {"\xE6\x95", false, fffd},                    // maximal part: one U+FFFD
        {"\xE6\x95x", false, fffd + "x"},
        {"\xF0\x9F\x98", false, fffd},
        {"\xE6\x95\xB0\xE6", false, "\xE6\x95\xB0" + fffd},
        {"\xC3\"", false, fffd + "\""},               // the quote after a lead byte stays a quote
        {"\xFF\xFE", false, fffd + fffd},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.in), c.valid) << c.in;
        EXPECT_EQ(ValidUtf8(c.in), c.repaired) << c.in;
        EXPECT_TRUE(IsValidUtf8(ValidUtf8(c.in)));
    }
}

TEST(TextDecoding, Utf8WideRoundTrip) {
    const std::string text = std::string("a\0", 2) + "\xD0\xBE\xE6\x95\xB0\xF0\x9F\x98\x80";
    const std::wstring wide = WideFromUtf8(text);
    EXPECT_EQ(Utf8FromWide(wide), text);
    EXPECT_EQ(wide.substr(0, 4), std::wstring(L"a\0\u043E\u6570", 4));
    EXPECT_EQ(WideFromUtf8("x\xE6\x95"), L"x\uFFFD");
    EXPECT_EQ(WideFromUtf8(""), L"");
    std::wstring lone(1, static_cast<wchar_t>(0xD800));
    lone.push_back(L'x');
    EXPECT_EQ(Utf8FromWide(lone), "\xEF\xBF\xBDx");
}

TEST(TextDecoding, Utf8FromAnsi) {
    // Code page 936: every byte is read, those that form no character become U+FFFD; the
    // answer is always well-formed UTF-8 and ASCII bytes stay themselves.
    const std::string fffd = "\xEF\xBF\xBD";
    const Row rows[] = {
        {"", ""},
        {"plain", "plain"},
        {"\xB2\xE2\xCA\xD4.docx", "\xE6\xB5\x8B\xE8\xAF\x95.docx"},
        {"\xA7\xE0\xA7\xE4", "\xD0\xBE\xD1\x82"},
        {std::string("a\0\xB2\xE2", 4), std::string("a\0\xE6\xB5\x8B", 5)},
        {"\x80", "\xE2\x82\xAC"},
        {"x\x81", "x" + fffd},                 // a lead byte at the end
        {"\x81\"}", fffd + "\"}"},             // a lead byte before a quote: the quote stays
        {"\x81\\", "\xE4\xB9\x97"},            // 0x81 0x5C is one character of the code page
        {"a?\x81\"?", "a?" + fffd + "\"?"},    // question marks of the text are kept
    };
    for (const Row& r : rows) {
        const std::string out = Utf8FromAnsi(r.in);
        EXPECT_EQ(out, r.out) << r.in;
        EXPECT_TRUE(IsValidUtf8(out)) << r.in;
    }
    // Every lead byte before every ASCII byte: well-formed, and no ASCII byte that is not a
    // trail byte of the code page disappears.
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int next = 0x00; next < 0x40; ++next) {
            const std::string in = {static_cast<char>(lead), static_cast<char>(next)};
            const std::string out = Utf8FromAnsi(in);
            ASSERT_TRUE(IsValidUtf8(out)) << lead << " " << next;
            ASSERT_EQ(out.back(), static_cast<char>(next)) << lead << " " << next;
        }
    }
}

TEST(TextDecoding, CleanFileNameAndTrim) {
    const std::string fffd = "\xEF\xBF\xBD";
    const Row clean[] = {
        {"\"/a b.txt\"", "/a b.txt"},
        {"%26amp%3B", "&"},
        {"\\x", "x"},
        {"\"", ""},
        {"", ""},
        // UTF-8 names are kept as sent, raw or percent-encoded, whatever their sequences.
        {"\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.docx", "\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.docx"},
        {"%D0%BE%D1%82%D1%87%D1%91%D1%82.docx", "\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.docx"},
        {"\"%CE%B1%CE%A9.csv\"", "\xCE\xB1\xCE\xA9.csv"},
        {"caf%C3%A9+%C3%B1.txt", "caf\xC3\xA9 \xC3\xB1.txt"},
        {"%F0%9F%98%80.txt", "\xF0\x9F\x98\x80.txt"},
        // Anything else is code page text: read as 936, bytes it cannot read as U+FFFD.
        {"\xB2\xE2\xCA\xD4.docx", "\xE6\xB5\x8B\xE8\xAF\x95.docx"},
        {"%B2%E2%CA%D4.docx", "\xE6\xB5\x8B\xE8\xAF\x95.docx"},
        {"%C0%AF.txt", "\xE8\x9C\xA1.txt"},   // an overlong form is no UTF-8: 0xC0 0xAF in 936
        {"x%81", "x" + fffd},
        // References decode to UTF-8 after the code page has been read.
        {"&#27700;&yen;.txt", "\xE6\xB0\xB4\xC2\xA5.txt"},
        {"\xCA\xFD&#27700;", "\xE6\x95\xB0\xE6\xB0\xB4"},
        // Code page text that is also well-formed UTF-8 reads as UTF-8 (0xCB 0xAE: U+02EE).
        {"\xCB\xAE", "\xCB\xAE"},
        // A NUL never shortens a name.
        {"pay%00roll.csv", "pay" + fffd + "roll.csv"},
        {"%00", fffd},
        {"&#00000;a", "a"},
    };
    for (const Row& r : clean) {
        std::string name = r.in;
        CleanFileName(name);
        EXPECT_EQ(name, r.out) << r.in;
    }
    const Row trim[] = {{" \r\t\n", ""}, {" a b\t", "a b"}, {std::string("\0a\0", 3), "a"}, {"", ""}};
    for (const Row& r : trim) {
        std::string text = r.in;
        TrimWhitespace(text);
        EXPECT_EQ(text, r.out);
    }
}

TEST(TextDecoding, SplitTokensAndCase) {
    auto split = [](const std::string& text) {
        std::vector<std::string> out;
        SplitString(text, '&', out);
        return out;
    };
    EXPECT_EQ(split("a&&b"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(split("a&b&"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(split("&"), (std::vector<std::string>{""}));
    EXPECT_TRUE(split("").empty());

    StringTokenizer tokens("multipart/form-data; boundary=x;");
    EXPECT_EQ(tokens.NextToken(";"), "multipart/form-data");
    EXPECT_EQ(tokens.NextToken(";"), " boundary=x");
    EXPECT_EQ(tokens.NextToken(";"), "");
    EXPECT_TRUE(tokens.AtEnd());

    EXPECT_TRUE(EqualsNoCase("Content-Type", "content-TYPE"));
    EXPECT_FALSE(EqualsNoCase("Host", "Hos"));
    EXPECT_FALSE(EqualsNoCase("[", "{"));
}

TEST(TextDecoding, WidePaths) {
    EXPECT_EQ(JoinPath(L"C:\\base/", L"\\\\rel\\x"), L"\\\\rel\\x");
    EXPECT_EQ(JoinPath(L"C:\\base/", L"\\rel\\x"), L"C:\\base\\rel\\x");
    EXPECT_EQ(JoinPath(L"", L"rel"), L"rel");
    EXPECT_EQ(JoinPath(L"\"C:\\b\"", L"D:/x"), L"D:/x");
    EXPECT_EQ(JoinPath(L"b", L"'q'"), L"b\\q");
    EXPECT_EQ(GetExtension(L"dir.old\\file"), L"");
    EXPECT_EQ(GetExtension(L"archive.tar.gz"), L".gz");
    EXPECT_EQ(GetExtension(L".profile"), L".profile");
    EXPECT_EQ(FindLastSeparator(L"a/b\\c"), 3);
    EXPECT_EQ(FindLastSeparator(L"abc"), -1);
    std::wstring out;
    EXPECT_FALSE(ToLongPath(L"C:", out));
    EXPECT_TRUE(ToLongPath(L"C:\\x", out));
    EXPECT_EQ(out, L"\\\\?\\C:\\x");
    std::wstring p = L"\"'x/'\"";
    NormalizePath(p, kPathStripQuotes | kPathTrailingBackslash);
    EXPECT_EQ(p, L"x\\");
}

// One row: code page, bytes, the bytes' length argument, wide text, its length argument, and
// whether the wide text converts back to exactly the bytes.
struct CodePageRow {
    const char* name;
    uint32_t codePage;
    std::string bytes;
    int bytesLength;
    std::wstring wide;
    int wideLength;
    bool roundTrip;
};

TEST(TextDecoding, CodePageConversions) {
    using hix::platform::kCodePage936;
    using hix::platform::kCodePageAnsi;
    using hix::platform::kCodePageUtf8;
    std::string cjk936, cjkUtf8;
    std::wstring cjkWide;
    for (int i = 0; i < 119; ++i) {  // just short enough for the stack, too long in UTF-8
        cjk936 += "\xCA\xFD";
        cjkUtf8 += "\xE6\x95\xB0";
        cjkWide += L'\u6570';
    }
    const std::string longAscii(300, 'a');
    const CodePageRow rows[] = {
        {"ansi", kCodePageAnsi, "\xCA\xFD\xBE\xDD", -1, L"\u6570\u636e", 2, true},
        {"936", kCodePage936, "\xCA\xFD", 2, L"\u6570", -1, true},
        {"utf8", kCodePageUtf8, "caf\xC3\xA9", -1, L"caf\u00e9", -1, true},
        {"utf8 past the stack buffer", kCodePageUtf8, cjkUtf8, -1, cjkWide, -1, true},
        {"936 at the stack buffer's end", kCodePage936, cjk936, -1, cjkWide, -1, true},
        {"long, on the heap", kCodePageAnsi, longAscii, -1, std::wstring(300, L'a'), -1, true},
        {"ends at the first NUL", kCodePage936, std::string("a\0b", 3), 3, L"a", -1, false},
        {"length shorter than the text", kCodePage936, "abc", 2, L"ab", -1, false},
        {"empty", kCodePage936, "", -1, L"", -1, true},
        {"zero length", kCodePageUtf8, "abc", 0, L"", -1, false},
    };
    for (const CodePageRow& r : rows) {
        EXPECT_EQ(CodePageToWide(r.codePage, r.bytes.c_str(), r.bytesLength), r.wide) << r.name;
        if (r.roundTrip) {
            EXPECT_EQ(WideToCodePage(r.codePage, r.wide.c_str(), r.wideLength), r.bytes) << r.name;
        }
    }
    EXPECT_EQ(AnsiToWide("\xCA\xFD", -1), L"\u6570");
    EXPECT_EQ(WideToAnsi(L"\u6570\u636e", 2), "\xCA\xFD\xBE\xDD");
    EXPECT_EQ(WideToAnsi(std::wstring(L"a\0b", 3).c_str(), 3), "a");
    EXPECT_EQ(WideToAnsi(L"abc", 0), "");
    EXPECT_EQ(AnsiToWide(nullptr, 3), L"");
    EXPECT_EQ(WideToAnsi(nullptr, -1), "");
    // A code page the system does not know gives empty text both ways.
    EXPECT_EQ(CodePageToWide(12345, "abc", -1), L"");
    EXPECT_EQ(WideToCodePage(12345, L"abc", -1), "");
    // A first try on the stack that is too small leaves the thread's last error alone.
    hix::platform::SetLastErrorCode(1234);
    EXPECT_EQ(WideToCodePage(kCodePageUtf8, cjkWide.c_str(), -1), cjkUtf8);
    EXPECT_EQ(hix::platform::GetLastErrorCode(), 1234u);
}

}  // namespace
