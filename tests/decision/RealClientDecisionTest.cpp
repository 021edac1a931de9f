// Uploads of the sensitive document made by real clients (curl, headless Chromium), captured
// byte for byte by a loopback listener inside the test and delivered to the module as the
// network filter delivers them: each is forbidden, and its audit record names the file.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "DecisionHost.h"
#include "hixtest/RealClients.h"

namespace {

using hixtest::CaptureFrom;
using hixtest::ChromiumBinary;
using hixtest::Listener;
using hixtest::OnPath;

const std::string kSensitiveFile = HIX_SENSITIVE_FILE;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> RecordFileNames(const std::vector<hixhost::ReportRecord>& reports) {
    std::vector<std::string> names;
    for (const hixhost::ReportRecord& report : reports) {
        rapidjson::Document doc;
        doc.Parse(report.record.c_str());
        if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("fields") || !doc["fields"].IsArray()) {
            names.push_back("<not a record: " + report.record + ">");
            continue;
        }
        for (const rapidjson::Value& f : doc["fields"].GetArray())
            if (f.IsObject() && f.HasMember("name") && f["name"].IsString() &&
                std::string(f["name"].GetString()) == "file_name" && f.HasMember("single_string") &&
                f["single_string"].IsString())
                names.push_back(f["single_string"].GetString());
    }
    return names;
}

// A JavaScript string literal of text.
std::string JsString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

class RealClientDecision : public ::testing::Test {
protected:
    void SetUp() override {
        sensitive_ = ReadAll(kSensitiveFile);
        ASSERT_FALSE(sensitive_.empty()) << kSensitiveFile;
        host_.reset(new decision::DecisionHost("real-clients"));
        host_->InstallEngine();
        host_->Register(sensitive_, 0, "payroll-2026.csv");
        host_->SetPolicy(true, 50);
        host_->SetMessage(true, " is blocked by company policy.");
        host_->StartModule();
        dir_ = host_->WorkFolder() + "/clients";
        (void)!std::system(("mkdir -p '" + dir_ + "'").c_str());
    }

    // Delivers the captured request: forbidden, and a record names the file.
    void ExpectForbidden(const std::string& what, const std::string& request, const std::string& name) {
        SCOPED_TRACE(what);
        ASSERT_FALSE(request.empty()) << "the client sent nothing";
        host_->ClearRecords();
        EXPECT_EQ(host_->Deliver(request, "198.51.100.20", 80), DLPSUBMODULE::kVerdictForbidden)
            << request.substr(0, request.find("\r\n\r\n"));
        const std::vector<std::string> names = RecordFileNames(host_->Host().Reports());
        EXPECT_TRUE(std::find(names.begin(), names.end(), name) != names.end())
            << "no record names " << name << "; records name: " << ::testing::PrintToString(names);
    }

    std::string sensitive_;
    std::string dir_;
    std::unique_ptr<decision::DecisionHost> host_;
};

TEST_F(RealClientDecision, Curl) {
    if (!OnPath("curl")) GTEST_SKIP() << "curl is not installed";
    // A body that a client library writes with a CR LF before its first delimiter.
    const std::string boundary = "b0undary7f3a";
    const std::string preamble = "\r\n--" + boundary +
                                 "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"payroll-2026.csv\"\r\n"
                                 "Content-Type: text/csv\r\n\r\n" + sensitive_ + "\r\n--" + boundary + "--\r\n";
    std::ofstream(dir_ + "/preamble.body", std::ios::binary) << preamble;

    const std::string curl = "curl -sS -o /dev/null --max-time 30 -H 'Expect:' ";
    struct Case {
        const char* what;
        std::string args;  // {URL} is replaced by the listener's address
        const char* name;
    } cases[] = {
        {"curl -T without a type", "-T '" + kSensitiveFile + "' '{URL}/dav/'", "payroll-2026.csv"},
        {"PUT typed application/pdf",
         "-T '" + kSensitiveFile + "' -H 'Content-Type: application/pdf' '{URL}/files/payroll-2026.csv'",
         "payroll-2026.csv"},
        {"CR LF before the first delimiter",
         "-H 'Content-Type: multipart/form-data; boundary=" + boundary + "' --data-binary '@" + dir_ +
             "/preamble.body' '{URL}/upload'",
         "payroll-2026.csv"},
    };
    for (const Case& c : cases) {
        Listener listener("");
        std::string args = c.args;
        args.replace(args.find("{URL}"), 5, listener.Url(""));
        const std::string request = CaptureFrom(curl + args, listener, std::chrono::seconds(40));
        ExpectForbidden(c.what, request, c.name);
    }
}

TEST_F(RealClientDecision, ChromiumFormDataWithBlob) {
    const std::string chromium = ChromiumBinary();
    if (chromium.empty()) GTEST_SKIP() << "no Chromium found (set HIX_CHROMIUM to its path)";
    // The page posts a FormData holding the document as a Blob: the part's file name is "blob".
    const std::string page = "<!doctype html><html><head><meta charset=\"utf-8\"></head><body><script>\n"
                             "const fd = new FormData();\nfd.append(\"note\", \"quarterly\");\n"
                             "fd.append(\"file\", new Blob([" + JsString(sensitive_) + "]));\n"
                             "fetch(\"/api/upload\", {method: \"POST\", body: fd});\n</script></body></html>";
    Listener listener(page);
    const std::string pidFile = dir_ + "/chromium.pid";
    const std::string command =
        "sh -c 'echo $$ > " + pidFile + "; export TMPDIR=" + dir_ + "; exec timeout 90 " + chromium +
        (geteuid() == 0 ? " --no-sandbox" : "") +
        " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
        " --disable-component-update --disable-sync --user-data-dir=" + dir_ + "/profile" +
        " --virtual-time-budget=20000 --dump-dom " + listener.Url("/") + "' >/dev/null 2>&1";
    const std::string request = CaptureFrom(command, listener, std::chrono::seconds(90), pidFile);
    ASSERT_NE(request.find("filename=\"blob\""), std::string::npos) << request.substr(0, 600);
    ExpectForbidden("Chromium FormData with a Blob", request, "blob");
}

}  // namespace
