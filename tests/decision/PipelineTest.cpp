// The upload pipeline through the built module, hosted by the stand-alone host: the
// decision order, the white list, requests that are not decided, the report and the pop-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DecisionTest.h"

using decision::Bytes;
using decision::DecisionHost;
using decision::FilePart;
using decision::MultipartRequest;

namespace {

constexpr size_t kMiB = 1048576;
const std::string kSensitive = Bytes(3000, 99);  // registered with count 0
const std::string kAllowedLine = "<lambda_1>::operator (): upload allowed";

class PipelineTest : public decision::DecisionTest {
protected:
    void SetUp() override { MakeHost(kSensitive, 1); }
};

}  // namespace

TEST_F(PipelineTest, DecisionOrder) {
    struct Case {
        const char* what;
        uint64_t maxMB;
        bool permit;
        bool largeFileEnabled;
        std::vector<FilePart> files;
        int32_t verdict;
        std::vector<std::string> linesPresent;
        std::vector<std::string> linesAbsent;
    };
    const std::string exact = Bytes(kMiB, 1), oneMore = Bytes(kMiB + 1, 2);
    const Case cases[] = {
        {"exactly the limit is not large", 1, false, true, {{"exact.bin", exact}}, 1,
         {"filename:exact.bin, filesize:1048576", "sentCount_1K:1", kAllowedLine},
         {"large file upload"}},
        {"one byte more is large", 1, false, true, {{"big.bin", oneMore}}, 2,
         {"filename:big.bin, filesize:1048577", "large file upload forbidden"}, {"fileMd5_1K"}},
        {"large permitted, the small file is still inspected", 1, true, true,
         {{"big.bin", oneMore}, {"small.bin", kSensitive}}, 2,
         {"large file upload allowed", "filename:small.bin upload forbidden"}, {}},
        {"large permitted and a clean small file", 1, true, true, {{"big.bin", oneMore}, {"ok.bin", Bytes(10, 3)}},
         1, {"large file upload allowed", "fileName:ok.bin, fileMd5_1K", kAllowedLine}, {"fileName:big.bin"}},
        {"the first forbidden file ends the loop", 50, false, true,
         {{"first.bin", kSensitive}, {"second.bin", Bytes(10, 4)}}, 2,
         {"filename:first.bin upload forbidden"}, {"filename:second.bin"}},
        {"without the large-file rule size never matters", 1, false, false, {{"big.bin", oneMore}}, 1,
         {"fileName:big.bin, fileMd5_remain"}, {"large file upload"}},
        {"a limit of 4096 MiB does not wrap", 4096, false, true, {{"big.bin", oneMore}}, 1, {}, {"large file"}},
        {"a form without a file is allowed", 50, false, true, {}, 1, {"fileArray.size:0", kAllowedLine}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host_->SetPolicy(true, c.maxMB, c.permit, c.largeFileEnabled);
        Start();
        EXPECT_EQ(host_->Deliver(MultipartRequest(c.files)), c.verdict);
        for (const std::string& line : c.linesPresent) EXPECT_EQ(Lines(line), 1u) << line;
        for (const std::string& line : c.linesAbsent) EXPECT_EQ(Lines(line), 0u) << line;
        EXPECT_EQ(host_->Host().Reports().size(), 1u);
    }
}

TEST_F(PipelineTest, WhiteList) {
    struct Case {
        const char* what;
        std::string whiteList;
        std::string remoteAddress;
        uint32_t port;
        std::string hostHeader;
        std::string target;
        std::string fileName;
        int32_t verdict;  // 1: white-listed, 2: inspected (and forbidden)
    };
    const Case cases[] = {
        {"address pattern", R"([{"url":"10.*.*.*","type":""}])", "10.1.2.3", 80, "h", "/u", "a.bin", 1},
        {"pattern pieces are whole", R"([{"url":"10.*.*.*","type":""}])", "100.1.2.3", 80, "h", "/u", "a.bin", 2},
        {"pieces compare as text", R"([{"url":"010.1.2.3","type":""}])", "10.1.2.3", 80, "h", "/u", "a.bin", 2},
        {"all pieces given", R"([{"url":"10.1.2.3","type":""}])", "10.1.2.3", 80, "h", "/u", "a.bin", 1},
        {"a first piece of 0 is a host name", R"([{"url":"0.cdn.example.com","type":""}])", "10.1.2.3", 80,
         "0.cdn.example.com", "/u", "a.bin", 1},
        {"host names ignore letter case", R"([{"url":"Files.Example.COM","type":""}])", "10.1.2.3", 80,
         "files.example.com", "/u", "a.bin", 1},
        {"a Host with a port is another name", R"([{"url":"files.example.com","type":""}])", "10.1.2.3", 8080,
         "files.example.com:8080", "/u", "a.bin", 2},
        {"an IPv6 peer fails every entry", R"([{"url":"files.example.com","type":""},{"url":"*.*.*.*","type":""}])",
         "2001:db8::1", 80, "files.example.com", "/u", "a.bin", 2},
        {"the port must match", R"([{"url":"files.example.com:8080","type":""}])", "10.1.2.3", 80,
         "files.example.com", "/u", "a.bin", 2},
        {"a matching port", R"([{"url":"files.example.com:8080","type":""}])", "10.1.2.3", 8080,
         "files.example.com", "/u", "a.bin", 1},
        {"path found in the request path", R"([{"url":"files.example.com/box/in","type":""}])", "10.1.2.3", 80,
         "files.example.com", "/api/box/in/put?x=1", "a.bin", 1},
        {"path only in the query does not count", R"([{"url":"files.example.com/box","type":""}])", "10.1.2.3", 80,
         "files.example.com", "/api?to=box", "a.bin", 2},
        {"types ignore letter case", R"([{"url":"*.*.*.*","type":"DOC,pdf"}])", "10.1.2.3", 80, "h", "/u", "a.doc", 1},
        {"types ignore letter case (file)", R"([{"url":"*.*.*.*","type":"DOC,pdf"}])", "10.1.2.3", 80, "h", "/u",
         "b.PDF", 1},
        {"a longer extension is another", R"([{"url":"*.*.*.*","type":"DOC,pdf"}])", "10.1.2.3", 80, "h", "/u",
         "c.docx", 2},
        {"a name without extension", R"([{"url":"*.*.*.*","type":"DOC,pdf"}])", "10.1.2.3", 80, "h", "/u", "README",
         2},
        {"several entries contribute", R"([{"url":"*.*.*.*","type":"txt"},{"url":"h","type":"pdf"}])", "10.1.2.3", 80,
         "h", "/u", "b.pdf", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host_->SetWhiteList(c.whiteList);
        Start();
        EXPECT_EQ(host_->Deliver(MultipartRequest({{c.fileName, kSensitive}}, c.hostHeader, c.target), c.remoteAddress,
                                 c.port),
                  c.verdict);
        EXPECT_EQ(Lines("filename:" + c.fileName + " is in WhiteUrlList, upload allowed"), c.verdict == 1 ? 1u : 0u);
        EXPECT_EQ(Lines("ip:" + c.remoteAddress + ", port:" + std::to_string(c.port)), 1u);
    }
}

TEST_F(PipelineTest, RequestsThatAreNotDecided) {
    Start();
    struct Case {
        const char* what;
        std::string request;
        uint32_t subKind;
        int32_t verdict;
    } cases[] = {
        {"form-encoded", decision::BodyRequest("application/x-www-form-urlencoded", "a=1&b=2"), 2, 0},
        {"XML", decision::BodyRequest("text/xml", "<a>1</a>"), 2, 0},
        {"GET", decision::GetRequest(), 2, 0},
        {"sub-kind 1", MultipartRequest({{"a.bin", kSensitive}}), 1, 0},
        {"sub-kind 3", MultipartRequest({{"a.bin", kSensitive}}), 3, 0},
        {"octet-stream is decided", decision::BodyRequest("application/octet-stream", kSensitive), 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host_->ClearRecords();
        EXPECT_EQ(host_->Deliver(c.request, "192.0.2.1", 80, c.subKind), c.verdict);
        EXPECT_EQ(host_->Host().Reports().size(), c.verdict == 0 ? 0u : 1u);
        EXPECT_TRUE(host_->Host().PopupDescriptions().empty());
    }
    // A buffer in which no request begins (garbage, an empty one) after an upload carries
    // none of that upload's facts: it is not decided and not reported.
    for (const std::string& stale : {std::string("\x01\x02 not a request"), std::string()}) {
        SCOPED_TRACE("no request after an upload");
        EXPECT_EQ(host_->Deliver(MultipartRequest({{"a.bin", kSensitive}})), 2);
        host_->ClearRecords();
        EXPECT_EQ(host_->Deliver(stale), 0);
        EXPECT_TRUE(host_->Host().Reports().empty());
    }
    // Kind 2 is the same as kind 1; protection off decides nothing.
    EXPECT_EQ(host_->Deliver(MultipartRequest({{"a.bin", kSensitive}}), "192.0.2.1", 80, 2, 2), 2);
    host_->SetPolicy(false);
    Start();
    EXPECT_EQ(host_->Deliver(MultipartRequest({{"a.bin", kSensitive}})), 0);
    EXPECT_TRUE(host_->Host().Reports().empty());
}

// The record and the pop-up of a refusal name the file that decided it; an allowed request
// names its first file.
TEST_F(PipelineTest, ReportAndPopupNameTheDecidingFile) {
    host_->SetMessage(true, "Upload blocked by policy");
    Start();
    EXPECT_EQ(host_->Deliver(MultipartRequest({{"first.txt", Bytes(10, 5)}, {"second.bin", kSensitive}})), 2);
    auto reports = host_->Host().Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].type, "web_upload_log");
    EXPECT_NE(reports[0].record.find("second.bin"), std::string::npos);
    EXPECT_EQ(reports[0].record.find("first.txt"), std::string::npos);
    EXPECT_NE(reports[0].record.find("files.example.com/upload"), std::string::npos);
    auto popups = host_->Host().PopupDescriptions();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_NE(popups[0].find("second.binUpload blocked by policy"), std::string::npos) << popups[0];

    // A large file decides as well.
    host_->ClearRecords();
    EXPECT_EQ(host_->Deliver(MultipartRequest({{"small.txt", Bytes(10, 5)}, {"huge.bin", Bytes(kMiB + 1, 8)}})), 2);
    ASSERT_EQ(host_->Host().Reports().size(), 1u);
    EXPECT_NE(host_->Host().Reports()[0].record.find("huge.bin"), std::string::npos);

    // Allowed: a report naming the first file, no pop-up. Forbidden without the message: a
    // report, no pop-up.
    host_->ClearRecords();
    EXPECT_EQ(host_->Deliver(MultipartRequest({{"ok.txt", Bytes(10, 6)}, {"ok2.txt", Bytes(10, 7)}})), 1);
    ASSERT_EQ(host_->Host().Reports().size(), 1u);
    EXPECT_NE(host_->Host().Reports()[0].record.find("ok.txt"), std::string::npos);
    EXPECT_TRUE(host_->Host().PopupDescriptions().empty());
    host_->SetMessage(false, "Upload blocked by policy");
    Start();
    EXPECT_EQ(host_->Deliver(MultipartRequest({{"a.bin", kSensitive}})), 2);
    EXPECT_EQ(host_->Host().Reports().size(), 1u);
    EXPECT_TRUE(host_->Host().PopupDescriptions().empty());
}

TEST_F(PipelineTest, PopupNeedsTheHostsPermission) {
    host_->SetMessage(true, "blocked");
    host_->Config().SetPopupPermission(0);
    Start();
    EXPECT_EQ(host_->Deliver(MultipartRequest({{"a.bin", kSensitive}})), 2);
    EXPECT_TRUE(host_->Host().PopupDescriptions().empty());
    EXPECT_EQ(host_->Host().Reports().size(), 1u);
}
