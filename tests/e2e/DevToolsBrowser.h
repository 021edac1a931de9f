// Headless Chromium driven through the DevTools protocol over --remote-debugging-pipe
// (messages are JSON texts ended by a NUL byte; the browser reads fd 3, writes fd 4).
#pragma once

#include <sys/types.h>

#include <string>

namespace e2e {

class DevToolsBrowser {
public:
    ~DevToolsBrowser();

    // The browser binary: HIX_CHROMIUM, else chromium or chromium-browser on PATH.
    static std::string FindChromium();

    // Starts the browser with a fresh profile folder (its standard error goes to
    // <profileDir>.log) and attaches to a new blank page.
    bool Launch(const std::string& chromium, const std::string& profileDir, std::string& error);
    bool Navigate(const std::string& url, std::string& error);
    // Evaluates a JavaScript expression in the page; its value as text.
    bool Evaluate(const std::string& expression, std::string& value, std::string& error);
    // Puts the file at path into the <input type=file> matched by selector.
    bool SetFileInput(const std::string& selector, const std::string& path, std::string& error);
    // Waits until the expression evaluates to "true".
    bool WaitFor(const std::string& expression, int timeoutMs, std::string& error);
    void Close();

private:
    // Sends a command (of the page session when onPage) and returns its "result" as JSON.
    bool Call(const std::string& method, const std::string& paramsJson, bool onPage, std::string& resultJson,
              std::string& error);
    bool ReadMessage(std::string& message, int timeoutMs);

    pid_t pid_ = -1;
    int toBrowser_ = -1;
    int fromBrowser_ = -1;
    int nextId_ = 1;
    std::string pending_;
    std::string sessionId_;
};

}  // namespace e2e
