// Settings files, paths, attributes and private files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Platform.h"

#if defined(_WIN32)
#include <windows.h>
#include <aclapi.h>
#undef GetPrivateProfileInt
#undef GetPrivateProfileString
#undef GetFileAttributes
#else
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
namespace hp = hix::platform;

namespace {

class PlatformFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::current_path() / ("platform_files_" + std::to_string(hp::CurrentProcessId()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::wstring Write(const char* name, const std::string& bytes) {
        fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.wstring();
    }
    std::wstring PathOf(const char* name) const { return (dir_ / name).wstring(); }

    fs::path dir_;
};

TEST_F(PlatformFiles, ProfileIntRules) {
    std::wstring ini = Write("rules.ini",
                             "; a comment line\r\n"
                             "Mode=99\r\n"  // before any section: belongs to none
                             "[Other]\r\nMode=5\r\n"
                             "  [ debug ]  \r\n"
                             "; Mode=6\r\n"
                             "  MODE  =  7  \r\n"
                             "mode=8\r\n"
                             "Letters=abc\r\n"
                             "Prefix=12abc\r\n"
                             "Negative=-3\r\n"
                             "MinusOne=-1\r\n"
                             "Plus=+5\r\n"
                             "Hex=0xfF\r\n"
                             "HexUpper=0X10\r\n"
                             "Octal=0o17\r\n"
                             "Binary=0b102\r\n"
                             "NegativeHex=-0x10\r\n"
                             "Wraps=99999999999\r\n"
                             "SignSpace=- 1\r\n"
                             "TwoSigns=+-1\r\n"
                             "Control=\x01-1\r\n"
                             "LeadingZero=010\r\n"
                             "Empty=\r\n"
                             "Bare\r\n");
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        uint32_t expected;
    } cases[] = {
        {L"Debug", L"Mode", 7},  // names ignore case and blanks; the first key wins
        {L"Other", L"Mode", 5},
        {L"Debug", L"Missing", 1},
        {L"Missing", L"Mode", 1},
        {L"Debug", L"Letters", 0},
        {L"Debug", L"Prefix", 12},
        {L"Debug", L"Negative", static_cast<uint32_t>(-3)},
        // As Windows (wine) reads them: RtlUnicodeStringToInteger with base 0.
        {L"Debug", L"MinusOne", 0xFFFFFFFFu},
        {L"Debug", L"Plus", 5},
        {L"Debug", L"Hex", 255},
        {L"Debug", L"HexUpper", 0},
        {L"Debug", L"Octal", 15},
        {L"Debug", L"Binary", 2},
        {L"Debug", L"NegativeHex", 0xFFFFFFF0u},
        {L"Debug", L"Wraps", 1215752191u},
        {L"Debug", L"SignSpace", 0},
        {L"Debug", L"TwoSigns", 0},
        {L"Debug", L"Control", 0xFFFFFFFFu},
        {L"Debug", L"LeadingZero", 10},
        {L"Debug", L"Empty", 1},  // an empty value reads as the default
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.key);
        EXPECT_EQ(hp::GetPrivateProfileInt(c.section, c.key, 1, ini.c_str()), c.expected);
    }
    EXPECT_EQ(hp::GetPrivateProfileInt(L"Debug", L"Mode", 1, PathOf("missing.ini").c_str()), 1u);
}

TEST_F(PlatformFiles, ProfileString) {
    std::wstring ini = Write("strings.ini", "\xEF\xBB\xBF[S]\nQuoted = \"a b\" \nLong=abcdef\n");
    wchar_t out[16];
    EXPECT_EQ(hp::GetPrivateProfileString(L"s", L"quoted", L"d", out, 16, ini.c_str()), 3u);
    EXPECT_EQ(std::wstring(out), L"a b");
    EXPECT_EQ(hp::GetPrivateProfileString(L"S", L"Long", L"d", out, 4, ini.c_str()), 3u);
    EXPECT_EQ(std::wstring(out), L"abc");
    EXPECT_EQ(hp::GetPrivateProfileString(L"S", L"None", L"fallback", out, 16, ini.c_str()), 8u);
    EXPECT_EQ(std::wstring(out), L"fallback");
}

