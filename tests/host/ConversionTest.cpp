// The text-conversion commands 65792 / 65793 of the framework utility service, called as the
// module calls them: destination zeroed by the caller and read as NUL-terminated text.
#include <cstring>
#include <string>
#include <vector>

#include "HostFixture.h"

namespace {

using hixtest::HostFixture;
using NSFRAMEWORK::TextConversionParams;

class Conversion : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        utility_ = static_cast<NSFRAMEWORK::IUtilityService*>(Create("RofBase.dll", NSFRAMEWORK::IID_UtilityService));
        ASSERT_NE(utility_, nullptr);
    }
    void TearDown() override {
        if (utility_) utility_->Release();
    }
    // Wide text to a code page; capacity 0 means the module's 4 bytes per unit.
    bool ToCodePage(uint32_t cp, const std::wstring& text, std::string& out, uint32_t capacity = 0) {
        std::vector<char> dst(capacity ? capacity : text.size() * 4 + 4, '\0');
        TextConversionParams p{cp, static_cast<uint32_t>(text.size()), static_cast<uint32_t>(dst.size()), 0,
                               text.c_str(), dst.data()};
        bool ok = utility_->Execute(NSFRAMEWORK::kCmdWideToCodePage, &p) == 0;
        out = dst.data();
        return ok;
    }
    // Code page bytes to wide text; capacity 0 means the module's 2 units per byte plus 4.
    bool ToWide(uint32_t cp, const std::string& bytes, std::wstring& out, uint32_t capacity = 0) {
        std::vector<wchar_t> dst(capacity ? capacity : bytes.size() * 2 + 4, L'\0');
        TextConversionParams p{cp, static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(dst.size()), 0,
                               bytes.data(), dst.data()};
        bool ok = utility_->Execute(NSFRAMEWORK::kCmdCodePageToWide, &p) == 0;
        out = dst.data();
        return ok;
    }
    NSFRAMEWORK::IUtilityService* utility_ = nullptr;
};

TEST_F(Conversion, RoundTrips) {
    struct Case {
        uint32_t codePage;
        std::wstring wide;
        std::string bytes;
    } cases[] = {
        {936, L"\x4E2D\x6587" L"abc.docx", "\xD6\xD0\xCE\xC4" "abc.docx"},
        {936, L"\xFF0C", "\xA3\xAC"},  // the full-width comma
        {65001, L"\x4E2D\x6587" L"abc", "\xE4\xB8\xAD\xE6\x96\x87" "abc"},
        {65001, L"\x00E9\x20AC", "\xC3\xA9\xE2\x82\xAC"},
        {65001, L"", ""},
        {936, L"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::string bytes;
        EXPECT_TRUE(ToCodePage(c.codePage, c.wide, bytes));
        EXPECT_EQ(bytes, c.bytes);
        std::wstring wide;
        EXPECT_TRUE(ToWide(c.codePage, c.bytes, wide));
        EXPECT_TRUE(wide == c.wide);
    }
}

TEST_F(Conversion, CharacterOutsideTheBasicPlane) {
    std::wstring wide;
    ASSERT_TRUE(ToWide(65001, "\xF0\x9F\x98\x80", wide));
    std::string back;
    ASSERT_TRUE(ToCodePage(65001, wide, back));
    EXPECT_EQ(back, "\xF0\x9F\x98\x80");
}

TEST_F(Conversion, DestinationTooSmallIsLeftAlone) {
    std::string bytes;
    EXPECT_FALSE(ToCodePage(936, L"\x4E2D\x6587", bytes, 4));  // 4 bytes and the NUL do not fit
    EXPECT_EQ(bytes, "");
    EXPECT_TRUE(ToCodePage(936, L"\x4E2D\x6587", bytes, 5));
    EXPECT_EQ(bytes, "\xD6\xD0\xCE\xC4");
    std::wstring wide;
    EXPECT_FALSE(ToWide(65001, "abc", wide, 3));
    EXPECT_TRUE(wide.empty());
}

TEST_F(Conversion, BadInputAndCommands) {
    std::wstring wide;
    EXPECT_TRUE(ToWide(65001, "a\xFF" "b", wide));  // an invalid byte does not stop the text
    EXPECT_EQ(wide.front(), L'a');
    EXPECT_EQ(wide.back(), L'b');
    EXPECT_TRUE(ToWide(936, "ab\xD6", wide));  // a lead byte without its trail byte
    EXPECT_EQ(wide.substr(0, 2), L"ab");
    std::string bytes;
    EXPECT_FALSE(ToCodePage(12345, L"abc", bytes));  // no such code page
    EXPECT_NE(utility_->Execute(NSFRAMEWORK::kCmdWideToCodePage, nullptr), 0);
    TextConversionParams noDestination{936, 3, 16, 0, L"abc", nullptr};
    EXPECT_NE(utility_->Execute(NSFRAMEWORK::kCmdWideToCodePage, &noDestination), 0);
    int32_t unused = 0;
    EXPECT_NE(utility_->Execute(0x10999, &unused), 0);
}

TEST_F(Conversion, PopupPermissionFollowsTheConfiguration) {
    for (int32_t permission : {1, 0, 2}) {
        config_.SetPopupPermission(permission);
        Apply(config_);
        auto* core = static_cast<NSFRAMEWORK::IUtilityService*>(Create("module.core.dll", NSFRAMEWORK::IID_UtilityService));
        ASSERT_NE(core, nullptr);
        for (NSFRAMEWORK::IUtilityService* u : {utility_, core}) {
            int32_t answer = 1;
            EXPECT_EQ(u->Execute(NSFRAMEWORK::kCmdPopupPermission, &answer), 0);
            EXPECT_EQ(answer, permission);
        }
        core->Release();
    }
}

}  // namespace
