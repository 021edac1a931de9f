// The loopback HTTP endpoint of "serve" and "capture": accepts connections on a small
// thread pool, frames each request whole with HttpRequestReader (bytes kept exactly as
// received), hands it to the handler and writes the handler's answer. Requests above the
// size bound get 413; unframeable ones 400. Every connection is closed after its answer.
// Run() returns after SIGINT or SIGTERM, or after Stop().
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "HttpRequestReader.h"
#include "HttpResponse.h"

namespace hixcli {

class UploadServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequestReader& request)>;

    struct Options {
        std::string address = "127.0.0.1";
        unsigned port = 0;                      // 0: any free port
        std::size_t maxRequestBytes = 64u << 20;
        unsigned threads = 4;
        unsigned idleSeconds = 30;              // a connection silent this long is closed
    };

    UploadServer(Options options, Handler handler);
    ~UploadServer();
    UploadServer(const UploadServer&) = delete;
    UploadServer& operator=(const UploadServer&) = delete;

    // Binds and listens; false with a one-line reason when that fails.
    bool Listen(std::string& error);
    unsigned BoundPort() const;
    // Serves until SIGINT/SIGTERM or Stop(); the signal that ended it, or 0.
    int Run();
    void Stop();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace hixcli