TEST(PathCombine, WindowsRules) {
    struct Case {
        const wchar_t* directory;
        const wchar_t* file;
        const wchar_t* expected;
    } cases[] = {
        {L"C:\\a", L"b", L"C:\\a\\b"},
        {L"C:\\a\\", L"b.dll", L"C:\\a\\b.dll"},
        {L"C:\\a\\b", L"..\\c", L"C:\\a\\c"},
        {L"C:\\a", L".\\b\\.\\c", L"C:\\a\\b\\c"},
        {L"C:\\a\\b", L"\\x", L"C:\\x"},          // rooted: joined to the directory's root
        {L"C:\\a", L"D:\\y", L"D:\\y"},           // drive: the file part alone
        {L"C:\\a", L"\\\\srv\\share\\f", L"\\\\srv\\share\\f"},
        {L"C:\\a", nullptr, L"C:\\a"},
        {nullptr, L"b", L"b"},
        {L"C:\\", L"..", L"C:\\"},
        {L"C:\\a\\b\\", L"..\\..\\..\\c", L"C:\\c"},
        {L"C:\\a", L"b\\", L"C:\\a\\b\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.file ? std::string(c.file, c.file + wcslen(c.file)) : "null"));
        wchar_t out[hp::kMaxPath];
        ASSERT_TRUE(hp::PathCombine(out, c.directory, c.file));
        EXPECT_EQ(std::wstring(out), c.expected);
    }
}

TEST(PathCombine, FailsBeyondMaxPath) {
    std::wstring directory = L"C:\\" + std::wstring(200, L'd');
    std::wstring file(70, L'f');
    wchar_t out[hp::kMaxPath];
    out[0] = L'x';
    EXPECT_FALSE(hp::PathCombine(out, directory.c_str(), file.c_str()));
    EXPECT_EQ(out[0], L'\0');
    std::wstring fits(250 - directory.size(), L'f');
    EXPECT_TRUE(hp::PathCombine(out, directory.c_str(), fits.c_str()));
}

TEST_F(PlatformFiles, Attributes) {
    std::wstring file = Write("plain.bin", "x");
    EXPECT_NE(hp::GetFileAttributes(dir_.wstring().c_str()) & hp::kFileAttributeDirectory, 0u);
    uint32_t attributes = hp::GetFileAttributes(file.c_str());
    EXPECT_NE(attributes, hp::kInvalidFileAttributes);
    EXPECT_EQ(attributes & hp::kFileAttributeDirectory, 0u);
    hp::SetLastErrorCode(0);
    EXPECT_EQ(hp::GetFileAttributes(PathOf("missing.bin").c_str()), hp::kInvalidFileAttributes);
    EXPECT_EQ(hp::GetLastErrorCode(), 2u);  // ERROR_FILE_NOT_FOUND
}

TEST_F(PlatformFiles, OpenFileRoundTrip) {
    std::wstring path = PathOf("stream.bin");
    FILE* out = hp::OpenFile(path.c_str(), L"wb", hp::FileShare::Read);
    ASSERT_NE(out, nullptr);
    std::fwrite("a\0b", 1, 3, out);
    std::fclose(out);
    FILE* in = hp::OpenFile(path.c_str(), L"rb", hp::FileShare::ReadWrite);
    ASSERT_NE(in, nullptr);
    char buffer[8] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, in), 3u);
    std::fclose(in);
    EXPECT_EQ(std::string(buffer, 3), std::string("a\0b", 3));
    EXPECT_EQ(hp::OpenFile(PathOf("no\\such\\dir.bin").c_str(), L"rb", hp::FileShare::Read), nullptr);
}

#if defined(_WIN32)
bool RunningUnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The DACL of a private file names SYSTEM and Administrators only, and is protected.
void ExpectPrivateDacl(const std::wstring& path) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    &dacl, nullptr, &sd),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(dacl, nullptr);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(sd, &control, &revision));
    EXPECT_NE(control & SE_DACL_PROTECTED, 0);
    BYTE systemSid[SECURITY_MAX_SID_SIZE], adminSid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof systemSid;
    ASSERT_TRUE(CreateWellKnownSid(WinLocalSystemSid, nullptr, systemSid, &size));
    size = sizeof adminSid;
    ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, adminSid, &size));
    ASSERT_EQ(dacl->AceCount, 2);
    bool seenSystem = false, seenAdmin = false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
        ASSERT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        PSID sid = &ace->SidStart;
        seenSystem = seenSystem || EqualSid(sid, systemSid);
        seenAdmin = seenAdmin || EqualSid(sid, adminSid);
    }
    EXPECT_TRUE(seenSystem);
    EXPECT_TRUE(seenAdmin);
    LocalFree(sd);
}
#endif

TEST_F(PlatformFiles, PrivateFileIsOwnerOnly) {
    std::wstring path = (dir_ / "private.data").wstring();
    bool nameTaken = true;
    FILE* f = hp::CreateNewPrivateFile(path.c_str(), &nameTaken);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(nameTaken);
    std::fputs("new", f);
    std::fclose(f);
    EXPECT_EQ(fs::file_size(path), 3u);
#if defined(_WIN32)
    // wine keeps no file DACLs (it reports one made up from the Unix mode): the check
    // needs real Windows.
    if (RunningUnderWine()) GTEST_SKIP() << "wine does not store file DACLs";
    ExpectPrivateDacl(path);
#else
    struct stat st {};
    ASSERT_EQ(stat(fs::path(path).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
}

#if !defined(_WIN32)
TEST_F(PlatformFiles, CommonAppDataFolderFromSetting) {
    fs::path folder = dir_ / "ProgramData" / "nested";
    ASSERT_EQ(setenv("HIX_COMMON_APPDATA", folder.c_str(), 1), 0);
    wchar_t out[hp::kMaxPath];
    EXPECT_FALSE(hp::GetCommonAppDataFolder(out, false));
    EXPECT_EQ(out[0], L'\0');
    ASSERT_TRUE(hp::GetCommonAppDataFolder(out, true));
    EXPECT_EQ(fs::path(out), folder);
    EXPECT_TRUE(fs::is_directory(folder));
    unsetenv("HIX_COMMON_APPDATA");
}
#else
TEST(CommonAppDataFolder, Available) {
    wchar_t out[hp::kMaxPath];
    ASSERT_TRUE(hp::GetCommonAppDataFolder(out, true));
    EXPECT_NE(hp::GetFileAttributes(out) & hp::kFileAttributeDirectory, 0u);
}
#endif

}  // namespace
