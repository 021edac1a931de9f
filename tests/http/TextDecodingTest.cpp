// Text functions: decoding tables (code-page cases assume the system code page 936, which
// both test launchers set), splitting, and wide path helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/StringTokenizer.h"
#include "http/StringUtil.h"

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
        {"caf%C3%A9", "caf\xC3\xA9"},                          // a two-byte sequence keeps the bytes
        {"%00abc", ""},                                        // ASCII qualifies; the conversion stops at NUL
        {"%E6%95", "\xE6\x95"},                                // cut-off sequence: not UTF-8
        {"%E6%95%B0%80", "\xE6\x95\xB0\x80"},                  // stray continuation byte
        {"%E6", "\xE6"},
        {"%C3%A9%00", std::string("\xC3\xA9\0", 3)},  // fails the test: NUL kept
        {"%F0%9F%98", "\xF0\x9F\x98"},                     // four-byte lead at the end of the text
        {"%FE%80%80%80%80%80%80", "?"},                    // no Unicode character; nothing read past the end
        {"plain+text", "plain text"},
    };
    for (const Row& r : rows) EXPECT_EQ(UrlDecodeToAnsi(r.in), r.out) << r.in;
    // Beyond U+FFFF, through the surrogate pair: the code page's default character, one
    // byte (Linux stand-in) or one per surrogate (Windows), never more than two.
    const std::string emoji = UrlDecodeToAnsi("%F0%9F%98%80x");
    EXPECT_TRUE(emoji == "?x" || emoji == "??x") << emoji;
}

TEST(TextDecoding, HtmlEntityDecode) {
    const Row rows[] = {
        {"a&b", "a&b"},       {"&lt;&gt;", "<>"},           {"&#39;", "&#39;"},        {"&amp", "&amp"},
        {"&amp;&quot;&apos;", "&\"'"}, {"&nbsp;&frasl;", " /"}, {"&yen;&reg;", "\xA5\xAE"},
        {"&#00065;", "A"},    {"&#00000;x", "x"},           {"&#x0041;", ""},          {"&#27700;", "\xCB\xAE"},
        {"2&times;3&divide;4", "2\xA1\xC1" "3\xA1\xC2" "4"}, {"&", "&"}, {"&#0006", "&#0006"},
    };
    for (const Row& r : rows) EXPECT_EQ(HtmlEntityDecode(r.in), r.out) << r.in;
}

TEST(TextDecoding, CleanFileNameAndTrim) {
    const Row clean[] = {{"\"/a b.txt\"", "/a b.txt"}, {"%26amp%3B", "&"}, {"\\x", "x"}, {"\"", ""}, {"", ""}};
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
    EXPECT_EQ(AnsiToWide("\xCA\xFD", -1), L"\u6570");
    EXPECT_EQ(WideToAnsi(L"\u6570\u636e", 2), "\xCA\xFD\xBE\xDD");
    EXPECT_EQ(WideToAnsi(L"", -1), "");
    EXPECT_EQ(AnsiToWide(nullptr, 3), L"");
    const std::string longText(300, 'a');
    EXPECT_EQ(AnsiToWide(longText.c_str(), -1), std::wstring(300, L'a'));
}

}  // namespace
