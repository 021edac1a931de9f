// Real clients against `webupload-host serve`: curl in its usual upload shapes, several
// at once, and headless Chromium submitting the served file form. The serve process runs
// on the demo agent's layout (engine with payroll-2026.csv registered as sensitive, size
// limit 1 MiB, pop-up on); every decided request must leave one report record.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "DevToolsBrowser.h"

namespace {

const std::string kSource = HIX_SOURCE_DIR;
const std::string kBin = HIX_BIN_DIR;
const std::string kWork = HIX_E2E_WORK_DIR;
const std::string kFiles = kSource + "/examples/files";
const std::string kMessage = "is blocked by company policy";

struct Reply {
    int status = 0;
    std::string body;
};

class ServeEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        signal(SIGPIPE, SIG_IGN);
        e2e::RunResult layout = e2e::LayOutDemo(kSource, kBin, kWork);
        ASSERT_EQ(layout.exitCode, 0) << layout.out;
        // A 1.5 MiB file above the size limit, and a 3 MiB one above the request bound.
        std::ofstream(kWork + "/large.bin") << std::string(1536 * 1024, 'L');
        std::ofstream(kWork + "/huge.bin") << std::string(3 * 1024 * 1024, 'H');

        server_ = new e2e::ChildProcess();
        ASSERT_TRUE(server_->Start({kBin + "/webupload-host", "--config", kWork + "/demo/host-config.json", "serve",
                                    "--listen", "127.0.0.1:0", "--port-file", kWork + "/port",
                                    "--max-request-bytes", "2097152", "--quiet"},
                                   {{"HIX_COMMON_APPDATA", kWork + "/demo/programdata"}}, kWork + "/serve.out"));
        for (int i = 0; i < 200 && port_.empty(); ++i) {
            std::string text = e2e::ReadFile(kWork + "/port");
            if (!text.empty() && text.back() == '\n') port_ = text.substr(0, text.size() - 1);
            else std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ASSERT_FALSE(port_.empty()) << e2e::ReadFile(kWork + "/serve.out");
    }

    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    static std::string Url(const std::string& path) { return "http://127.0.0.1:" + port_ + path; }

    // curl with the given arguments; the status code and the body of the answer.
    static Reply Curl(std::vector<std::string> args, const std::string& path) {
        static std::atomic<int> n{0};
        std::string bodyFile = kWork + "/body" + std::to_string(++n) + "." + std::to_string(getpid());
        std::vector<std::string> argv = {"curl", "-sS", "-o", bodyFile, "-w", "%{http_code}"};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(Url(path));
        e2e::RunResult r = e2e::Run(argv);
        Reply reply;
        reply.status = std::atoi(r.out.c_str());
        reply.body = e2e::ReadFile(bodyFile);
        return reply;
    }

    static std::vector<std::string> ReportLines() {
        std::vector<std::string> lines;
        std::ifstream in(kWork + "/demo/logs/reports.jsonl");
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) lines.push_back(line);
        return lines;
    }

    static e2e::ChildProcess* server_;
    static std::string port_;
};

e2e::ChildProcess* ServeEndToEnd::server_ = nullptr;
std::string ServeEndToEnd::port_;

struct CurlCase {
    const char* name;
    std::vector<std::string> args;
    const char* path;
    int status;               // expected answer
    const char* reportedName;  // file_name of the new record; null: no record expected
};

// A record names the file that decided (the first one when allowed) and the result; the module escapes nothing in these names.
bool RecordMatches(const std::string& line, const std::string& name, int status) {
    std::string result = status == 403 ? "\\\"single_integer\\\":0" : "\\\"single_integer\\\":1";
    return line.find("\\\"single_string\\\":\\\"" + name + "\\\"") != std::string::npos &&
           line.find(result) != std::string::npos;
}

