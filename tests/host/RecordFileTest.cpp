// Records of the report channel and lines of the log service: each one whole, on a line of
// its own, also after a writer was killed in the middle; a record the file does not take is
// answered as not taken; the files are their owner's alone.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "HostFixture.h"

namespace {

using hixtest::HostFixture;

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

class Records : public HostFixture {
protected:
    NSFRAMEWORK::IReportChannel* Relay() {
        return static_cast<NSFRAMEWORK::IReportChannel*>(Create("module.relay.dll", NSFRAMEWORK::IID_ReportChannel));
    }
};

TEST_F(Records, RecordAfterATornLineStandsOnItsOwn) {
    // What a writer killed in the middle of a record leaves behind.
    std::ofstream(std::filesystem::u8path(config_.ReportFile()), std::ios::binary) << "{\"type\":\"web_upl";
    auto* relay = Relay();
    ASSERT_TRUE(relay);
    NSFRAMEWORK::ReportResult r{};
    EXPECT_EQ(relay->Send(&r, "web_upload_log", "{\"fields\":[]}", 0), 0);
    std::vector<std::string> lines = Lines(config_.ReportFile());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "{\"type\":\"web_upl");
    EXPECT_EQ(lines[1].compare(0, 26, "{\"type\":\"web_upload_log\",\""), 0) << lines[1];
    relay->Release();
}

TEST_F(Records, RecordTheFileCannotTakeIsAnsweredAsNotTaken) {
    hixhost::HostConfig c = config_;
    c.SetReportFile(hixhost::HostEnvironment::JoinPath(folder_, "no-such-folder/reports.jsonl"));
    Apply(c);
    auto* relay = Relay();
    ASSERT_TRUE(relay);
    NSFRAMEWORK::ReportResult r{};
    EXPECT_NE(relay->Send(&r, "web_upload_log", "{\"fields\":[]}", 0), 0);
    EXPECT_NE(r.code, 0);
    EXPECT_NE(std::string(r.message).find("no-such-folder"), std::string::npos) << r.message;
    relay->Release();
}

#if !defined(_WIN32)
TEST_F(Records, FilesAreReadableByTheirOwnerOnly) {
    auto* relay = Relay();
    auto* log = static_cast<NSFRAMEWORK::ILogService*>(Create("module.core.dll", NSFRAMEWORK::IID_LogService));
    ASSERT_TRUE(relay && log);
    NSFRAMEWORK::ReportResult r{};
    relay->Send(&r, "web_upload_log", "{\"fields\":[]}", 0);
    log->WriteLine(L"a line", 30);
    for (const std::string& file : {config_.ReportFile(), config_.LogFile()}) {
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
    }
    relay->Release();
    log->Release();
}

// Writers killed at random moments while they send records longer than a stdio buffer: a
// kill may cut the record being written, but that piece stays a line of its own, and every
// other line is one whole record (nothing is glued to a torn piece).
TEST_F(Records, KilledWritersLeaveOnlyWholeRecords) {
    auto* relay = Relay();
    ASSERT_TRUE(relay);
    const std::string record = "{\"fields\":[{\"name\":\"file_name\",\"single_string\":\"" + std::string(9000, 'n') + "\"}]}";
    for (int round = 0; round < 12; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) {
                NSFRAMEWORK::ReportResult r{};
                relay->Send(&r, "web_upload_log", record.c_str(), 0);
            }
        }
        usleep(2000 + 1500 * round);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
    }
    std::vector<std::string> lines = Lines(config_.ReportFile());
    ASSERT_FALSE(lines.empty());
    std::size_t whole = 0, torn = 0;
    const std::size_t wholeLength = lines.front().size();
    for (const std::string& line : lines) {
        ASSERT_EQ(line.find("{\"type\"", 1), std::string::npos) << "two records on one line";
        ASSERT_LE(line.size(), wholeLength);
        if (line.size() == wholeLength && line.back() == '}') ++whole;
        else ++torn;
    }
    EXPECT_LE(torn, 12u);  // at most one per kill
    EXPECT_GT(whole, 12u);
    relay->Release();
}
#endif

}  // namespace
