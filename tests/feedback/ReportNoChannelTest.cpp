// The report channel missing from the start of the process, then appearing.
#include <gtest/gtest.h>

#include <string>

#include "FeedbackHost.h"
#include "feedback/CWebUploadReport.h"

using hix::CWebUploadReport;

namespace {

using feedbacktest::Host;

TEST(ReportNoChannelTest, FailsWhileMissingAndBindsOnceItAppears) {
    Host([](hixhost::HostConfig& c) { c.SetServicePresent("module.relay", false); }).ClearRecords();

    CWebUploadReport report;
    report.uploadUrl = "upload.example.com/add";
    report.fileName = "plan.docx";
    report.Report();
    report.Report();

    auto lines = feedbacktest::LogLinesWith("CWebUploadReport::Report: ");
    ASSERT_EQ(2u, lines.size());
    const long long t = feedbacktest::ReportTime(lines[0]);
    const std::string record = feedbacktest::Record(t, "plan.docx", "upload.example.com/add", 0);
    EXPECT_EQ(0u, lines[0].find("line:"));
    EXPECT_NE(std::string::npos,
              lines[0].find("CWebUploadReport::Report: reportlog is:fail, detail:" + record + " LastError="))
        << lines[0];
    EXPECT_TRUE(Host().Reports().empty());

    // Every report looks for the channel again until it is found.
    feedbacktest::Reconfigure([](hixhost::HostConfig& c) { c.SetServicePresent("module.relay", true); });
    report.allowed = true;
    report.Report();
    lines = feedbacktest::LogLinesWith("CWebUploadReport::Report: ");
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("reportlog is:success")) << lines[0];
    ASSERT_EQ(1u, Host().Reports().size());
    EXPECT_NE(std::string::npos, Host().Reports()[0].record.find("\"single_integer\":1}"));
}

}  // namespace
