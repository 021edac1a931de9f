// What the module decides for whole captured buffers, through the built module as a host
// drives it: every file part, every request of a buffer, raw bodies of file media types,
// multipart/related and mixed, requests that cannot be read (refused with a named anomaly),
// the bounds and the settings that change them, and hostile nesting.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CaptureSupport.h"
#include "DecisionTest.h"
#include "hixtest/TestBytes.h"

using decision::Bytes;
using decision::DecisionHost;
using decision::MultipartRequest;

namespace fs = std::filesystem;

namespace {

const std::string kSensitive = Bytes(3000, 99);  // registered with count 0
const std::string kClean = Bytes(2000, 5);

std::string WithLength(const std::string& head, const std::string& body) {
    return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string Part(const std::string& headers, const std::string& data) {
    return "--XyZ\r\n" + headers + "\r\n\r\n" + data + "\r\n";
}

std::string Multipart(const std::string& type, const std::string& body, const std::string& target = "/upload") {
    return WithLength("POST " + target + " HTTP/1.1\r\nHost: files.example.com\r\nContent-Type: " + type +
                          "; boundary=XyZ\r\n",
                      body);
}

std::string Raw(const std::string& method, const std::string& target, const std::string& type,
                const std::string& body) {
    std::string head = method + " " + target + " HTTP/1.1\r\nHost: files.example.com\r\n";
    if (!type.empty()) head += "Content-Type: " + type + "\r\n";
    return WithLength(head, body);
}

struct Row {
    const char* what;
    std::string request;
    int32_t verdict;
    std::vector<std::string> records;  // file name:result of each audit record
    const char* line;                  // a log line that must be there (or null)
};

std::string Base64(const std::string& data) {
    static const char* const a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < data.size(); i += 3) {
        uint32_t v = static_cast<uint8_t>(data[i]) << 16;
        if (i + 1 < data.size()) v |= static_cast<uint8_t>(data[i + 1]) << 8;
        if (i + 2 < data.size()) v |= static_cast<uint8_t>(data[i + 2]);
        out += a[(v >> 18) & 63];
        out += a[(v >> 12) & 63];
        out += i + 1 < data.size() ? a[(v >> 6) & 63] : '=';
        out += i + 2 < data.size() ? a[v & 63] : '=';
        if (out.size() % 78 == 76) out += "\r\n";
    }
    return out;
}

std::string QuotedPrintable(const std::string& data) {
    std::string out;
    char hex[4];
    for (unsigned char c : data) {
        std::snprintf(hex, sizeof hex, "=%02X", c);
        out += hex;
        if (out.size() % 75 == 72) out += "=\r\n";
    }
    return out;
}

class BufferDecisionTest : public decision::DecisionTest {
protected:
    void SetUp() override {
        MakeHost(kSensitive, 1);
        host_->SetMessage(true, " is blocked");
    }
    void Settings(const std::string& text) {
        const fs::path folder = fs::path(host_->ProgramFolder()) / "hix";
        fs::create_directories(folder);
        std::ofstream(folder / "HixWebUploadFileCtrl.ini", std::ios::binary | std::ios::trunc) << text;
    }
    // The file names of the audit records, in order, and whether each was allowed.
    std::vector<std::string> Records() const {
        std::vector<std::string> out;
        for (const auto& r : host_->Host().Reports()) {
            const std::string key = "\"file_name\",\"value_type\":0,\"single_string\":\"";
            const size_t at = r.record.find(key);
            std::string name = at == std::string::npos ? "?" : r.record.substr(at + key.size());
            name = name.substr(0, name.find('"'));
            const bool allowed = r.record.find("\"single_integer\":1") != std::string::npos;
            out.push_back(name + (allowed ? ":allowed" : ":forbidden"));
        }
        return out;
    }

    void RunRows(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            host_->ClearRecords();
            EXPECT_EQ(host_->Deliver(row.request), row.verdict);
            EXPECT_EQ(Records(), row.records);
            if (row.line) {
                EXPECT_EQ(Lines(row.line), 1u) << row.line;
            }
        }
    }
};

}  // namespace

