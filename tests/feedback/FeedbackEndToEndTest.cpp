// Through the built library, as the agent drives it: the module's exports and its
// slot-ordered faces, the stand-alone host's report file and pop-up records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hixhost/HostEnvironment.h"
#include "hixsdk/HixModuleKit.h"

namespace {

using DLPSUBMODULE::HttpRequestPayload;
using DLPSUBMODULE::NetFilterEvent;
using hixhost::HostConfig;
using hixhost::HostEnvironment;

// Calls entry `slot` of the table of `object`, as a C host would.
template <class R, class... A>
R CallSlot(void* object, int slot, A... args) {
    using Fn = R(HIX_KIT_CALL*)(void*, A...);
    void** table = *static_cast<void***>(object);
    Fn fn;
    std::memcpy(&fn, &table[slot], sizeof fn);
    return fn(object, args...);
}

constexpr int kModuleInit = 0;
constexpr int kRelease = 1;
constexpr int kOnModulePolicy = 9;
constexpr int kOnHttpRecevice = 10;

const uint32_t kOneMiB = 1024 * 1024;

struct Part {
    std::string fileName;
    std::string data;
};

std::string MultipartRequest(const std::string& host, const std::vector<Part>& parts) {
    std::string body;
    for (const Part& p : parts)
        body += "--XyZb\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + p.fileName +
                "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + p.data + "\r\n";
    body += "--XyZb--\r\n";
    return "POST /upload/add?x=1 HTTP/1.1\r\nHost: " + host +
           "\r\nContent-Type: multipart/form-data; boundary=XyZb\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

HostConfig BaseConfig(const std::string& folder) {
    HostConfig config = HostConfig::ForWorkFolder(folder);
    config.SetBool("net_protection.enabled", true)
        .SetBool("net_protection.web_upload.enabled", true)
        .SetBool("net_protection.web_upload.large_file.enabled", true)
        .SetInt64("net_protection.web_upload.large_file.max_value", 1)
        .SetInt64("net_protection.web_upload.large_file.permit", 0)
        .SetJson("net_protection.web_upload.white_list.list", "[{\"url\":\"files.example.com\",\"type\":\"txt\"}]")
        .SetBool("net_protection.web_upload.dlp.enabled", false)
        .SetBool("net_protection.web_upload.message.enabled", true)
        .SetString("net_protection.web_upload.message", "Uploads are blocked");
    return config;
}

class FeedbackEndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new std::string(HostEnvironment::MakeWorkFolder("feedback-e2e"));
        host_ = new HostEnvironment(BaseConfig(*folder_));
        std::string error;
        ASSERT_TRUE(host_->Load(&error)) << error;
        ASSERT_TRUE(host_->LoadModule(&error)) << error;
        auto create = host_->ModuleFunction<DLPSUBMODULE::CreateDlpModuleFn>(DLPSUBMODULE::kCreateDlpModuleExport);
        ASSERT_NE(nullptr, create);
        module_ = create();
        ASSERT_NE(nullptr, module_);
        CallSlot<bool>(module_, kModuleInit);
    }
    static void TearDownTestSuite() {
        if (module_) CallSlot<void>(module_, kRelease);
        module_ = nullptr;
    }

    void SetUp() override { ASSERT_NE(nullptr, module_) << "the module library could not be loaded"; }

    // Applies the base policy with `change` made to it and has the module read it again.
    void Policy(void (*change)(HostConfig&)) {
        HostConfig config = BaseConfig(*folder_);
        if (change) change(config);
        std::string error;
        ASSERT_TRUE(host_->Apply(config, &error)) << error;
        CallSlot<bool>(module_, kOnModulePolicy, uint32_t{0}, "policy");
        host_->ClearRecords();
    }

    uint32_t Upload(const std::string& request) {
        HttpRequestPayload payload{};
        payload.length = static_cast<uint32_t>(request.size());
        payload.data = request.data();
        NetFilterEvent event{};
        std::strcpy(event.remoteAddress, "10.0.0.5");
        event.remotePort = 80;
        event.subKind = 2;
        event.kind = 1;
        event.payload = &payload;
        return CallSlot<uint32_t>(module_, kOnHttpRecevice, static_cast<const NetFilterEvent*>(&event),
                                  static_cast<const HttpRequestPayload*>(&payload));
    }

    std::vector<std::string> Shown() const { return host_->PopupDescriptions(); }

    static std::string* folder_;
    static HostEnvironment* host_;
    static void* module_;
};

