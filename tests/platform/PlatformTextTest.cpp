// Code pages and loaded-library lookup, as the module uses them.
#include <gtest/gtest.h>

#include <string>

#include "platform/Platform.h"

namespace hp = hix::platform;

namespace {

std::wstring ToWide(uint32_t codePage, const std::string& bytes) {
    int n = hp::MultiByteToWide(codePage, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    if (n > 0) {
        EXPECT_EQ(hp::MultiByteToWide(codePage, bytes.data(), static_cast<int>(bytes.size()), &out[0], n), n);
    }
    return out;
}

std::string FromWide(uint32_t codePage, const std::wstring& wide) {
    int n = hp::WideToMultiByte(codePage, wide.data(), static_cast<int>(wide.size()), nullptr, 0);
    std::string out(static_cast<size_t>(n), '\0');
    if (n > 0) {
        EXPECT_EQ(hp::WideToMultiByte(codePage, wide.data(), static_cast<int>(wide.size()), &out[0], n), n);
    }
    return out;
}

const std::wstring kChinese = L"\x4E2D\x6587.txt";          // "中文.txt"
const std::string kChinese936 = "\xD6\xD0\xCE\xC4.txt";
const std::string kChineseUtf8 = "\xE4\xB8\xAD\xE6\x96\x87.txt";

TEST(CodePages, AnsiCodePageIs936) { EXPECT_EQ(hp::AnsiCodePage(), 936u); }

TEST(CodePages, RoundTrips) {
    struct Case {
        uint32_t codePage;
        std::string bytes;
        std::wstring wide;
    } cases[] = {
        {hp::kCodePage936, kChinese936, kChinese},
        {hp::kCodePageAnsi, kChinese936, kChinese},
        {hp::kCodePageUtf8, kChineseUtf8, kChinese},
        {hp::kCodePage936, "\x80", L"\x20AC"},                   // the euro sign of code page 936
        {hp::kCodePageUtf8, std::string("\xC3\xA9\0z", 4), std::wstring(L"\xE9\0z", 3)},  // embedded NUL kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        EXPECT_EQ(ToWide(c.codePage, c.bytes), c.wide);
        EXPECT_EQ(FromWide(c.codePage, c.wide), c.bytes);
    }
}

TEST(CodePages, CharacterBeyondBasicPlane) {
    // U+1F600 is one unit where wchar_t is 32 bits and a surrogate pair where it is 16.
    std::wstring wide = ToWide(hp::kCodePageUtf8, "\xF0\x9F\x98\x80");
    EXPECT_EQ(wide.size(), sizeof(wchar_t) == 4 ? 1u : 2u);
    EXPECT_EQ(FromWide(hp::kCodePageUtf8, wide), "\xF0\x9F\x98\x80");
}

TEST(CodePages, BadInputFollowsWindows) {
    EXPECT_EQ(ToWide(hp::kCodePageUtf8, "a\xFF" "b"), L"a\xFFFD" L"b");
    EXPECT_EQ(ToWide(hp::kCodePageUtf8, "a\xE4\xB8"), L"a\xFFFD");  // truncated sequence
    EXPECT_EQ(FromWide(hp::kCodePage936, L"a\x0E01z"), "a?z");      // Thai letter: not in 936
    // Code page 936: a lead byte takes the next byte along into one default character.
    EXPECT_EQ(ToWide(hp::kCodePage936, "\x81\x20z"), L"?z");
    EXPECT_EQ(ToWide(hp::kCodePage936, "\x81\x7F"), L"?");
    EXPECT_EQ(ToWide(hp::kCodePage936, "a\x81"), L"a?");
    EXPECT_EQ(ToWide(hp::kCodePage936, "\xFFz"), L"\xF8F5z");
    EXPECT_EQ(FromWide(hp::kCodePage936, L"\xF8F5"), "\xFF");
}

TEST(CodePages, LengthConventions) {
    // -1: through the NUL, counted.
    EXPECT_EQ(hp::MultiByteToWide(hp::kCodePage936, kChinese936.c_str(), -1, nullptr, 0), 7);
    EXPECT_EQ(hp::WideToMultiByte(hp::kCodePage936, kChinese.c_str(), -1, nullptr, 0), 9);
    wchar_t small[3];
    hp::SetLastErrorCode(0);
    EXPECT_EQ(hp::MultiByteToWide(hp::kCodePage936, kChinese936.c_str(), -1, small, 3), 0);
    EXPECT_EQ(hp::GetLastErrorCode(), 122u);  // ERROR_INSUFFICIENT_BUFFER
    char smallBytes[4];
    hp::SetLastErrorCode(0);
    EXPECT_EQ(hp::WideToMultiByte(hp::kCodePageUtf8, kChinese.c_str(), -1, smallBytes, 4), 0);
    EXPECT_EQ(hp::GetLastErrorCode(), 122u);
    EXPECT_EQ(hp::MultiByteToWide(hp::kCodePageUtf8, "x", 0, nullptr, 0), 0);
    EXPECT_EQ(hp::MultiByteToWide(hp::kCodePageUtf8, nullptr, 3, nullptr, 0), 0);
}

TEST(Libraries, FindsOnlyWhatIsLoaded) {
    EXPECT_EQ(hp::FindLoadedLibrary(L"HixProbe.dll"), nullptr);  // present on disk, not loaded
    EXPECT_EQ(hp::FindLoadedLibrary(L"HixProbe.dll"), nullptr);  // and the lookup did not load it
    hp::LibraryHandle loaded = hp::LoadLibraryFile(L".\\HixProbe.dll");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(hp::FindLoadedLibrary(L"HixProbe.dll"), loaded);
    using ProbeFn = int (*)();
    auto probe = reinterpret_cast<ProbeFn>(hp::FindExport(loaded, "HixProbeAnswer"));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe(), 42);
    EXPECT_EQ(hp::FindExport(loaded, "NoSuchExport"), nullptr);
    hp::FreeLibraryHandle(loaded);
    EXPECT_EQ(hp::FindLoadedLibrary(L"HixProbe.dll"), nullptr);  // lookups held no reference
}

}  // namespace