TEST_F(BufferDecisionTest, EveryFilePartIsDecided) {
    Start();
    RunRows({
                {"a blob the target does not name", Multipart("multipart/form-data",
                    Part("Content-Disposition: form-data; name=\"f\"; filename=\"blob\"\r\nContent-Type: text/csv",
                         kSensitive) + "--XyZ--\r\n", "/upload?x=1"),
                 2, {"blob:forbidden"}, "filename:blob upload forbidden"},
                {"an empty file name with data", Multipart("multipart/form-data",
                    Part("Content-Disposition: form-data; name=\"f\"; filename=\"\"", kSensitive) + "--XyZ--\r\n"),
                 2, {":forbidden"}, "filename:, filesize:3000"},
                {"an empty file input is no file", Multipart("multipart/form-data",
                    Part("Content-Disposition: form-data; name=\"f\"; filename=\"\"", "") +
                    Part("Content-Disposition: form-data; name=\"t\"", "text") + "--XyZ--\r\n"),
                 1, {":allowed"}, "fileArray.size:0"},
                // Parts of multipart/related and mixed bodies: a file name or a type other than
                // the metadata ones (JSON, XML) makes a file; its name from the file name, the
                // type's name, or none.
                {"multipart/related with JSON metadata", Multipart("multipart/related",
                    Part("Content-Type: application/json; charset=UTF-8", "{\"name\":\"x.csv\"}") +
                    Part("Content-Type: text/csv", kClean) +
                    Part("Content-Type: application/octet-stream; name=\"pay.csv\"", kSensitive) + "--XyZ--\r\n"),
                 2, {"pay.csv:forbidden"}, "fileArray.size:2"},
                {"multipart/mixed with a named part", Multipart("multipart/mixed",
                    Part("Content-Disposition: attachment; filename=\"m.csv\"\r\nContent-Type: text/csv", kSensitive) +
                    "--XyZ--\r\n"),
                 2, {"m.csv:forbidden"}, nullptr},
                {"any other multipart type", Multipart("multipart/alternative",
                    Part("Content-Type: application/pdf; name=\"alt.pdf\"", kSensitive) + "--XyZ--\r\n"),
                 2, {"alt.pdf:forbidden"}, nullptr},
                {"a multipart type without a boundary: the body is one file",
                 Raw("PUT", "/dav/nb.csv", "multipart/form-data", kSensitive), 2, {"nb.csv:forbidden"}, nullptr},
                {"multipart/mixed with an unnamed binary part", Multipart("multipart/mixed",
                    Part("Content-Type: image/png", kSensitive) + "--XyZ--\r\n"),
                 2, {":forbidden"}, nullptr},
                {"a typed field before a named file: the record names the file", Multipart("multipart/form-data",
                    Part("Content-Disposition: form-data; name=\"meta\"\r\nContent-Type: application/json", "{}") +
                    Part("Content-Disposition: form-data; name=\"f\"; filename=\"n.txt\"", kClean) + "--XyZ--\r\n"),
                 1, {"n.txt:allowed"}, nullptr},
                {"a form with text fields only stays allowed", Multipart("multipart/form-data",
                    Part("Content-Disposition: form-data; name=\"t\"", kSensitive) + "--XyZ--\r\n"),
                 1, {":allowed"}, nullptr},
    });
}

