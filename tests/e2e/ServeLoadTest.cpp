// `webupload-host serve` under load and faults, each case on a server of its own: an accept
// storm beyond its descriptor limit, connections above the connection bound, a client
// trickling its header beside normal clients, and many large uploads at once against the
// buffer budget.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "ChildProcess.h"

namespace {

const std::string kSource = HIX_SOURCE_DIR;
const std::string kBin = HIX_BIN_DIR;
const std::string kWork = std::string(HIX_E2E_WORK_DIR) + "-load";
const std::string kNotes = kSource + "/examples/files/notes.txt";

using Clock = std::chrono::steady_clock;

class ServeLoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        signal(SIGPIPE, SIG_IGN);
        e2e::RunResult layout = e2e::LayOutDemo(kSource, kBin, kWork);
        ASSERT_EQ(layout.exitCode, 0) << layout.out;
        std::ofstream(kWork + "/five-mib.bin") << std::string(5 << 20, 'T');
    }

    // Starts serve with these options (after `ulimit -n` when limit is given).
    void Start(std::vector<std::string> options, int descriptorLimit = 0) {
        const std::string portFile = kWork + "/port-" + Name();
        std::remove(portFile.c_str());
        std::vector<std::string> argv = {"bash", "-c",
                                         (descriptorLimit ? "ulimit -n " + std::to_string(descriptorLimit) + " && " : "") +
                                             std::string("exec \"$0\" \"$@\""),
                                         kBin + "/webupload-host", "--config", kWork + "/demo/host-config.json", "serve",
                                         "--listen", "127.0.0.1:0", "--port-file", portFile, "--quiet"};
        argv.insert(argv.end(), options.begin(), options.end());
        ASSERT_TRUE(server_.Start(argv, {{"HIX_COMMON_APPDATA", kWork + "/demo/programdata"}},
                                  kWork + "/serve-" + Name() + ".out"));
        for (int i = 0; i < 400 && port_ == 0; ++i) {
            std::string text = e2e::ReadFile(portFile);
            if (!text.empty() && text.back() == '\n') port_ = std::atoi(text.c_str());
            else std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ASSERT_NE(port_, 0) << e2e::ReadFile(kWork + "/serve-" + Name() + ".out");
    }

    void TearDown() override { server_.Stop(SIGTERM, 10000); }

    static std::string Name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

    int Connect() const {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port_));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(s);
            return -1;
        }
        return s;
    }

    // The status of an upload of the file by curl (0 when none came within the time).
    int Upload(const std::string& file, int seconds = 10) const {
        e2e::RunResult r = e2e::Run({"curl", "-sS", "-o", "/dev/null", "-w", "%{http_code}", "-m", std::to_string(seconds),
                                     "-F", "file=@" + file, "http://127.0.0.1:" + std::to_string(port_) + "/upload"});
        return std::atoi(r.out.c_str());
    }

    // Whether the peer closed the socket within the time (reading what it sends).
    static bool ClosedWithin(int s, int ms) {
        auto end = Clock::now() + std::chrono::milliseconds(ms);
        char buffer[4096];
        while (Clock::now() < end) {
            pollfd p{s, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                ssize_t n = recv(s, buffer, sizeof buffer, 0);
                if (n <= 0) return true;
            }
        }
        return false;
    }

    static long Status(pid_t pid, const char* key) {
        std::string text = e2e::ReadFile("/proc/" + std::to_string(pid) + "/status");
        std::size_t at = text.find(std::string(key) + ":");
        return at == std::string::npos ? -1 : std::atol(text.c_str() + at + std::strlen(key) + 1);
    }

    e2e::ChildProcess server_;
    int port_ = 0;
};

// More connections than the process may hold descriptors for: accepting fails for a while,
// and the server goes on accepting once they are gone.
TEST_F(ServeLoad, AcceptStormBeyondTheDescriptorLimit) {
    Start({"--threads", "2"}, 64);
    std::vector<int> held;
    for (int i = 0; i < 150; ++i) {
        int s = Connect();
        if (s >= 0) held.push_back(s);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (int s : held) close(s);
    int status = 0;
    for (int attempt = 0; attempt < 10 && status != 200; ++attempt) status = Upload(kNotes, 3);
    EXPECT_EQ(status, 200);
}

TEST_F(ServeLoad, ConnectionsAboveTheBoundGet503) {
    Start({"--max-connections", "3"});
    std::vector<int> held;
    for (int i = 0; i < 3; ++i) held.push_back(Connect());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int extra = Connect();
    ASSERT_GE(extra, 0);
    std::string answer;
    char buffer[512];
    pollfd p{extra, POLLIN, 0};
    while (poll(&p, 1, 3000) > 0) {
        ssize_t n = recv(extra, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(answer.compare(0, 12, "HTTP/1.1 503"), 0) << answer;
    close(extra);
    for (int s : held) close(s);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Upload(kNotes), 200);
}

// One header byte at a time keeps the connection busy, never for longer than the header
// deadline; the other clients are served meanwhile.
TEST_F(ServeLoad, TricklingHeaderIsCutAtTheHeaderDeadline) {
    Start({"--header-seconds", "2"});
    int slow = Connect();
    ASSERT_GE(slow, 0);
    auto started = Clock::now();
    std::future<bool> cut = std::async(std::launch::async, [slow] {
        const std::string header = "POST /upload HTTP/1.1\r\nHost: slow\r\nX-Padding: " + std::string(200, 'p');
        for (char c : header) {
            if (send(slow, &c, 1, MSG_NOSIGNAL) != 1) return true;
            if (ClosedWithin(slow, 250)) return true;
        }
        return false;
    });
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Upload(kNotes), 200) << i;
    EXPECT_TRUE(cut.get());
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(8));
    close(slow);
}

// Many large uploads at once: what serve holds stays within the budget (requests, and the
// module's copies while deciding), not one buffer per client.
TEST_F(ServeLoad, ManyLargeUploadsStayWithinTheBudget) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's own memory is not the server's";
#endif
    const long budget = 24 << 20;
    Start({"--max-request-bytes", std::to_string(6 << 20), "--buffer-budget", std::to_string(budget), "--threads", "4"});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long base = Status(server_.Pid(), "VmRSS") * 1024;
    std::vector<std::future<int>> uploads;
    for (int i = 0; i < 24; ++i)
        uploads.push_back(std::async(std::launch::async, [this] { return Upload(kWork + "/five-mib.bin", 60); }));
    // The demo's size limit is 1 MiB: these are forbidden, after their bytes were read.
    for (auto& u : uploads) EXPECT_EQ(u.get(), 403);
    const long peak = Status(server_.Pid(), "VmHWM") * 1024;
    // The budget, and what the four module objects keep of their last upload (twice its
    // size); 24 uploads held at once would be 120 MiB, and more while their buffers grow.
    EXPECT_LT(peak - base, budget + 4 * (10 << 20)) << "peak " << peak << ", base " << base;
}

}  // namespace
