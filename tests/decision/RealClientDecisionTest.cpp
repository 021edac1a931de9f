// Uploads of the sensitive document made by real clients (curl, headless Chromium), captured
// byte for byte by a loopback listener inside the test and delivered to the module as the
// network filter delivers them: each is forbidden, and its audit record names the file.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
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
#include <thread>
#include <vector>

#include "DecisionHost.h"

namespace {

const std::string kSensitiveFile = HIX_SENSITIVE_FILE;

bool OnPath(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ChromiumBinary() {
    if (const char* env = std::getenv("HIX_CHROMIUM")) return env;
    for (const char* name : {"chromium", "chromium-browser"})
        if (OnPath(name)) return name;
    return std::string();
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether buffer holds one whole request (Content-Length or chunked framing).
bool RequestComplete(const std::string& buffer) {
    const size_t end = buffer.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    std::string head = buffer.substr(0, end);
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (head.find("transfer-encoding: chunked") != std::string::npos)
        return buffer.size() >= end + 9 && buffer.compare(buffer.size() - 5, 5, "0\r\n\r\n") == 0;
    const size_t at = head.find("content-length:");
    const size_t length = at == std::string::npos ? 0 : std::strtoul(head.c_str() + at + 15, nullptr, 10);
    return buffer.size() >= end + 4 + length;
}

// Loopback listener: answers GET / with page, captures the first POST or PUT whole.
class Listener {
public:
    explicit Listener(std::string page) : page_(std::move(page)) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(fd_, 16);
        socklen_t size = sizeof address;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { close(fd_); }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    std::string Capture(std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::vector<std::pair<int, std::string>> clients;
        std::string captured;
        while (captured.empty() && std::chrono::steady_clock::now() < deadline) {
            std::vector<pollfd> fds{{fd_, POLLIN, 0}};
            for (auto& c : clients) fds.push_back({c.first, POLLIN, 0});
            if (poll(fds.data(), fds.size(), 200) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                const int client = accept(fd_, nullptr, nullptr);
                if (client >= 0) clients.emplace_back(client, std::string());
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
                auto& c = clients[i - 1];
                char buffer[65536];
                const ssize_t n = recv(c.first, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    close(c.first);
                    c.first = -1;
                    continue;
                }
                c.second.append(buffer, static_cast<size_t>(n));
                if (!RequestComplete(c.second)) continue;
                const bool upload = c.second.compare(0, 5, "POST ") == 0 || c.second.compare(0, 4, "PUT ") == 0;
                const std::string body = upload || c.second.compare(0, 6, "GET / ") != 0 ? "ok" : page_;
                const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                                           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
                (void)!send(c.first, answer.data(), answer.size(), MSG_NOSIGNAL);
                if (upload) captured = c.second;
                close(c.first);
                c.first = -1;
            }
            std::vector<std::pair<int, std::string>> open;
            for (auto& c : clients)
                if (c.first >= 0) open.push_back(std::move(c));
            clients.swap(open);
        }
        for (auto& c : clients) close(c.first);
        return captured;
    }

private:
    int fd_ = -1;
    int port_ = 0;
    std::string page_;
};

// Runs the client in the background; a client that lingers (a browser) is stopped through
// the process id it wrote once the upload is captured.
std::string CaptureFrom(const std::string& command, Listener& listener, std::chrono::seconds limit,
                        const std::string& pidFile = std::string()) {
    std::thread client([command] { (void)!std::system(command.c_str()); });
    std::string captured = listener.Capture(limit);
    if (!pidFile.empty()) {
        std::ifstream in(pidFile);
        long pid = 0;
        if (in >> pid && pid > 1) kill(static_cast<pid_t>(pid), SIGTERM);
    }
    client.join();
    return captured;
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
        "sh -c 'echo $$ > " + pidFile + "; exec timeout 90 " + chromium + (geteuid() == 0 ? " --no-sandbox" : "") +
        " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
        " --disable-component-update --disable-sync --user-data-dir=" + dir_ + "/profile" +
        " --virtual-time-budget=20000 --dump-dom " + listener.Url("/") + "' >/dev/null 2>&1";
    const std::string request = CaptureFrom(command, listener, std::chrono::seconds(90), pidFile);
    ASSERT_NE(request.find("filename=\"blob\""), std::string::npos) << request.substr(0, 600);
    ExpectForbidden("Chromium FormData with a Blob", request, "blob");
}

}  // namespace
