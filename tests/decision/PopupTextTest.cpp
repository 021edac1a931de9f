// The pop-up text never overruns its buffer and is never cut inside a UTF-8 character.
#include <gtest/gtest.h>

#include <string>

#include "policy/CWebUploadBiz.h"

using hix::CWebUploadBiz;

namespace {

bool ValidUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

}  // namespace

TEST(PopupText, NameMessageAndLineFeedWithinTheBuffer) {
    const std::string han = "\xE6\x96\x87";  // one three-byte character
    std::string longMessage;
    while (longMessage.size() < 3000) longMessage += han;
    std::string longName;
    while (longName.size() < 1500) longName += han;
    struct Case {
        const char* what;
        std::string name, message, expected;
    } cases[] = {
        {"short", "a.txt", "blocked", "a.txtblocked\n"},
        {"empty message", "a.txt", "", "a.txt\n"},
        {"fits exactly", std::string(1000, 'n'), std::string(22, 'm'), std::string(1000, 'n') + std::string(22, 'm') + "\n"},
        {"a NUL ends a text", std::string("a\0b", 3), "m", "am\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CWebUploadBiz::ComposePopupText(c.name, c.message), c.expected);
    }
    for (const std::string& name : {std::string("a.txt"), std::string(1021, 'n'), longName}) {
        std::string text = CWebUploadBiz::ComposePopupText(name, longMessage);
        EXPECT_LE(text.size(), CWebUploadBiz::kPopupTextLimit);
        EXPECT_GE(text.size(), CWebUploadBiz::kPopupTextLimit - 3);  // cut by less than one character
        EXPECT_EQ(text.back(), '\n');
        EXPECT_TRUE(ValidUtf8(text));
    }
}