TEST_F(BufferDecisionTest, RawBodiesOfFileMediaTypes) {
    Start();
    RunRows({
                {"PUT without a type (curl -T)", Raw("PUT", "/dav/pay.csv", "", kSensitive), 2, {"pay.csv:forbidden"},
                 nullptr},
                {"PUT typed application/pdf", Raw("PUT", "/dav/r.pdf", "application/pdf", kSensitive), 2,
                 {"r.pdf:forbidden"}, nullptr},
                {"PATCH of any other type", Raw("PATCH", "/files/7?filename=p.bin", "application/x-custom", kSensitive),
                 2, {"p.bin:forbidden"}, nullptr},
                {"POST typed image/png", Raw("POST", "/up?filename=i.png", "image/png", kSensitive), 2,
                 {"i.png:forbidden"}, nullptr},
                {"POST typed application/zip", Raw("POST", "/up", "application/zip", kClean), 1, {":allowed"}, nullptr},
                {"tus: application/offset+octet-stream", Raw("PATCH", "/files/abc", "application/offset+octet-stream",
                                                             kSensitive),
                 2, {"abc:forbidden"}, nullptr},
                {"POST typed application/offset+octet-stream", Raw("POST", "/files/abc",
                                                                  "application/offset+octet-stream", kSensitive),
                 2, {":forbidden"}, nullptr},
                // A script's File or ArrayBuffer: sent with the file's type, or with none.
                {"PUT typed text (a .txt or .csv put from a page)",
                 Raw("PUT", "/dav/x.txt", "text/plain; charset=utf-8", kSensitive), 2, {"x.txt:forbidden"}, nullptr},
                {"POST typed text/csv", Raw("POST", "/api/x", "text/csv", kSensitive), 2, {":forbidden"}, nullptr},
                {"POST without a type", Raw("POST", "/api/x", "", kSensitive), 2, {":forbidden"}, nullptr},
                // Forms, JSON, XML and other text posts stay what they are.
                {"PUT typed JSON", Raw("PUT", "/api/x", "application/json", "{\"a\":1}"), 0, {}, nullptr},
                {"PUT typed +xml", Raw("PUT", "/api/x", "application/atom+xml", "<a/>"), 0, {}, nullptr},
                {"PUT typed text/xml", Raw("PUT", "/api/x", "text/xml", kSensitive), 0, {}, nullptr},
                {"POST typed text/plain", Raw("POST", "/api/x", "text/plain", kSensitive), 0, {}, nullptr},
                {"GET with a body", Raw("GET", "/x", "application/pdf", kSensitive), 0, {}, nullptr},
    });
}

TEST_F(BufferDecisionTest, EveryRequestOfTheBufferCounts) {
    Start();
    const std::string upload = MultipartRequest({{"pay.csv", kSensitive}});
    const std::string clean = MultipartRequest({{"ok.txt", kClean}});
    const std::string get = decision::GetRequest();
    RunRows({
                {"an upload and one byte of the next request", upload + "G", 2, {"pay.csv:forbidden"}, nullptr},
                {"an upload and the head of the next", upload + "POST /x HTTP/1.1\r\nHost: h\r\n", 2,
                 {"pay.csv:forbidden"}, nullptr},
                {"a GET, then the upload", get + upload, 2, {"pay.csv:forbidden"}, nullptr},
                {"a clean upload, then the sensitive one", clean + upload, 2, {"ok.txt:allowed", "pay.csv:forbidden"},
                 nullptr},
                {"two clean uploads", clean + clean, 1, {"ok.txt:allowed", "ok.txt:allowed"}, nullptr},
                {"the upload cut by the buffer's end", upload.substr(0, upload.size() - 40), 2, {"pay.csv:forbidden"},
                 nullptr},
                {"GETs only", get + get, 0, {}, nullptr},
    });
    // One pop-up for the buffer, naming the file that decided.
    host_->ClearRecords();
    EXPECT_EQ(host_->Deliver(clean + upload + MultipartRequest({{"other.csv", kSensitive}})), 2);
    const auto popups = host_->Host().PopupDescriptions();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_NE(popups[0].find("pay.csv is blocked"), std::string::npos) << popups[0];
}

