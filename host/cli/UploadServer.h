// The loopback HTTP endpoint of "serve" and "capture": accepts connections on a thread
// pool, frames each request whole with HttpRequestReader (bytes kept exactly as received),
// hands it to the handler and writes the handler's answer; a connection carries further
// requests while the client keeps it alive. It holds under load and faults:
// - at most maxConnections connections at once; a connection above that gets 503;
// - when accepting fails for want of descriptors, it waits a little and accepts again;
// - the header block must arrive within headerSeconds, the body within bodySeconds of
//   the headers (a client trickling bytes cannot hold a connection);
// - all connections together hold at most budgetBytes: a request declared by its
//   Content-Length is charged twice its length (its bytes, and the module's copy of the
//   file bytes while it is decided), other reads what they bring; a connection whose
//   request does not fit waits without reading (a request larger than the whole budget
//   gets 503), and the bytes of an answered request are given back.
// Requests above the size bound get 413, header blocks above the header bound 431,
// unframeable ones 400. Run() returns after SIGINT or SIGTERM, or after Stop().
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

    // What a request declared by its Content-Length is charged, per byte of its length.
    static constexpr std::size_t kChargePerDeclaredByte = 2;

    struct Options {
        std::string address = "127.0.0.1";
        unsigned port = 0;                      // 0: any free port
        std::size_t maxRequestBytes = 64u << 20;
        std::size_t maxHeaderBytes = HttpRequestReader::kDefaultMaxHeaderBytes;
        std::size_t budgetBytes = 256u << 20;   // bytes charged to all connections together
        unsigned maxConnections = 256;
        unsigned threads = 4;
        unsigned headerSeconds = 10;            // for the whole header block
        unsigned bodySeconds = 120;             // for the whole body, from the headers on
        unsigned idleSeconds = 30;              // between requests of a kept-alive connection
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
