// The pop-up result receiver as the host's pop-up manager sees it: through its
// IActionReciver table only.
#include <gtest/gtest.h>

#include <string>

#include "feedback/CActionReciver.h"

using hix::CActionReciver;

namespace {

using NSFRAMEWORK::IActionReciver;

// The receiver writes Windows line breaks on Windows' text-mode standard output.
std::string Lines(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

struct OnResultCase {
    uint32_t num;
    int32_t actionType;
    uint32_t windowId;
    const char* key;
    const char* expected;
};

class OnResultTest : public ::testing::TestWithParam<OnResultCase> {};

TEST_P(OnResultTest, PrintsTwoLines) {
    const OnResultCase& c = GetParam();
    IActionReciver* receiver = CActionReciver::CreateInstance();
    receiver->AddRef();
    ::testing::internal::CaptureStdout();
    receiver->OnResult(c.num, c.actionType, c.windowId, c.key);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    receiver->Release();
    EXPECT_EQ(c.expected, Lines(printed));
}

INSTANTIATE_TEST_SUITE_P(
    ActionTypes, OnResultTest,
    ::testing::Values(
        OnResultCase{5, 1, 12, "ok", "Result:windowId=12\xA3\xACkey=ok\nResult:PopWin Close num=5\n"},
        OnResultCase{0, 9, 3, "", "Result:windowId=3\xA3\xACkey=\nResult:PopWin Action Type=9 Num=0\n"},
        OnResultCase{7, 0, 1, "k", "Result:windowId=1\xA3\xACkey=k\nResult:PopWin error,error code7\n"},
        OnResultCase{4, 2, 1, "k", "Result:windowId=1\xA3\xACkey=k\nResult:PopWin click button 4\n"},
        OnResultCase{3, 3, 1, "k", "Result:windowId=1\xA3\xACkey=k\nResult:PopWin click text button3\n"},
        OnResultCase{1, 4, 1, "k", "Result:windowId=1\xA3\xACkey=k\nResult:PopWin Check checkbox1\n"},
        // Unsigned fields stay unsigned, the action type is signed.
        OnResultCase{4294967295u, -1, 4294967295u, "\xB2\xE2",
                     "Result:windowId=4294967295\xA3\xACkey=\xB2\xE2\nResult:PopWin Action Type=-1 Num=4294967295\n"},
        OnResultCase{2, 5, 0, nullptr, "Result:windowId=0\xA3\xACkey=\nResult:PopWin Action Type=5 Num=2\n"}));

TEST(ActionReciverTest, QueryInterfaceAnswersItsTwoIdsAndCountsReferences) {
    CActionReciver* object = CActionReciver::CreateInstance();
    ASSERT_NE(nullptr, object);
    IActionReciver* face = object;
    EXPECT_EQ(0, object->GetRefCount());

    void* out = nullptr;
    ASSERT_EQ(Base::kRofOk, face->QueryInterface(&NSFRAMEWORK::IID_ActionReciver, &out));
    EXPECT_EQ(static_cast<void*>(face), out);
    EXPECT_EQ(1, object->GetRefCount());

    out = nullptr;
    ASSERT_EQ(Base::kRofOk, face->QueryInterface(&Base::IID_RofObject, &out));
    EXPECT_EQ(static_cast<void*>(face), out);
    EXPECT_EQ(2, object->GetRefCount());

    for (const Base::RofIid* other : {&NSFRAMEWORK::IID_PopupManager, &NSFRAMEWORK::IID_ReportChannel,
                                      static_cast<const Base::RofIid*>(nullptr)}) {
        out = face;
        EXPECT_EQ(static_cast<int32_t>(0x80004002u), face->QueryInterface(other, &out));
        EXPECT_EQ(nullptr, out);
        EXPECT_EQ(2, object->GetRefCount());
    }
    EXPECT_NE(Base::kRofOk, face->QueryInterface(&NSFRAMEWORK::IID_ActionReciver, nullptr));
    EXPECT_EQ(2, object->GetRefCount());

    EXPECT_EQ(3u, face->AddRef());
    EXPECT_EQ(2u, face->Release());
    EXPECT_EQ(1u, face->Release());
    EXPECT_EQ(0u, face->Release());  // destroyed here; the sanitizer build checks that it is freed once
}

}  // namespace
