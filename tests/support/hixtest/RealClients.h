// Real clients in tests: finding them on the machine, a loopback listener that captures the
// first upload request a client sends, byte for byte, and running a client against it (Linux).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace hixtest {

inline bool OnPath(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string ChromiumBinary() {
    if (const char* env = std::getenv("HIX_CHROMIUM")) return env;
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"})
        if (OnPath(name)) return name;
    return std::string();
}

// Whether buffer holds one whole request (Content-Length or chunked framing).
inline bool RequestComplete(const std::string& buffer) {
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

// Runs the client command in the background and returns what the listener captured; once
// the upload is captured, a client that lingers (a browser) is stopped through the process
// id it wrote to pidFile.
inline std::string CaptureFrom(const std::string& command, Listener& listener, std::chrono::seconds limit,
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

}  // namespace hixtest
