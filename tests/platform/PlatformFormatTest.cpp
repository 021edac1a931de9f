// The Windows wide printf dialect: both builds must produce the same text.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <string>

#include "platform/Platform.h"

namespace {

std::wstring Format(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    wchar_t buffer[512];
    int n = hix::platform::FormatWide(buffer, 512, format, args);
    va_end(args);
    if (n < 0) return L"<error>";
    return std::wstring(buffer);
}

int Count(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    int n = hix::platform::CountWide(format, args);
    va_end(args);
    return n;
}

int FormatInto(wchar_t* buffer, size_t capacity, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    int n = hix::platform::FormatWide(buffer, capacity, format, args);
    va_end(args);
    return n;
}

TEST(FormatWide, WindowsDialect) {
    const int64_t big = 4294967346LL;  // beyond 32 bits: a 32-bit read would print 50
    EXPECT_EQ(Format(L"%s|%ls", L"wide", L"also"), L"wide|also");
    EXPECT_EQ(Format(L"%hs|%S", "narrow", "upper"), L"narrow|upper");
    EXPECT_EQ(Format(L"%I64d %I64u", big, static_cast<uint64_t>(big)), L"4294967346 4294967346");
    EXPECT_EQ(Format(L"%I64d", static_cast<int64_t>(-9000000000LL)), L"-9000000000");
    EXPECT_EQ(Format(L"%I64x", static_cast<uint64_t>(0x1234567890ABULL)), L"1234567890ab");
    EXPECT_EQ(Format(L"%I32d %u %d", -5, 4294967295u, -1), L"-5 4294967295 -1");
    EXPECT_EQ(Format(L"%c%hc%C", L'\x4E2D', 'a', 'b'), L"\x4E2D" L"ab");
    EXPECT_EQ(Format(L"[%5s][%-5s][%.2s]", L"ab", L"ab", L"abcdef"), L"[   ab][ab   ][ab]");
    EXPECT_EQ(Format(L"[%*d][%-*d][%.*s]", 4, 7, 3, 7, 1, L"xyz"), L"[   7][7  ][x]");
    EXPECT_EQ(Format(L"[%05d][%+d][%#x][%X]", 42, 3, 255, 0xABCu), L"[00042][+3][0xff][ABC]");
    EXPECT_EQ(Format(L"%d%%", 50), L"50%");
    EXPECT_EQ(Format(L"[%3c][%#o][%.3d][%hd][%5.1f]", L'x', 8, 7, 70000, 3.14159), L"[  x][010][007][4464][  3.1]");
    EXPECT_EQ(Format(L"%y|%lu", 5ul), L"y|5");  // no conversion: the letter itself
    EXPECT_EQ(Format(L"line:%d %s: %s LastError=%d errno=%d", 28, L"C::M", L"x", 0, 0),
              L"line:28 C::M: x LastError=0 errno=0");
}

TEST(FormatWide, NullTextAndUnknownDirectives) {
    EXPECT_EQ(Format(L"%s", static_cast<const wchar_t*>(nullptr)), L"(null)");
    EXPECT_EQ(Format(L"%hs", static_cast<const char*>(nullptr)), L"(null)");
    // Bytes of %hs are widened one to one.
    EXPECT_EQ(Format(L"%hs", "\xD6\xD0"), L"\xD6\xD0");
}

TEST(FormatWide, TruncatesAtCapacityAndReturnsFullLength) {
    wchar_t buffer[8];
    for (wchar_t& c : buffer) c = L'#';
    EXPECT_EQ(FormatInto(buffer, 5, L"%s-%d", L"abc", 12345), 9);
    EXPECT_EQ(std::wstring(buffer), L"abc-");
    EXPECT_EQ(buffer[5], L'#');  // nothing written past capacity
    EXPECT_EQ(FormatInto(buffer, 1, L"%s", L"abc"), 3);
    EXPECT_EQ(buffer[0], L'\0');
}

TEST(CountWide, CountsExactly) {
    EXPECT_EQ(Count(L""), 0);
    EXPECT_EQ(Count(L"%s=%I64d", L"key", static_cast<int64_t>(-4294967346LL)), 15);
    EXPECT_EQ(Count(L"%300d", 1), 300);
    std::wstring longText(5000, L'x');
    EXPECT_EQ(Count(L"<%s>", longText.c_str()), 5002);
}

}  // namespace