TEST_F(BufferDecisionTest, UnreadableRequestsAreRefusedWithTheirAnomaly) {
    Start();
    const std::string noDelimiter = Multipart("multipart/form-data", "no delimiter at all, only " + kSensitive);
    const std::string cutInDelimiter =
        Multipart("multipart/form-data", Part("Content-Disposition: form-data; name=\"f\"; filename=\"a\"", kSensitive));
    const std::string brokenChunks =
        "POST /upload HTTP/1.1\r\nHost: files.example.com\r\nContent-Type: application/octet-stream\r\n"
        "Transfer-Encoding: chunked\r\n\r\n10\r\n" + kSensitive.substr(0, 16) + "\r\nZZ\r\n";
    RunRows({
                // (Named multipart_no_delimiter, or multipart_parse_error where the parser refuses
                // what stands before a first delimiter.)
                {"a multipart body without a delimiter", noDelimiter, 2, {":forbidden"}, "anomaly:multipart_"},
                // PHP ends the part before a line that begins with the delimiter text, other
                // receivers keep it: the file one of them stores is not the one inspected.
                {"a line that looks like a delimiter", Multipart("multipart/form-data",
                    Part("Content-Disposition: form-data; name=\"f\"; filename=\"ok.txt\"",
                         kClean + "\r\n--XyZ-not-a-delimiter\r\n" + kClean) + "--XyZ--\r\n"),
                 2, {"ok.txt:forbidden"}, "anomaly:multipart_ambiguous, upload forbidden"},
                {"a chunk size that is not one", brokenChunks, 2, {":forbidden"},
                 "anomaly:http_framing_error, upload forbidden"},

                // A body that only ends early is decided on what it holds; a GET and a form with
                // text fields stay what they are.
                {"a multipart body cut inside its first delimiter", cutInDelimiter.substr(0, cutInDelimiter.find("--XyZ") + 4),
                 1, {":allowed"}, nullptr},
                {"a GET head http-parser refuses", "GET / HTTP/1.1\r\nX@Y: 1\r\n\r\n", 0, {}, nullptr},
                {"a form post", Raw("POST", "/f", "application/x-www-form-urlencoded", "a=1&b=2"), 0, {}, nullptr},
    });
    // The anomaly refusal gets the pop-up as any refusal does.
    host_->ClearRecords();
    EXPECT_EQ(host_->Deliver(noDelimiter), 2);
    EXPECT_EQ(host_->Host().PopupDescriptions().size(), 1u);
}

// Heads that http-parser refuses but lenient servers take are read leniently; the body is
// read from the buffer where it lies.
TEST_F(BufferDecisionTest, HeadsReadAsLenientServersReadThem) {
    Start();
    const std::string type = "Content-Type: application/octet-stream\r\n";
    const std::string length = "Content-Length: " + std::to_string(kSensitive.size()) + "\r\n\r\n";
    const std::string head = "POST /upload?filename=pay.csv HTTP/1.1\r\nHost: files.example.com\r\n";
    const std::string chunkedGzip = [&] {
        const std::string gz = hixtest::Deflated(kSensitive, 31);
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", gz.size());
        return head + type + "Transfer-Encoding: gzip, chunked\r\n\r\n" + size + gz + "\r\n0\r\n\r\n";
    }();
    RunRows({
        {"an @ in a header name", head + "X@Trace: 1\r\n" + type + length + kSensitive, 2, {"pay.csv:forbidden"},
         "filename:pay.csv, filesize:3000"},
        {"a control byte in a value", head + "X-Note: a\x01b\r\n" + type + length + kSensitive, 2,
         {"pay.csv:forbidden"}, nullptr},
        {"a head above 80 KiB", head + "Cookie: " + std::string(90000, 'c') + "\r\n" + type + length + kSensitive, 2,
         {"pay.csv:forbidden"}, nullptr},
        {"Transfer-Encoding: gzip, chunked", chunkedGzip, 2, {"pay.csv:forbidden"}, "filename:pay.csv, filesize:3000"},
        {"then another request", head + "X@Trace: 1\r\n" + type + "Content-Length: " + std::to_string(kClean.size()) +
                                     "\r\n\r\n" + kClean + MultipartRequest({{"b.csv", kSensitive}}),
         2, {"pay.csv:allowed", "b.csv:forbidden"}, nullptr},
    });
}