TEST_F(ServeEndToEnd, CurlUploadsGetTheirVerdictAndOneRecordEach) {
    const std::string notes = kFiles + "/notes.txt";
    const std::string payroll = kFiles + "/payroll-2026.csv";
    const std::vector<CurlCase> cases = {
        {"-F one file", {"-F", "file=@" + notes}, "/upload", 200, "notes.txt"},
        {"-F the sensitive file", {"-F", "file=@" + payroll}, "/upload", 403, "payroll-2026.csv"},
        {"-F two files, the sensitive one second", {"-F", "a=@" + notes, "-F", "b=@" + payroll}, "/upload", 403,
         "payroll-2026.csv"},
        {"-F a file above the size limit", {"-F", "file=@" + kWork + "/large.bin"}, "/upload", 403, "large.bin"},
        {"--data-binary octet-stream",
         {"--data-binary", "@" + payroll, "-H", "Content-Type: application/octet-stream"},
         "/store?filename=payroll-2026.csv", 403, "payroll-2026.csv"},
        {"-T PUT", {"-T", notes, "-H", "Content-Type: application/octet-stream"}, "/dav/notes.txt", 200, "notes.txt"},
        {"chunked octet-stream",
         {"--data-binary", "@" + payroll, "-H", "Content-Type: application/octet-stream", "-H",
          "Transfer-Encoding: chunked"},
         "/store?filename=payroll-2026.csv", 403, "payroll-2026.csv"},
        {"GET, not an upload", {}, "/files/notes.txt", 200, nullptr},
        {"form-encoded POST, not an upload", {"-d", "a=1&b=2"}, "/form", 200, nullptr},
        {"above the request bound", {"--data-binary", "@" + kWork + "/huge.bin", "-H",
                                     "Content-Type: application/octet-stream"}, "/store", 413, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t before = ReportLines().size();
        Reply reply = Curl(c.args, c.path);
        EXPECT_EQ(reply.status, c.status) << reply.body;
        if (c.status == 403) {
            EXPECT_NE(reply.body.find(kMessage), std::string::npos) << reply.body;
        }
        std::vector<std::string> after = ReportLines();
        if (c.reportedName) {
            ASSERT_EQ(after.size(), before + 1);
            EXPECT_TRUE(RecordMatches(after.back(), c.reportedName, c.status)) << after.back();
        } else {
            EXPECT_EQ(after.size(), before);
        }
    }
}

TEST_F(ServeEndToEnd, ConcurrentClientsAreEachDecided) {
    const std::string notes = kFiles + "/notes.txt";
    const std::string payroll = kFiles + "/payroll-2026.csv";
    std::size_t before = ReportLines().size();
    // A client that sent half its headers and went quiet holds no one else up.
    int stalled = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(std::atoi(port_.c_str())));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(stalled, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const char partial[] = "POST /upload HTTP/1.1\r\nHost: stalled\r\n";
    ASSERT_EQ(write(stalled, partial, sizeof partial - 1), static_cast<ssize_t>(sizeof partial - 1));
    std::vector<std::future<Reply>> replies;
    for (int i = 0; i < 12; ++i) {
        std::string file = i % 3 == 0 ? payroll : notes;
        replies.push_back(std::async(std::launch::async, [file] {
            return Curl({"-F", "file=@" + file}, "/upload");
        }));
    }
    for (int i = 0; i < 12; ++i) EXPECT_EQ(replies[i].get().status, i % 3 == 0 ? 403 : 200) << i;
    close(stalled);
    EXPECT_EQ(ReportLines().size(), before + 12);
}

TEST_F(ServeEndToEnd, ChromiumSubmitsTheServedFileForm) {
    std::string chromium = e2e::DevToolsBrowser::FindChromium();
    if (chromium.empty()) GTEST_SKIP() << "no chromium on PATH (set HIX_CHROMIUM)";
    struct BrowserCase {
        std::string file;
        std::string title;
        int result;
    };
    for (const BrowserCase& c : {BrowserCase{kFiles + "/notes.txt", "Upload allowed", 200},
                                 BrowserCase{kFiles + "/payroll-2026.csv", "Upload forbidden", 403}}) {
        SCOPED_TRACE(c.file);
        std::size_t before = ReportLines().size();
        e2e::DevToolsBrowser browser;
        std::string error, text;
        ASSERT_TRUE(browser.Launch(chromium, kWork + "/chromium-profile-" + std::to_string(c.result), error)) << error;
        ASSERT_TRUE(browser.Navigate(Url("/"), error)) << error;
        ASSERT_TRUE(browser.SetFileInput("#file", c.file, error)) << error;
        ASSERT_TRUE(browser.Evaluate("document.getElementById('upload').submit(), 'sent'", text, error)) << error;
        ASSERT_TRUE(browser.WaitFor("document.readyState === 'complete' && document.title === '" + c.title + "'",
                                    15000, error))
            << error;
        ASSERT_TRUE(browser.Evaluate("document.body.innerText", text, error)) << error;
        if (c.result == 403) {
            EXPECT_NE(text.find(kMessage), std::string::npos) << text;
        }
        browser.Close();
        std::vector<std::string> after = ReportLines();
        ASSERT_EQ(after.size(), before + 1);
        std::string name = c.file.substr(c.file.rfind('/') + 1);
        EXPECT_TRUE(RecordMatches(after.back(), name, c.result)) << after.back();
    }
}

// Last in the file: stops the server.
TEST_F(ServeEndToEnd, StopsCleanlyOnSigterm) {
    int status = server_->Stop(SIGTERM, 5000);
    ASSERT_NE(status, -1) << "serve did not stop within 5 s";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(e2e::ReadFile(kWork + "/serve.out").find("stopped by signal 15"), std::string::npos);
}

}  // namespace
