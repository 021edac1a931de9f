// The module log against the stand-alone host's log, memory and path services. The log
// reads its settings once per process, so each settings case (HIX_LOG_CASE) runs in a
// process of its own; the default process runs the cases that need no settings file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "DebugOutputCapture.h"
#include "hixhost/HostEnvironment.h"
#include "log/ModuleLog.h"
#include "platform/Platform.h"

namespace {

using hixhost::HostConfig;
using hixhost::HostEnvironment;
using hixhost::LogEntry;

void ClearErrors() {
    errno = 0;
    hix::platform::SetLastErrorCode(0);
}

// One statement at a known source line.
constexpr int kEmitLine = __LINE__ + 3;
void Emit(int level) {
    ClearErrors();
    HIX_LOG(level, L"LogProbe::Emit", L"level %d", level);
}

std::string EmitText(int level) {
    return "line:" + std::to_string(kEmitLine) + " LogProbe::Emit: level " + std::to_string(level) +
           " LastError=0 errno=0";
}

std::vector<LogEntry> Entries(const HostEnvironment& host, const std::string& kind) {
    std::vector<LogEntry> out;
    for (const LogEntry& e : host.LogEntries())
        if (e.kind == kind) out.push_back(e);
    return out;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string Utf8(const std::wstring& wide) {
    std::string out;
    for (wchar_t c : wide) {
        auto u = static_cast<uint32_t>(c);
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

// ---- the process without a settings file ---------------------------------------------------

class LogDefault : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string folder = HostEnvironment::MakeWorkFolder("log-default");
        host_ = new HostEnvironment(HostConfig::ForWorkFolder(folder));
        std::string error;
        ASSERT_TRUE(host_->Load(&error)) << error;
    }
    void SetUp() override { host_->ClearRecords(); }
    static HostEnvironment* host_;
};
HostEnvironment* LogDefault::host_ = nullptr;

TEST_F(LogDefault, LevelsAtOrAboveThirtyReachTheLogServiceWithTheirOwnLevel) {
    Emit(25);
    Emit(30);
    Emit(35);
    const std::vector<LogEntry> lines = Entries(*host_, "LINE");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, 30);
    EXPECT_EQ(lines[0].text, EmitText(30));
    EXPECT_EQ(lines[1].level, 35);
    EXPECT_EQ(lines[1].text, EmitText(35));
    EXPECT_EQ(host_->LiveBlocks(), 0);
}

TEST_F(LogDefault, SecondFormattingResolvesTheMessageDirectivesOnly) {
    struct Case {
        std::function<void()> statement;
        std::string expected;  // after "line:N "
    };
    int line = 0;
    const std::vector<Case> cases = {
        {[&] { ClearErrors(); line = __LINE__; HIX_LOG(30, L"A::B", L"n=%d u=%u s=%s", -4, 4000000000u, L"abc"); },
         "A::B: n=-4 u=4000000000 s=abc LastError=0 errno=0"},
        {[&] { ClearErrors(); line = __LINE__; HIX_LOG(30, L"A::B", L"big=%I64d", -1099511627776LL); },
         "A::B: big=-1099511627776 LastError=0 errno=0"},
        {[&] { ClearErrors(); line = __LINE__; HIX_LOG(30, L"A::B", L"100%% sure"); },
         "A::B: 100% sure LastError=0 errno=0"},
        {[&] { ClearErrors(); line = __LINE__; HIX_LOG(30, L"A::B", L"name:%s", L"\u6587\u4ef6.txt"); },
         "A::B: name:" + Utf8(L"\u6587\u4ef6") + ".txt LastError=0 errno=0"},
        {[&] { hix::platform::SetLastErrorCode(5); errno = 2; line = __LINE__; HIX_LOG(30, L"A::B", L"x"); },
         "A::B: x LastError=5 errno=2"},
    };
    for (const Case& c : cases) {
        host_->ClearRecords();
        c.statement();
        const std::vector<LogEntry> lines = Entries(*host_, "LINE");
        ASSERT_EQ(lines.size(), 1u) << c.expected;
        EXPECT_EQ(lines[0].text, "line:" + std::to_string(line) + " " + c.expected);
    }
}

TEST_F(LogDefault, FirstFormattingIsCutAt4095Units) {
    const std::wstring longFormat(5000, L'x');
    ClearErrors();
    const int line = __LINE__ + 1;
    HIX_LOG(30, L"A::B", longFormat.c_str());
    const std::vector<LogEntry> lines = Entries(*host_, "LINE");
    ASSERT_EQ(lines.size(), 1u);
    const std::string head = "line:" + std::to_string(line) + " A::B: ";
    EXPECT_EQ(lines[0].text, head + std::string(4095 - head.size(), 'x'));
}

TEST_F(LogDefault, SecondFormattingIsSizedToTheWholeLine) {
    const std::wstring longArgument(6000, L'y');
    ClearErrors();
    const int line = __LINE__ + 1;
    HIX_LOG(30, L"A::B", L"[%s]", longArgument.c_str());
    const std::vector<LogEntry> lines = Entries(*host_, "LINE");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text,
              "line:" + std::to_string(line) + " A::B: [" + std::string(6000, 'y') + "] LastError=0 errno=0");
}

