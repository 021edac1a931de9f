// The window description handed to the pop-up manager, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "feedback/CPopupNotifier.h"

using hix::CPopupNotifier;

namespace {

std::string Description(const std::string& content) {
    return "{\n"
           "    \"type\": 7,\n"
           "    \"common\": {\n"
           "        \"modal\": 0\n"
           "    },\n"
           "    \"private\": {\n"
           "        \"required\": {\n"
           "            \"text\": {\n"
           "                \"content\": \"" + content + "\",\n"
           "                \"button_right\": \"ids_upload_file_control_ok\"\n"
           "            }\n"
           "        },\n"
           "        \"option\": {\n"
           "            \"text\": {\n"
           "                \"windowtitle\": \"ids_upload_file_control_title\"\n"
           "            },\n"
           "            \"action\": {\n"
           "                \"button_left\": 1,\n"
           "                \"button_right\": 2\n"
           "            }\n"
           "        }\n"
           "    }\n"
           "}";
}

TEST(WindowDescriptionTest, PrettyLayoutWithFileNameAndMessage) {
    const std::string text = CPopupNotifier::BuildWindowDescription("plan.docxUploads are blocked\n");
    EXPECT_EQ(Description("plan.docxUploads are blocked\\n"), text);
}

struct EscapeCase {
    const char* text;
    const char* content;
};

class WindowContentEscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(WindowContentEscapeTest, EscapesLikeTheCompactWriter) {
    EXPECT_EQ(Description(GetParam().content), CPopupNotifier::BuildWindowDescription(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Contents, WindowContentEscapeTest,
    ::testing::Values(EscapeCase{"a.txtsay \"no\"\n", "a.txtsay \\\"no\\\"\\n"},
                      EscapeCase{"C:\\dir\\a.txt\t\r\x01\x1f", "C:\\\\dir\\\\a.txt\\t\\r\\u0001\\u001F"},
                      // UTF-8 passes through unchanged, and so does the slash.
                      EscapeCase{"\xE6\xB5\x8B\xE8\xAF\x95.doc/x", "\xE6\xB5\x8B\xE8\xAF\x95.doc/x"},
                      EscapeCase{"", ""}));

}  // namespace