std::string* FeedbackEndToEndTest::folder_ = nullptr;
HostEnvironment* FeedbackEndToEndTest::host_ = nullptr;
void* FeedbackEndToEndTest::module_ = nullptr;

std::string FieldOf(const std::string& record, const char* name) {
    const std::string marker = std::string("\"name\":\"") + name + "\",";
    const size_t at = record.find(marker);
    if (at == std::string::npos) return "";
    return record.substr(at, record.find('}', at) - at);
}

TEST_F(FeedbackEndToEndTest, ForbiddenUploadLeavesOneRecordAndOneWindow) {
    Policy(nullptr);
    const uint32_t verdict = Upload(MultipartRequest("files.example.com", {{"plan.docx", std::string(kOneMiB + 1, 'x')}}));
    EXPECT_EQ(DLPSUBMODULE::kVerdictForbidden, verdict);

    const auto reports = host_->Reports();
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ("web_upload_log", reports[0].type);
    EXPECT_EQ("\"name\":\"file_name\",\"value_type\":0,\"single_string\":\"plan.docx\"", FieldOf(reports[0].record, "file_name"));
    EXPECT_EQ("\"name\":\"upload_url\",\"value_type\":0,\"single_string\":\"files.example.com/upload/add?x=1\"",
              FieldOf(reports[0].record, "upload_url"));
    EXPECT_EQ("\"name\":\"result\",\"value_type\":2,\"single_integer\":0", FieldOf(reports[0].record, "result"));

    const auto shown = Shown();
    ASSERT_EQ(1u, shown.size());
    EXPECT_NE(std::string::npos, shown[0].find("\"content\": \"plan.docxUploads are blocked\\n\",\n")) << shown[0];
    std::vector<std::string> events;
    for (const auto& e : host_->PopupEvents()) events.push_back(e.event);
    EXPECT_EQ((std::vector<std::string>{"begin", "show", "end"}), events);
}

TEST_F(FeedbackEndToEndTest, AllowedUploadLeavesOneRecordAndNoWindow) {
    Policy([](HostConfig& c) { c.SetInt64("net_protection.web_upload.large_file.permit", 1); });
    const uint32_t verdict = Upload(MultipartRequest("files.example.com", {{"plan.docx", std::string(kOneMiB + 1, 'x')}}));
    EXPECT_EQ(DLPSUBMODULE::kVerdictAllowed, verdict);
    const auto reports = host_->Reports();
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ("\"name\":\"result\",\"value_type\":2,\"single_integer\":1", FieldOf(reports[0].record, "result"));
    EXPECT_TRUE(Shown().empty());
}

TEST_F(FeedbackEndToEndTest, LaterForbiddenFileIsReportedUnderItsOwnName) {
    Policy(nullptr);
    const uint32_t verdict = Upload(MultipartRequest(
        "files.example.com", {{"notes.txt", "hello"}, {"plan.docx", std::string(kOneMiB + 1, 'x')}}));
    EXPECT_EQ(DLPSUBMODULE::kVerdictForbidden, verdict);
    const auto reports = host_->Reports();
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ("\"name\":\"file_name\",\"value_type\":0,\"single_string\":\"plan.docx\"", FieldOf(reports[0].record, "file_name"));
    const auto shown = Shown();
    ASSERT_EQ(1u, shown.size());
    EXPECT_NE(std::string::npos, shown[0].find("\"content\": \"plan.docxUploads are blocked\\n\"")) << shown[0];
}

TEST_F(FeedbackEndToEndTest, MessageOffOrPermissionRefusedShowsNoWindow) {
    const std::string request = MultipartRequest("files.example.com", {{"plan.docx", std::string(kOneMiB + 1, 'x')}});
    Policy([](HostConfig& c) { c.SetBool("net_protection.web_upload.message.enabled", false); });
    uint32_t verdict = Upload(request);
    EXPECT_EQ(DLPSUBMODULE::kVerdictForbidden, verdict);
    EXPECT_EQ(1u, host_->Reports().size());
    EXPECT_TRUE(host_->PopupEvents().empty());

    Policy([](HostConfig& c) { c.SetPopupPermission(0); });
    verdict = Upload(request);
    EXPECT_EQ(DLPSUBMODULE::kVerdictForbidden, verdict);
    EXPECT_EQ(1u, host_->Reports().size());
    EXPECT_TRUE(host_->PopupEvents().empty());
}

}  // namespace
