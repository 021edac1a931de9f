// The pop-up component against the stand-alone host's pop-up manager and utility service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FeedbackHost.h"
#include "feedback/CPopupNotifier.h"

using hix::CPopupNotifier;

namespace {

using feedbacktest::Host;
using hixhost::HostConfig;

std::vector<std::string> EventNames() {
    std::vector<std::string> names;
    for (const auto& e : Host().PopupEvents()) names.push_back(e.event);
    return names;
}

class PopupNotifierTest : public ::testing::Test {
protected:
    void SetUp() override { feedbacktest::Reconfigure(nullptr); }
    void TearDown() override { feedbacktest::Reconfigure(nullptr); }
};

TEST_F(PopupNotifierTest, InitRegistersReceiverAndDisplayShowsThenEnds) {
    CPopupNotifier notifier;
    ASSERT_TRUE(notifier.Init());
    const auto registered = Host().PopupEvents();
    ASSERT_EQ(1u, registered.size());
    EXPECT_EQ("receiver", registered[0].event);
    EXPECT_TRUE(registered[0].set);

    Host().ClearRecords();
    notifier.StorePendingText("plan.docx\"No\" uploads\n");
    notifier.DisplayPending();
    const auto events = Host().PopupEvents();
    ASSERT_EQ((std::vector<std::string>{"begin", "show", "end"}), EventNames());
    EXPECT_EQ(CPopupNotifier::BuildWindowDescription("plan.docx\"No\" uploads\n"), events[1].description);
    EXPECT_NE(std::string::npos, events[1].description.find("\"content\": \"plan.docx\\\"No\\\" uploads\\n\""));

    // The text stays pending until it is replaced.
    Host().ClearRecords();
    notifier.DisplayPending();
    EXPECT_EQ((std::vector<std::string>{"begin", "show", "end"}), EventNames());
}

TEST_F(PopupNotifierTest, PermissionZeroShowsNothing) {
    CPopupNotifier notifier;
    ASSERT_TRUE(notifier.Init());
    feedbacktest::Reconfigure([](HostConfig& c) { c.SetPopupPermission(0); });
    notifier.StorePendingText("a.txtM\n");
    notifier.DisplayPending();
    EXPECT_TRUE(EventNames().empty());
}

TEST_F(PopupNotifierTest, NothingPendingShowsNothing) {
    CPopupNotifier notifier;
    ASSERT_TRUE(notifier.Init());
    Host().ClearRecords();
    notifier.DisplayPending();
    notifier.StorePendingText("");
    notifier.DisplayPending();
    EXPECT_TRUE(EventNames().empty());
}

TEST_F(PopupNotifierTest, RefusedDescriptionIsStillFollowedByEnd) {
    CPopupNotifier notifier;
    ASSERT_TRUE(notifier.Init());
    feedbacktest::Reconfigure([](HostConfig& c) { c.SetShowWindowStatus(-5); });
    EXPECT_FALSE(notifier.ShowPopup("a.txtM\n"));
    Host().ClearRecords();
    notifier.StorePendingText("a.txtM\n");
    notifier.DisplayPending();
    EXPECT_EQ((std::vector<std::string>{"begin", "show", "end"}), EventNames());

    feedbacktest::Reconfigure([](HostConfig& c) { c.SetShowWindowStatus(3); });
    EXPECT_TRUE(notifier.ShowPopup("a.txtM\n"));
}

TEST_F(PopupNotifierTest, AnswerReachesTheRegisteredReceiver) {
    CPopupNotifier notifier;
    ASSERT_TRUE(notifier.Init());
    feedbacktest::Reconfigure([](HostConfig& c) { c.SetPopupAnswer(5, 1, 12, "ok"); });
    notifier.StorePendingText("a.txtM\n");
    ::testing::internal::CaptureStdout();
    notifier.DisplayPending();
    const std::string printed = ::testing::internal::GetCapturedStdout();
    std::string results;
    for (size_t at = printed.find("Result:"); at != std::string::npos; at = printed.find("Result:", at + 1)) {
        const size_t end = printed.find('\n', at);
        results += printed.substr(at, end - at);
        if (!results.empty() && results.back() == '\r') results.pop_back();
        results += '\n';
    }
    EXPECT_EQ("Result:windowId=12\xA3\xACkey=ok\nResult:PopWin Close num=5\n", results);
    EXPECT_EQ((std::vector<std::string>{"begin", "show", "answer", "end"}), EventNames());
}

TEST_F(PopupNotifierTest, WithoutManagerOrUtilityServiceNothingIsShown) {
    feedbacktest::Reconfigure([](HostConfig& c) { c.SetServicePresent("module.notifier", false); });
    CPopupNotifier noManager;
    EXPECT_FALSE(noManager.Init());
    EXPECT_FALSE(noManager.ShowPopup("a.txtM\n"));
    noManager.StorePendingText("a.txtM\n");
    noManager.DisplayPending();
    EXPECT_TRUE(EventNames().empty());

    feedbacktest::Reconfigure([](HostConfig& c) { c.SetInterfacePresent("module.core:UtilityService", false); });
    CPopupNotifier noUtility;
    EXPECT_TRUE(noUtility.Init());
    Host().ClearRecords();
    noUtility.StorePendingText("a.txtM\n");
    noUtility.DisplayPending();
    EXPECT_TRUE(EventNames().empty());
}

}  // namespace
