// The debug capture through the built module: the settings file read at initialisation,
// the four modes against each kind of request, the file's content and its private mode.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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
        {"[Debug]\r\nMode=-1\r\n", "yyyyyn"},  // 0xFFFFFFFF, as Windows reads it
        {"[Debug]\r\nMode=0x2\r\n", "yynynn"},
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

// A capture can hold passwords and cookies: it is a new file, readable and writable by its
// owner only, whatever stands at its name beforehand. Each row plants something at the next
// capture name; the plant (and whatever it points at) stays untouched and the request is
// captured under the number after it.
TEST(DebugCapture, PlantedNamesAreNeverOpened) {
    auto host = NewHost();
    CaptureFolder capture(*host);
    decision::WriteSettingsFile(*host, "[Debug]\r\nMode=3\r\n");
    host->StartModule();
    const std::filesystem::path victim = capture.AppData() / "victim.txt";
    const std::filesystem::path absent = capture.AppData() / "created-through-link.txt";
    const std::string victimText(5000, 'v');
    const bool root = geteuid() == 0;
    struct Case {
        const char* what;
        bool needsRoot;
        // Plants at name; answers false when it could not.
        std::function<bool(const std::filesystem::path& name)> plant;
    } cases[] = {
        {"an existing file open to everyone", false,
         [&](const std::filesystem::path& name) {
             std::ofstream(name, std::ios::binary) << victimText;
             return chmod(name.c_str(), 0666) == 0;
         }},
        {"a symbolic link to a file", false,
         [&](const std::filesystem::path& name) { return symlink(victim.c_str(), name.c_str()) == 0; }},
        {"a dangling symbolic link", false,
         [&](const std::filesystem::path& name) { return symlink(absent.c_str(), name.c_str()) == 0; }},
        {"a hard link to a file", false,
         [&](const std::filesystem::path& name) { return link(victim.c_str(), name.c_str()) == 0; }},
        {"another user's file", true,
         [&](const std::filesystem::path& name) {
             std::ofstream(name, std::ios::binary) << victimText;
             return chmod(name.c_str(), 0666) == 0 && chown(name.c_str(), 65534, 65534) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !root) {
            std::printf("skipped without root: %s\n", c.what);
            continue;
        }
        std::ofstream(victim, std::ios::binary | std::ios::trunc) << victimText;
        ASSERT_EQ(chmod(victim.c_str(), 0644), 0);
        capture.Clear();
        host->Deliver(decision::GetRequest("probe.example.com"));
        auto files = capture.Files();
        ASSERT_EQ(files.size(), 1u);
        const std::string prefix = "http_" + std::to_string(hix::platform::CurrentProcessId()) + "_";
        const uint32_t last = static_cast<uint32_t>(std::stoul(files.begin()->first.substr(prefix.size())));
        EXPECT_EQ(Mode(capture.Folder() / files.begin()->first), "600");

        const std::filesystem::path planted = capture.Folder() / CaptureFolder::Name(last + 1);
        ASSERT_TRUE(c.plant(planted));
        struct stat before {};
        ASSERT_EQ(lstat(planted.c_str(), &before), 0);
        host->ClearRecords();
        const std::string request = decision::GetRequest("second.example.com");
        host->Deliver(request);

        files = capture.Files();
        ASSERT_EQ(files.count(CaptureFolder::Name(last + 2)), 1u);
        EXPECT_EQ(files[CaptureFolder::Name(last + 2)], request);
        EXPECT_EQ(Mode(capture.Folder() / CaptureFolder::Name(last + 2)), "600");
        struct stat after {};
        ASSERT_EQ(lstat(planted.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        std::ifstream in(victim, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), victimText);
        EXPECT_EQ(Mode(victim), "644");
        EXPECT_FALSE(std::filesystem::exists(absent));
        EXPECT_EQ(host->LogLinesWith("1 capture name(s) already taken, not reused").size(), 1u);
        std::filesystem::remove(planted);
    }
}

// A capture folder that is a link leads somewhere the administrator did not make: nothing
// is written through it.
TEST(DebugCapture, LinkedCaptureFolderIsNotUsed) {
    auto host = NewHost();
    CaptureFolder capture(*host);
    decision::WriteSettingsFile(*host, "[Debug]\r\nMode=3\r\n");
    host->StartModule();
    const std::filesystem::path elsewhere = capture.AppData() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::remove_all(capture.Folder());
    std::filesystem::create_directory_symlink(elsewhere, capture.Folder());
    host->ClearRecords();
    host->Deliver(decision::GetRequest());
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    EXPECT_EQ(host->LogLinesWith("is a link or reparse point, nothing captured").size(), 1u);
    std::filesystem::remove(capture.Folder());
    std::filesystem::create_directories(capture.Folder());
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
