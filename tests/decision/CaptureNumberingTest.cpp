// The capture counter, in a process of its own so that its first capture is number 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "CaptureSupport.h"
#include "DecisionHost.h"

using decision::CaptureFolder;

TEST(CaptureNumbering, TakenNamesAreSkippedWithinABound) {
    decision::DecisionHost host("capture-numbering");
    host.InstallEngine();
    host.SetPolicy(true);
    CaptureFolder capture(host);
    decision::WriteSettingsFile(host, "[Debug]\r\nMode=3\r\n");
    host.StartModule();
    auto path = [&](uint32_t n) { return capture.Folder() / CaptureFolder::Name(n); };

    const std::string first = decision::GetRequest("a.example.com");
    host.Deliver(first);
    auto files = capture.Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.begin()->first, CaptureFolder::Name(1));
    EXPECT_EQ(files.begin()->second, first);
    std::filesystem::remove(path(1));

    // A folder and an earlier file stand at the next two names: both are passed over and
    // left as they are.
    std::filesystem::create_directory(path(2));
    std::ofstream(path(3), std::ios::binary) << "planted";
    host.ClearRecords();
    const std::string second = decision::GetRequest("b.example.com");
    host.Deliver(second);
    files = capture.Files();
    ASSERT_EQ(files.count(CaptureFolder::Name(4)), 1u);
    EXPECT_EQ(files[CaptureFolder::Name(4)], second);
    EXPECT_EQ(files[CaptureFolder::Name(3)], "planted");
    EXPECT_TRUE(std::filesystem::is_directory(path(2)));
    EXPECT_EQ(host.LogLinesWith("2 capture name(s) already taken, not reused").size(), 1u);
    std::filesystem::remove(path(2));
    capture.Clear();

    // Every name of one capture's bound taken: nothing is written, and the request is still
    // decided.
    const uint32_t bound = 64;
    for (uint32_t n = 5; n < 5 + bound; ++n) std::filesystem::create_directory(path(n));
    host.ClearRecords();
    EXPECT_EQ(host.Deliver(decision::GetRequest()), 0);
    EXPECT_TRUE(capture.Files().empty());
    EXPECT_EQ(host.LogLinesWith("64 capture name(s) already taken").size(), 1u);
    EXPECT_EQ(host.LogLinesWith("nothing captured").size(), 1u);
    for (uint32_t n = 5; n < 5 + bound; ++n) std::filesystem::remove(path(n));

    const std::string third = decision::GetRequest("c.example.com");
    host.Deliver(third);
    files = capture.Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.begin()->first, CaptureFolder::Name(5 + bound));
    EXPECT_EQ(files.begin()->second, third);
}
