// The debug capture through the built module: the settings file read at initialisation,
// the four modes against each kind of request, the file's content and its private mode.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CaptureSupport.h"
#include "DecisionHost.h"

using decision::Bytes;
using decision::CaptureFolder;
using decision::DecisionHost;
using decision::MultipartRequest;

namespace {

std::unique_ptr<DecisionHost> NewHost() {
    std::unique_ptr<DecisionHost> host(
        new DecisionHost(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    host->InstallEngine();
    host->SetPolicy(true);
    return host;
}

}  // namespace

TEST(DebugCapture, ModesAgainstRequests) {
    auto host = NewHost();
    CaptureFolder capture(*host);
    const std::vector<std::pair<const char*, std::string>> requests = {
        {"multipart POST", MultipartRequest({{"a.txt", Bytes(100, 1)}})},
        {"multipart PUT", MultipartRequest({{"a.txt", Bytes(100, 1)}}, "files.example.com", "/upload", "PUT")},
        {"multipart GET", MultipartRequest({{"a.txt", Bytes(100, 1)}}, "files.example.com", "/upload", "GET")},
        {"form-encoded POST", decision::BodyRequest("application/x-www-form-urlencoded", "a=1")},
        {"GET", decision::GetRequest()},
        {"empty buffer", std::string()},
    };
    struct Case {
        const char* settings;  // null: no settings file
        std::string captured;  // one letter per request: y captured, n not
    } cases[] = {
        {nullptr, "nnnnnn"},
        {"[Other]\r\nMode=3\r\n", "yynnnn"},  // no [Debug]: mode 1
        {"[Debug]\r\n", "yynnnn"},            // no Mode: mode 1
        {"[Debug]\r\nMode=0\r\n", "nnnnnn"},
        {"[Debug]\r\nMode=1\r\n", "yynnnn"},
        {"[Debug]\r\nMode=2\r\n", "yynynn"},
        {"[Debug]\r\nMode=3\r\n", "yyyyyn"},
        {"[Debug]\r\nMode=9\r\n", "yyyyyn"},
        {"[Debug]\r\nMode=on\r\n", "nnnnnn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings ? c.settings : "no settings file");
        if (c.settings)
            decision::WriteSettingsFile(*host, c.settings);
        else
            decision::RemoveSettingsFile(*host);
        host->StartModule();
        for (size_t i = 0; i < requests.size(); ++i) {
            SCOPED_TRACE(requests[i].first);
            capture.Clear();
            host->Deliver(requests[i].second);
            auto files = capture.Files();
            ASSERT_EQ(files.size(), c.captured[i] == 'y' ? 1u : 0u);
            if (!files.empty()) {
                EXPECT_EQ(files.begin()->second, requests[i].second);  // byte for byte
            }
        }
    }
}

TEST(DebugCapture, SettingsFolderInsteadOfFileAndProtectionOff) {
    auto host = NewHost();
    CaptureFolder capture(*host);
    std::filesystem::create_directories(std::filesystem::path(host->ProgramFolder()) / "hix" /
                                        "HixWebUploadFileCtrl.ini");
    host->StartModule();
    host->Deliver(MultipartRequest({{"a.txt", "x"}}));
    EXPECT_TRUE(capture.Files().empty());

    decision::RemoveSettingsFile(*host);
    decision::WriteSettingsFile(*host, "[Debug]\r\nMode=3\r\n");
    host->SetPolicy(false);
    host->StartModule();
    host->Deliver(MultipartRequest({{"a.txt", "x"}}));
    EXPECT_TRUE(capture.Files().empty());

    // The mode is read once: a changed file needs a new module object.
    host->SetPolicy(true);
    host->StartModule();
    decision::WriteSettingsFile(*host, "[Debug]\r\nMode=0\r\n");
    host->Deliver(decision::GetRequest());
    EXPECT_EQ(capture.Files().size(), 1u);
}

#ifndef _WIN32
// On Linux the capture folder can be pointed anywhere and the file mode read back (wine keeps
// no DACL that a program sets: it answers one made up from the file's mode).
namespace {

std::string Mode(const std::filesystem::path& file) {
    struct stat st {};
    if (stat(file.string().c_str(), &st) != 0) return "unreadable";
    char bits[8];
    std::snprintf(bits, sizeof bits, "%03o", static_cast<unsigned>(st.st_mode & 0777));
    return bits;
}

}  // namespace

// A capture can hold passwords and cookies: a new file, and an existing one of the same name
// that the capture truncates, end up readable and writable by their owner only.
TEST(DebugCapture, CaptureFilesArePrivate) {
    auto host = NewHost();
    CaptureFolder capture(*host);
    decision::WriteSettingsFile(*host, "[Debug]\r\nMode=3\r\n");
    host->StartModule();
    host->Deliver(decision::GetRequest());
    auto files = capture.Files();
    ASSERT_EQ(files.size(), 1u);
    const std::string first = files.begin()->first;
    EXPECT_EQ(Mode(capture.Folder() / first), "600");

    // The next number's file already exists, open to everyone and longer than the request.
    const std::string prefix = "http_" + std::to_string(hix::platform::CurrentProcessId()) + "_";
    const uint32_t next = static_cast<uint32_t>(std::stoul(first.substr(prefix.size()))) + 1;
    const std::filesystem::path existing = capture.Folder() / CaptureFolder::Name(next);
    std::ofstream(existing, std::ios::binary) << std::string(5000, 'x');
    chmod(existing.string().c_str(), 0666);
    const std::string request = decision::GetRequest("second.example.com");
    host->Deliver(request);
    files = capture.Files();
    ASSERT_EQ(files.count(CaptureFolder::Name(next)), 1u);
    EXPECT_EQ(files[CaptureFolder::Name(next)], request);
    EXPECT_EQ(Mode(existing), "600");
}

TEST(DebugCapture, NoApplicationDataFolder) {
    auto host = NewHost();
    CaptureFolder capture(*host);
    decision::WriteSettingsFile(*host, "[Debug]\r\nMode=3\r\n");
    host->StartModule();
    // A folder below a plain file can be neither found nor created.
    std::ofstream(capture.AppData().parent_path() / "plain-file") << "x";
    setenv("HIX_COMMON_APPDATA", (capture.AppData().parent_path() / "plain-file" / "appdata").string().c_str(), 1);
    host->ClearRecords();
    EXPECT_EQ(host->Deliver(MultipartRequest({{"a.txt", Bytes(10, 1)}})), 1);
    EXPECT_EQ(host->LogLinesWith("programdataDir.empty()").size(), 1u);
}
#endif
