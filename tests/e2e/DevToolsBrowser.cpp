#include "DevToolsBrowser.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "ChildProcess.h"

namespace e2e {

namespace {

std::string Quote(const std::string& text) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
    return buffer.GetString();
}

std::string ToJson(const rapidjson::Value& v) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    v.Accept(w);
    return buffer.GetString();
}

}  // namespace

DevToolsBrowser::~DevToolsBrowser() { Close(); }

std::string DevToolsBrowser::FindChromium() {
    const char* setting = std::getenv("HIX_CHROMIUM");
    if (setting && *setting) return setting;
    for (const char* name : {"chromium", "chromium-browser"}) {
        std::string found = FindOnPath(name);
        if (!found.empty()) return found;
    }
    return std::string();
}

bool DevToolsBrowser::Launch(const std::string& chromium, const std::string& profileDir, std::string& error) {
    int commands[2], answers[2];
    if (pipe(commands) != 0 || pipe(answers) != 0) {
        error = "pipe failed";
        return false;
    }
    // The browser's own temporary files (org.chromium.Chromium.*) go beside its profile; the
    // environment is made before the fork, so that the child only calls exec.
    std::vector<std::string> environment;
    for (char** e = environ; e && *e; ++e) {
        if (std::strncmp(*e, "TMPDIR=", 7) != 0) environment.push_back(*e);
    }
    environment.push_back("TMPDIR=" + profileDir.substr(0, profileDir.find_last_of('/')));
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        // fd 3: what the browser reads; fd 4: what it writes.
        int in = dup(commands[0]);
        int out = dup(answers[1]);
        dup2(in, 3);
        dup2(out, 4);
        for (int fd : {commands[0], commands[1], answers[0], answers[1], in, out})
            if (fd > 4) close(fd);
        // The browser's own chatter (no D-Bus here, and so on) goes beside its profile.
        int log = open((profileDir + ".log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (log >= 0) dup2(log, STDERR_FILENO);
        std::vector<std::string> args = {chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                                         "--disable-background-networking", "--disable-component-update",
                                         "--disable-sync", "--remote-debugging-pipe",
                                         "--user-data-dir=" + profileDir};
        if (geteuid() == 0) args.push_back("--no-sandbox");
        args.push_back("about:blank");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(commands[0]);
    close(answers[1]);
    toBrowser_ = commands[1];
    fromBrowser_ = answers[0];

    std::string result;
    if (!Call("Target.createTarget", "{\"url\":\"about:blank\"}", false, result, error)) return false;
    rapidjson::Document doc;
    doc.Parse(result.c_str());
    if (!doc.IsObject() || !doc.HasMember("targetId")) {
        error = "no target: " + result;
        return false;
    }
    std::string target = doc["targetId"].GetString();
    if (!Call("Target.attachToTarget", "{\"targetId\":" + Quote(target) + ",\"flatten\":true}", false, result, error))
        return false;
    doc.Parse(result.c_str());
    if (!doc.IsObject() || !doc.HasMember("sessionId")) {
        error = "no session: " + result;
        return false;
    }
    sessionId_ = doc["sessionId"].GetString();
    return Call("Page.enable", "{}", true, result, error);
}

bool DevToolsBrowser::ReadMessage(std::string& message, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::size_t nul = pending_.find('\0');
        if (nul != std::string::npos) {
            message = pending_.substr(0, nul);
            pending_.erase(0, nul + 1);
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fromBrowser_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[65536];
        ssize_t n = read(fromBrowser_, buffer, sizeof buffer);
        if (n <= 0) return false;
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

bool DevToolsBrowser::Call(const std::string& method, const std::string& paramsJson, bool onPage,
                           std::string& resultJson, std::string& error) {
    if (toBrowser_ < 0) {
        error = "browser not running";
        return false;
    }
    int id = nextId_++;
    std::string text = "{\"id\":" + std::to_string(id) + ",\"method\":" + Quote(method) + ",\"params\":" + paramsJson;
    if (onPage) text += ",\"sessionId\":" + Quote(sessionId_);
    text += "}";
    text.push_back('\0');
    if (write(toBrowser_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        error = "cannot write to the browser";
        return false;
    }
    std::string message;
    while (ReadMessage(message, 20000)) {
        rapidjson::Document doc;
        doc.Parse(message.c_str());
        if (!doc.IsObject() || !doc.HasMember("id") || !doc["id"].IsInt() || doc["id"].GetInt() != id) continue;
        if (doc.HasMember("error")) {
            error = method + ": " + ToJson(doc["error"]);
            return false;
        }
        resultJson = doc.HasMember("result") ? ToJson(doc["result"]) : "{}";
        return true;
    }
    error = method + ": no answer from the browser";
    return false;
}

bool DevToolsBrowser::Navigate(const std::string& url, std::string& error) {
    std::string result;
    if (!Call("Page.navigate", "{\"url\":" + Quote(url) + "}", true, result, error)) return false;
    return WaitFor("document.readyState === 'complete' && location.href === " + Quote(url), 10000, error);
}

bool DevToolsBrowser::Evaluate(const std::string& expression, std::string& value, std::string& error) {
    std::string result;
    if (!Call("Runtime.evaluate", "{\"expression\":" + Quote("String(" + expression + ")") + ",\"returnByValue\":true}",
              true, result, error))
        return false;
    rapidjson::Document doc;
    doc.Parse(result.c_str());
    if (!doc.IsObject() || !doc.HasMember("result") || !doc["result"].IsObject() ||
        !doc["result"].HasMember("value") || !doc["result"]["value"].IsString()) {
        error = "evaluate: " + result;
        return false;
    }
    value = doc["result"]["value"].GetString();
    return true;
}

bool DevToolsBrowser::SetFileInput(const std::string& selector, const std::string& path, std::string& error) {
    std::string result;
    if (!Call("DOM.getDocument", "{}", true, result, error)) return false;
    rapidjson::Document doc;
    doc.Parse(result.c_str());
    int root = doc["root"]["nodeId"].GetInt();
    if (!Call("DOM.querySelector", "{\"nodeId\":" + std::to_string(root) + ",\"selector\":" + Quote(selector) + "}",
              true, result, error))
        return false;
    doc.Parse(result.c_str());
    int node = doc.IsObject() && doc.HasMember("nodeId") ? doc["nodeId"].GetInt() : 0;
    if (node == 0) {
        error = "no element " + selector;
        return false;
    }
    return Call("DOM.setFileInputFiles",
                "{\"files\":[" + Quote(path) + "],\"nodeId\":" + std::to_string(node) + "}", true, result, error);
}

bool DevToolsBrowser::WaitFor(const std::string& expression, int timeoutMs, std::string& error) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string value;
    while (std::chrono::steady_clock::now() < deadline) {
        std::string ignored;
        if (Evaluate(expression, value, ignored) && value == "true") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error = "timed out waiting for " + expression;
    return false;
}

void DevToolsBrowser::Close() {
    if (pid_ > 0) {
        std::string result, error;
        if (toBrowser_ >= 0) Call("Browser.close", "{}", false, result, error);
        int status = 0;
        for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }
    if (toBrowser_ >= 0) close(toBrowser_);
    if (fromBrowser_ >= 0) close(fromBrowser_);
    toBrowser_ = fromBrowser_ = -1;
}

}  // namespace e2e
