// What the host records: report lines, pop-up calls and answers, loading rules.
#include <atomic>
#include <cstring>
#include <string>

#include <rapidjson/document.h>

#include "HostFixture.h"
#include "framework/common/HostClock.h"
#include "hixhost/HostRecords.h"

namespace {

using hixtest::HostFixture;

class Records : public HostFixture {};

TEST_F(Records, ReportFileHasOneJsonLinePerRecord) {
    auto* relay = static_cast<NSFRAMEWORK::IReportChannel*>(Create("module.relay.dll", NSFRAMEWORK::IID_ReportChannel));
    ASSERT_NE(relay, nullptr);
    const std::string first = R"({"fields":[{"name":"file_name","value_type":0,"single_string":"a\"b\\c"}]})";
    const std::string second = "{\"x\":\"\xE4\xB8\xAD\n\"}";
    int64_t before = hixfw::HostClock::UnixSeconds();
    NSFRAMEWORK::ReportResult result;
    std::memset(&result, 0x55, sizeof result);
    EXPECT_EQ(relay->Send(&result, "web_upload_log", first.c_str(), 0), 0);
    EXPECT_EQ(result.code, 0);
    EXPECT_STREQ(result.message, "accepted");
    config_.SetReportAnswer(-7, "channel down");
    Apply(config_);
    EXPECT_EQ(relay->Send(&result, "process_log", second.c_str(), 0), -7);
    EXPECT_EQ(result.code, -7);
    EXPECT_STREQ(result.message, "channel down");
    EXPECT_EQ(relay->Send(nullptr, "web_upload_log", "{}", 0), Base::kRofFail);
    EXPECT_EQ(relay->Send(&result, nullptr, "{}", 0), Base::kRofFail);
    EXPECT_EQ(relay->Send(&result, "web_upload_log", nullptr, 0), Base::kRofFail);
    relay->Release();

    // Each line on its own is a JSON object.
    std::string file = hixhost::HostRecords::ReadFile(config_.ReportFile());
    size_t lines = 0;
    for (size_t start = 0, end; (end = file.find('\n', start)) != std::string::npos; start = end + 1, ++lines) {
        rapidjson::Document d;
        d.Parse(file.c_str() + start, end - start);
        EXPECT_TRUE(!d.HasParseError() && d.IsObject()) << file.substr(start, end - start);
    }
    EXPECT_EQ(lines, 2u);
    auto reports = env_->Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].type, "web_upload_log");
    EXPECT_EQ(reports[0].record, first);
    EXPECT_EQ(reports[1].type, "process_log");
    EXPECT_EQ(reports[1].record, second);
    EXPECT_GE(reports[0].received, before);
    EXPECT_LE(reports[1].received, hixfw::HostClock::UnixSeconds());
    env_->ClearRecords();
    EXPECT_TRUE(env_->Reports().empty());
}

// A receiver as the module registers it: counts references and answers.
class Receiver : public NSFRAMEWORK::IActionReciver {
public:
    uint32_t HIX_ROF_CALL AddRef() override { return ++refs; }
    uint32_t HIX_ROF_CALL Release() override { return --refs; }
    int32_t HIX_ROF_CALL QueryInterface(const Base::RofIid*, void** out) override {
        *out = nullptr;
        return Base::kRofNoInterface;
    }
    void HIX_ROF_CALL OnResult(uint32_t n, int32_t a, uint32_t w, const char* k) override {
        ++calls;
        num = n;
        action = a;
        window = w;
        key = k;
    }
    std::atomic<uint32_t> refs{1};
    int calls = 0;
    uint32_t num = 0, window = 0;
    int32_t action = 0;
    std::string key;
};

TEST_F(Records, PopupPrintsAndAnswersThroughTheReceiver) {
    auto* popup = static_cast<NSFRAMEWORK::IPopupManager*>(Create("module.notifier.dll", NSFRAMEWORK::IID_PopupManager));
    ASSERT_NE(popup, nullptr);
    Receiver receiver, other;
    popup->SetReceiver(&receiver);
    EXPECT_EQ(receiver.refs, 2u);
    const std::string description = "{\n    \"type\": 7,\n    \"content\": \"plan.docx\\n\xE4\xB8\xAD\"\n}";

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(popup->ShowWindow(description.c_str()), 0);
    std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "----- hixhost pop-up window -----\n" + description + "\n----- end of pop-up window -----\n");
    EXPECT_EQ(receiver.calls, 0);  // no answer configured

    config_.SetPopupAnswer(5, 1, 12, "ok").SetShowWindowStatus(-1);
    Apply(config_);
    popup->BeginWindow();
    EXPECT_EQ(popup->ShowWindow(description.c_str()), -1);
    popup->EndWindow();
    EXPECT_EQ(receiver.calls, 1);
    EXPECT_EQ(receiver.num, 5u);
    EXPECT_EQ(receiver.action, 1);
    EXPECT_EQ(receiver.window, 12u);
    EXPECT_EQ(receiver.key, "ok");
    EXPECT_EQ(receiver.refs, 2u);  // the reference taken for the call is given back

    popup->SetReceiver(&other);  // replacing releases the previous receiver
    EXPECT_EQ(receiver.refs, 1u);
    popup->SetReceiver(nullptr);
    EXPECT_EQ(other.refs, 1u);
    EXPECT_EQ(popup->ShowWindow("{}"), -1);  // no receiver: nothing to answer
    EXPECT_EQ(other.calls, 0);
    popup->Release();

    auto descriptions = env_->PopupDescriptions();
    ASSERT_EQ(descriptions.size(), 3u);
    EXPECT_EQ(descriptions[0], description);
    std::string sequence;
    for (const auto& e : env_->PopupEvents()) sequence += e.event + " ";
    EXPECT_EQ(sequence, "receiver show begin show answer end receiver receiver show ");
}

TEST_F(Records, LeftOutLibraryMustNotBeLoadedAlready) {
    hixhost::HostConfig config = config_;
    config.SetLibraryPresent("Tervo.dll", false);
    hixhost::HostEnvironment second(config);
    std::string error;
    EXPECT_FALSE(second.Load(&error));
    EXPECT_NE(error.find("Tervo.dll"), std::string::npos);
}

TEST_F(Records, ExampleConfigurationIsTaken) {
    hixhost::HostConfig example;
    std::string error;
    ASSERT_TRUE(hixhost::HostConfig::FromFile(HIXHOST_EXAMPLE_CONFIG, example, &error)) << error;
    Apply(example);
    auto get = reinterpret_cast<NSFRAMEWORK::GetServiceInterfaceFn>(env_->LibraryExport("talvex.ext", "GetServiceInterface"));
    NSFRAMEWORK::SettingsError e{};
    int64_t max = 0;
    EXPECT_EQ(get()->GetInt64Value(&e, "client_management", "net_protection.web_upload.large_file.max_value", &max, 0), 0);
    EXPECT_EQ(max, 50);

    // Text that is no configuration is refused and the one in force stays.
    using ConfigureFn = int32_t(HIX_C_CALL*)(const char*);
    for (const std::string& lib : hixhost::HostEnvironment::LibraryFiles()) {
        auto configure = reinterpret_cast<ConfigureFn>(env_->LibraryExport(lib, "HixHostConfigure"));
        ASSERT_NE(configure, nullptr) << lib;
        EXPECT_NE(configure("[1]"), 0) << lib;
        EXPECT_NE(configure(nullptr), 0) << lib;
    }
    EXPECT_EQ(get()->GetInt64Value(&e, "client_management", "net_protection.web_upload.large_file.max_value", &max, 0), 0);
}

}  // namespace