TEST_F(BufferDecisionTest, SettingsDecideOnTheFilesFoundAndBoundTheFiles) {
    // FailClosed=0: the unreadable request is decided on the files found.
    Settings("[Upload]\r\nFailClosed=0\r\nMaxFiles=3\r\nFileMediaTypes=application/x-custom\r\n");
    Start();
    host_->ClearRecords();
    EXPECT_EQ(host_->Deliver(Multipart("multipart/form-data", "nothing here")), 1);
    // (No delimiter, or a refused first byte where a preamble is not read.)
    EXPECT_EQ(host_->LogLinesWith("anomaly:multipart_").size(), 1u);
    EXPECT_EQ(Lines(", decided on the files found"), 1u);

    // MaxFiles=3: a fourth file part refuses the buffer without asking the engine.
    std::vector<decision::FilePart> four(4, decision::FilePart{"f.txt", kClean});
    host_->ClearRecords();
    EXPECT_EQ(host_->Deliver(MultipartRequest(four)), 2);
    EXPECT_EQ(Lines("anomaly:too_many_files, upload forbidden"), 1u);
    EXPECT_EQ(Lines("fileMd5_1K"), 0u);
    EXPECT_EQ(host_->Host().Reports().size(), 1u);
    host_->ClearRecords();
    EXPECT_EQ(host_->Deliver(MultipartRequest(std::vector<decision::FilePart>(3, decision::FilePart{"f.txt", kClean}))),
              1);

    // The file media types of a POST are the setting's.
    host_->ClearRecords();
    EXPECT_EQ(host_->Deliver(Raw("POST", "/up", "application/x-custom", kSensitive)), 2);
    EXPECT_EQ(host_->Deliver(Raw("POST", "/up", "image/png", kSensitive)), 0);
}

// Nesting without end in a webmail JSON body reaches the iterative parser only: the module
// answers, on both builds (the Windows one has 1 MiB thread stacks).
TEST_F(BufferDecisionTest, MillionDeepJsonNesting) {
    Settings("[Webmail]\r\nUploadHosts=mail.example.test\r\n");
    Start();
    const std::string deep(1000000, '[');
    for (const char* type : {"application/x-www-form-urlencoded", "text/xml"}) {
        SCOPED_TRACE(type);
        const std::string request = "POST /cgi-bin/upload HTTP/1.1\r\nHost: mail.example.test\r\nContent-Type: " +
                                    std::string(type) + "\r\nContent-Length: " + std::to_string(deep.size()) +
                                    "\r\n\r\n" + deep;
        EXPECT_EQ(host_->Deliver(request), 0);
    }
    const std::string objects = [] {
        std::string s;
        for (int i = 0; i < 500000; ++i) s += "{\"a\":";
        return s;
    }();
    EXPECT_EQ(host_->Deliver("POST /j HTTP/1.1\r\nHost: mail.example.test\r\nContent-Type: text/xml\r\n"
                             "Content-Length: " + std::to_string(objects.size()) + "\r\n\r\n" + objects),
              0);
}