TEST_F(LogDefault, StatementsFromManyThreadsAllArrive) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 25; ++i) Emit(30);
        });
    for (std::thread& t : threads) t.join();
    const std::vector<LogEntry> lines = Entries(*host_, "LINE");
    EXPECT_EQ(lines.size(), 200u);
    for (const LogEntry& e : lines) EXPECT_EQ(e.text, EmitText(30));
    EXPECT_EQ(host_->LiveBlocks(), 0);
}

// ---- one process per settings case ---------------------------------------------------------

struct SettingsCase {
    const char* name;
    const char* settingsFile;  // content of dslog.dat; null: no file
    std::function<void(HostConfig&)> configure;
    std::vector<int> hostLevels;  // levels of 25, 30, 35 that reach the log service
    bool toDebugger;              // 30 and 35 go to the debugger output instead
    int bindingThreshold;         // the threshold given to the log service, -1: no binding
};

const std::vector<SettingsCase>& SettingsCases() {
    static const std::vector<SettingsCase> cases = {
        {"module_key_after", "log_level=25\nHixWebUploadFileCtrl_log_level=35\n", nullptr, {35}, false, 35},
        {"module_key_before", "HixWebUploadFileCtrl_log_level=35\nlog_level=25\n", nullptr, {35}, false, 35},
        {"log_level_only", "log_level=25\n", nullptr, {25, 30, 35}, false, 25},
        {"last_repeat_wins", "log_level=35\nlog_level=25\n", nullptr, {25, 30, 35}, false, 25},
        {"decimal_prefix", "log_level=  31abc\n", nullptr, {35}, false, 31},
        {"no_digits", "log_level=abc\n", nullptr, {25, 30, 35}, false, 0},
        {"blanks_around_equals", "log_level = 25\n", nullptr, {30, 35}, false, 30},
        {"key_case_matters", "LOG_LEVEL=25\n", nullptr, {30, 35}, false, 30},
        {"empty_line_ends_reading", "log_level=35\n\nlog_level=25\nlog_to_debugview=1\n", nullptr, {35}, false, 35},
        {"crlf_lines", "log_level=25\r\nlog_to_debugview=0\r\n", nullptr, {25, 30, 35}, false, 25},
        {"long_line_ends_reading",
         "log_level=25\nx=" "0123456789012345678901234567890123456789012345678901234567890123456789"
         "0123456789012345678901234567890123456789012345678901234567890123456789"
         "0123456789012345678901234567890123456789012345678901234567890123456789"
         "0123456789012345678901234567890123456789012345678901234567890123456789\nlog_level=35\n",
         nullptr, {25, 30, 35}, false, 25},
        {"debugview_on", "log_to_debugview=1\n", nullptr, {}, true, -1},
        {"debugview_true", "log_to_debugview=true\n", nullptr, {30, 35}, false, 30},
        {"debugview_one_blank", "log_to_debugview=1 \n", nullptr, {30, 35}, false, 30},
        {"debugview_then_off", "log_to_debugview=1\nlog_to_debugview=2\n", nullptr, {30, 35}, false, 30},
        // Missing host services: the line is lost, nothing breaks.
        {"no_log_service", nullptr, [](HostConfig& c) { c.SetInterfacePresent("LogService", false); }, {}, false, -1},
        {"no_memory_service", nullptr, [](HostConfig& c) { c.SetInterfacePresent("MemoryService", false); }, {}, false,
         -1},
        {"memory_gives_no_block", nullptr, [](HostConfig& c) { c.SetFailAllocations(true); }, {}, false, -1},
        {"log_service_refuses", nullptr, [](HostConfig& c) { c.SetLogWriteAnswer(1); }, {}, false, 30},
        {"no_core_service", nullptr, [](HostConfig& c) { c.SetServicePresent("module.core", false); }, {}, false, -1},
        {"no_rofbase", nullptr, [](HostConfig& c) { c.SetLibraryPresent("RofBase.dll", false); }, {}, false, -1},
        // Without the path service the file is never read: defaults.
        {"no_path_service", "log_level=25\nlog_to_debugview=1\n",
         [](HostConfig& c) { c.SetInterfacePresent("PathService", false); }, {30, 35}, false, 30},
        {"no_log_settings_folder", "log_level=25\n", [](HostConfig& c) { c.SetLogSettingsFolder(""); }, {30, 35},
         false, 30},
        // Without the host's text conversion the module's own key is still read (its name
        // needs no conversion); "_log_level" is no key of its.
        {"no_text_conversion", "HixWebUploadFileCtrl_log_level=25\n_log_level=35\nlog_level=35\n",
         [](HostConfig& c) { c.SetInterfacePresent("RofBase.dll:UtilityService", false); }, {25, 30, 35}, false, 25},
    };
    return cases;
}

