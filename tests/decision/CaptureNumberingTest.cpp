// The capture counter, in a process of its own so that its first capture is number 1.
#include <gtest/gtest.h>

#include <filesystem>

#include "CaptureSupport.h"
#include "DecisionHost.h"

TEST(CaptureNumbering, EveryFileNameUsesUpANumber) {
    decision::DecisionHost host("capture-numbering");
    host.InstallEngine();
    host.SetPolicy(true);
    decision::CaptureFolder capture(host);
    decision::WriteSettingsFile(host, "[Debug]\r\nMode=3\r\n");
    host.StartModule();

    const std::string first = decision::GetRequest("a.example.com");
    const std::string second = decision::GetRequest("b.example.com");
    host.Deliver(first);
    auto before = capture.Files();
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before.begin()->first, decision::CaptureFolder::Name(1));
    EXPECT_EQ(before.begin()->second, first);
    // A folder in the way of the next name: the open fails silently and still takes
    // number 2.
    std::filesystem::remove(capture.Folder() / decision::CaptureFolder::Name(1));
    std::filesystem::create_directory(capture.Folder() / decision::CaptureFolder::Name(2));
    host.ClearRecords();
    EXPECT_EQ(host.Deliver(decision::GetRequest()), 0);
    EXPECT_TRUE(host.LogLinesWith("WriteDebugData").empty());
    std::filesystem::remove(capture.Folder() / decision::CaptureFolder::Name(2));
    host.Deliver(second);

    auto files = capture.Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.begin()->first, decision::CaptureFolder::Name(3));
    EXPECT_EQ(files.begin()->second, second);
}