TEST_F(BufferDecisionTest, CodedContentIsDecodedBeforeInspection) {
    Start();
    const std::string gz = hixtest::Deflated(kSensitive, 31), zl = hixtest::Deflated(kSensitive, 15), cleanGz = hixtest::Deflated(kClean, 31);
    const std::string bomb = hixtest::Deflated(std::string(3u << 20, 'A'), 31);  // 3 MiB from a few KiB
    const std::string multipartBody =
        Part("Content-Disposition: form-data; name=\"f\"; filename=\"pay.csv\"", kSensitive) + "--XyZ--\r\n";
    auto coded = [](const std::string& method, const std::string& type, const std::string& coding,
                    const std::string& body) {
        return WithLength(method + " /up?filename=pay.csv HTTP/1.1\r\nHost: files.example.com\r\nContent-Type: " + type +
                              "\r\nContent-Encoding: " + coding + "\r\n",
                          body);
    };
    RunRows({
        {"gzip octet-stream body", coded("POST", "application/octet-stream", "gzip", gz), 2, {"pay.csv:forbidden"},
         "filename:pay.csv, filesize:3000"},
        {"deflate octet-stream body", coded("PUT", "application/octet-stream", "deflate", zl), 2,
         {"pay.csv:forbidden"}, nullptr},
        {"gzip multipart body", coded("POST", "multipart/form-data; boundary=XyZ", "x-gzip",
                                      hixtest::Deflated(multipartBody, 31)),
         2, {"pay.csv:forbidden"}, nullptr},
        {"base64 part", Multipart("multipart/form-data",
                                  Part("Content-Disposition: form-data; name=\"f\"; filename=\"b.csv\"\r\n"
                                       "Content-Transfer-Encoding: base64", Base64(kSensitive)) + "--XyZ--\r\n"),
         2, {"b.csv:forbidden"}, "filename:b.csv, filesize:3000"},
        {"quoted-printable part", Multipart("multipart/mixed",
                                            Part("Content-Type: application/pdf; name=\"q.pdf\"\r\n"
                                                 "Content-Transfer-Encoding: quoted-printable",
                                                 QuotedPrintable(kSensitive)) + "--XyZ--\r\n"),
         2, {"q.pdf:forbidden"}, "filename:q.pdf, filesize:3000"},
        // A coded part is decided as sent too: receivers that do not undo the coding keep
        // those bytes, and raw text labelled base64 decodes to something else.
        {"raw bytes labelled base64", Multipart("multipart/form-data",
                                                Part("Content-Disposition: form-data; name=\"f\"; filename=\"r.csv\"\r\n"
                                                     "Content-Transfer-Encoding: base64", kSensitive) + "--XyZ--\r\n"),
         2, {"r.csv:forbidden"}, "filename:r.csv, filesize:3000"},
        {"bytes after the end of a gzip body", coded("PUT", "application/octet-stream", "gzip", cleanGz + kSensitive),
         2, {"pay.csv:forbidden"}, "anomaly:content_encoding_error, upload forbidden"},
        // A small body that inflates beyond the limit is large, never decoded whole.
        {"an inflate bomb", coded("POST", "application/octet-stream", "gzip", bomb), 2, {"pay.csv:forbidden"},
         "large file upload forbidden"},
        {"a gzip body that is not gzip", coded("POST", "application/octet-stream", "gzip", "not gzip at all"), 2,
         {":forbidden"}, "anomaly:content_encoding_error, upload forbidden"},
        {"a coding the module cannot undo", coded("POST", "application/octet-stream", "br", kSensitive), 2,
         {":forbidden"}, "anomaly:content_encoding_error, upload forbidden"},
        // A file found in an unreadable body is still decided first: the file names the refusal
        // when it decides it, the anomaly when the files found were cleared.
        {"a sensitive gzip stream cut short in a whole body", coded("POST", "application/octet-stream", "gzip",
                                                                    gz.substr(0, gz.size() - 12)),
         2, {"pay.csv:forbidden"}, "filename:pay.csv upload forbidden"},
        {"a clean gzip stream cut short in a whole body", coded("POST", "application/octet-stream", "gzip",
                                                                cleanGz.substr(0, cleanGz.size() - 12)),
         2, {"pay.csv:forbidden"}, "anomaly:content_encoding_error, upload forbidden"},
        // Cut by the buffer's end: decided on what decoded.
        {"a gzip body cut by the buffer", coded("POST", "application/octet-stream", "gzip", gz).substr(
             0, coded("POST", "application/octet-stream", "gzip", gz).size() - 12),
         2, {"pay.csv:forbidden"}, nullptr},
        {"a form post stays a form post", coded("POST", "application/x-www-form-urlencoded", "gzip", "x"), 0, {},
         nullptr},
    });
}

// Debug capture mode 1 takes a buffer in which any request is a multipart or octet-stream
// upload, not only when the last request is one.
TEST_F(BufferDecisionTest, CaptureModeOneSeesEveryRequestOfTheBuffer) {
    decision::CaptureFolder capture(*host_);
    Settings("[Debug]\r\nMode=1\r\n");
    Start();
    const std::string buffer = MultipartRequest({{"ok.txt", kClean}}) + "G";
    EXPECT_EQ(host_->Deliver(buffer), 1);
    const auto files = capture.Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.begin()->second, buffer);
    EXPECT_EQ(host_->Deliver(decision::GetRequest() + "G"), 0);
    EXPECT_EQ(capture.Files().size(), 1u);
}