TEST(LogSettingsCase, FromEnvironment) {
    const char* wanted = std::getenv("HIX_LOG_CASE");
    if (!wanted) GTEST_SKIP() << "runs in a process of its own, chosen by HIX_LOG_CASE";
    const SettingsCase* found = nullptr;
    for (const SettingsCase& c : SettingsCases())
        if (std::string(c.name) == wanted) found = &c;
    ASSERT_NE(found, nullptr) << wanted;
    const SettingsCase& c = *found;

    const std::string folder = HostEnvironment::MakeWorkFolder(std::string("log-") + c.name);
    HostConfig config = HostConfig::ForWorkFolder(folder);
    if (c.settingsFile) WriteFile(HostEnvironment::JoinPath(config.LogSettingsFolder(), "dslog.dat"), c.settingsFile);
    if (c.configure) c.configure(config);
    HostEnvironment host(config);
    std::string error;
    ASSERT_TRUE(host.Load(&error)) << error;

    std::string debugText;
    {
        DebugOutputCapture capture;
        Emit(25);
        Emit(30);
        Emit(35);
        debugText = capture.Text();
    }

    std::vector<int> levels;
    for (const LogEntry& e : Entries(host, "LINE")) {
        levels.push_back(e.level);
        EXPECT_EQ(e.text, EmitText(e.level));
    }
    EXPECT_EQ(levels, c.hostLevels);
    if (c.toDebugger) {
        EXPECT_EQ(debugText, "[HixWebUploadFileCtrl]" + EmitText(30) + "[HixWebUploadFileCtrl]" + EmitText(35));
    } else {
        EXPECT_EQ(debugText.find("HixWebUploadFileCtrl"), std::string::npos) << debugText;
    }
    const std::vector<LogEntry> thresholds = Entries(host, "THRESHOLD");
    if (c.bindingThreshold < 0) {
        EXPECT_TRUE(thresholds.empty());
    } else {
        ASSERT_EQ(thresholds.size(), 1u);
        EXPECT_EQ(thresholds[0].level, c.bindingThreshold);
        const std::vector<LogEntry> names = Entries(host, "NAME");
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0].text, "HixWebUploadFileCtrl");
        const std::vector<LogEntry> options = Entries(host, "OPTIONS");
        ASSERT_EQ(options.size(), 1u);
        EXPECT_EQ(options[0].text, "0,7,0,0");
    }
    if (host.LibraryHandle("module.core.dll")) {
        EXPECT_EQ(host.LiveBlocks(), 0);
    }
}

}  // namespace
