// Requests produced by real clients (curl, headless Chromium), captured by a loopback
// listener inside the test and fed through the upload parser: each yields exactly the
// files the client sent, byte for byte, with their names.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <signal.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "HttpTestSupport.h"

namespace {

bool OnPath(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ChromiumBinary() {
    if (const char* env = std::getenv("HIX_CHROMIUM")) return env;
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
        if (OnPath(name)) return name;
    }
    return std::string();
}

// Whether `buffer` holds one whole request (Content-Length or chunked framing).
bool RequestComplete(const std::string& buffer) {
    const size_t end = buffer.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    std::string head = buffer.substr(0, end);
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (head.find("transfer-encoding: chunked") != std::string::npos) {
        return buffer.size() >= end + 4 + 5 && buffer.compare(buffer.size() - 5, 5, "0\r\n\r\n") == 0;
    }
    const size_t at = head.find("content-length:");
    const size_t length = at == std::string::npos ? 0 : std::strtoul(head.c_str() + at + 15, nullptr, 10);
    return buffer.size() >= end + 4 + length;
}

// Loopback listener: answers GET with `page`, captures the first POST or PUT.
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

    // The captured upload request, or empty at the deadline.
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
            for (auto& c : clients) {
                if (c.first >= 0) open.push_back(std::move(c));
            }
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

// Runs the client in the background; once the upload is captured a client that lingers
// (a browser) is stopped through the process id it wrote.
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

class RealClients : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testing::TempDir() + "hix_real_clients_" + std::to_string(getpid());
        (void)!std::system(("mkdir -p " + dir_).c_str());
    }
    void TearDown() override { (void)!std::system(("rm -rf " + dir_).c_str()); }
    std::string WriteFile(const std::string& name, const std::string& data) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << data;
        return path;
    }
    std::string dir_;
};

using Files = std::vector<std::pair<std::string, std::string>>;

Files NamesAndBytes(const ParseResult& r) {
    Files out;
    for (const TestFile& f : r.files) out.emplace_back(f.fileName, f.fileData);
    return out;
}

const std::string kShuJu = "\xE6\x95\xB0\xE6\x8D\xAE";  // names are UTF-8, as sent

TEST_F(RealClients, Curl) {
    if (!OnPath("curl")) GTEST_SKIP() << "curl is not installed";
    const std::string one = TrickyBytes(5000, 11), two = TrickyBytes(3000, 12), big = TrickyBytes(300000, 13);
    const std::string pathOne = WriteFile("one.bin", one), pathTwo = WriteFile("two.bin", two);
    const std::string pathBig = WriteFile("big.bin", big);
    const std::string curl = "curl -sS -o /dev/null --max-time 30 -H 'Expect:' ";
    struct Case {
        const char* name;
        std::string args;  // {URL} is replaced
        bool multipart;
        Files files;
    } cases[] = {
        {"-F one file", "-F 'doc=@" + pathOne + ";filename=a b.bin' '{URL}/up'", true, {{"a b.bin", one}}},
        {"-F two files", "-F note=hello -F 'a=@" + pathOne + "' -F 'b=@" + pathTwo + ";filename=\xE6\x95\xB0\xE6\x8D\xAE.bin' '{URL}/up'",
         true, {{"one.bin", one}, {kShuJu + ".bin", two}}},
        {"--data-binary", "-H 'Content-Type: application/octet-stream' --data-binary '@" + pathOne + "' '{URL}/up?filename=raw.bin'",
         false, {{"raw.bin", one}}},
        {"-T PUT", "-H 'Content-Type: application/octet-stream' -T '" + pathTwo + "' '{URL}/put/dir/t.bin'", false,
         {{"t.bin", two}}},
        {"chunked octet-stream", "-H 'Content-Type: application/octet-stream' -H 'Transfer-Encoding: chunked' --data-binary '@" +
                                     pathBig + "' '{URL}/c?filename=chunked.bin'",
         false, {{"chunked.bin", big}}},
    };
    for (const Case& c : cases) {
        Listener listener("");
        std::string args = c.args;
        args.replace(args.find("{URL}"), 5, listener.Url(""));
        const std::string request = CaptureFrom(curl + args, listener, std::chrono::seconds(40));
        ASSERT_FALSE(request.empty()) << c.name << ": curl sent nothing";
        const ParseResult r = ParseRequest(request);
        EXPECT_EQ(r.multipart, c.multipart) << c.name;
        EXPECT_EQ(r.octetStream, !c.multipart) << c.name;
        EXPECT_EQ(NamesAndBytes(r), c.files) << c.name;
        if (std::string(c.name) == "chunked octet-stream") {
            EXPECT_NE(request.find("Transfer-Encoding: chunked"), std::string::npos);
        }
    }
}

TEST_F(RealClients, ChromiumFormUpload) {
    const std::string chromium = ChromiumBinary();
    if (chromium.empty()) GTEST_SKIP() << "no Chromium found (set HIX_CHROMIUM to its path)";
    // The page fills the form's file input and submits the form, as a user choosing a file would.
    const std::string page = R"(<!doctype html><html><head><meta charset="utf-8"></head><body>
<form id="f" method="post" action="/upload" enctype="multipart/form-data">
<input type="text" name="note" value="hello"><input type="file" name="doc" id="d"></form>
<script>
const n = 20000, bytes = new Uint8Array(n);
for (let i = 0; i < n; i++) bytes[i] = (i * 37 + 11) & 255;
for (let i = 100; i + 4 < n; i += 997) { bytes[i] = 13; bytes[i + 1] = 10; bytes[i + 2] = 45; bytes[i + 3] = 45; }
const dt = new DataTransfer();
dt.items.add(new File([bytes], "数据 report.bin", {type: "application/octet-stream"}));
document.getElementById("d").files = dt.files;
document.getElementById("f").submit();
</script></body></html>)";
    std::string expected(20000, '\0');
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<char>((i * 37 + 11) & 255);
    for (size_t i = 100; i + 4 < expected.size(); i += 997) expected.replace(i, 4, "\r\n--");

    Listener listener(page);
    const std::string pidFile = dir_ + "/chromium.pid";
    std::string command = "sh -c 'echo $$ > " + pidFile + "; exec timeout 90 " + chromium + (geteuid() == 0 ? " --no-sandbox" : "") +
                          " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
                          " --disable-component-update --disable-sync --user-data-dir=" + dir_ + "/profile" +
                          " --virtual-time-budget=20000 --dump-dom " + listener.Url("/") + "' >/dev/null 2>&1";
    const std::string request = CaptureFrom(command, listener, std::chrono::seconds(90), pidFile);
    ASSERT_FALSE(request.empty()) << "Chromium sent no form upload";
    const ParseResult r = ParseRequest(request);
    EXPECT_TRUE(r.multipart);
    EXPECT_EQ(NamesAndBytes(r), (Files{{kShuJu + " report.bin", expected}}));
}

}  // namespace
