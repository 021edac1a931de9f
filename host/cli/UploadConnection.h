// One accepted connection of the upload endpoint: reads until HttpRequestReader has a
// whole request (answering "Expect: 100-continue" once the headers are in), calls the
// handler and writes its answer, then reads the next request of a kept-alive connection or
// closes; 413, 431, 400 and 503 go out as soon as the request is known to be refused.
//
// Before it reads, a connection takes from the shared budget the bytes it is about to hold
// (twice the whole request once a Content-Length declares it: the request and the
// module's copy of its files while it is decided; else the next read's worth) and
// waits without reading while they are not free; the bytes go back once the request is
// answered. The header block has a deadline from the first byte of the request on, the body
// one from the end of the headers; between requests the idle time applies. Every step runs
// on the one event loop that owns the connection.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include <asio.hpp>

#include "HttpRequestReader.h"
#include "UploadServer.h"

namespace hixcli {

class RequestBudget;

class UploadConnection : public std::enable_shared_from_this<UploadConnection> {
public:
    // What the server shares with its connections; it outlives every connection.
    struct Context {
        const UploadServer::Options* options = nullptr;
        const UploadServer::Handler* handler = nullptr;
        RequestBudget* budget = nullptr;
        std::atomic<unsigned>* connections = nullptr;  // live connections
    };

    UploadConnection(asio::ip::tcp::socket socket, const Context& context);
    ~UploadConnection();

    void Start();

private:
    static constexpr std::size_t kReadSize = 64 * 1024;

    void SetDeadline(std::chrono::seconds from_now);
    // Takes the budget for what the next read may bring, then reads.
    void ReadMore();
    void Read();
    void OnRead(const asio::error_code& ec, std::size_t n);
    // Acts on the reader's state after a feed.
    void Advance(HttpRequestReader::State state);
    // Writes the answer; then the next request (keepAlive) or the end of the connection:
    // the answer's sending side is shut and what the client still sends is read until it
    // closes (a client still sending a refused body gets to see the answer).
    void Answer(const HttpResponse& response, bool keepAlive);
    void GiveBack();
    void Close();

    asio::ip::tcp::socket socket_;
    asio::steady_timer timer_;
    Context context_;
    HttpRequestReader reader_;
    std::array<char, kReadSize> chunk_{};
    std::size_t held_ = 0;        // bytes taken from the budget
    bool continueSent_ = false;
    bool bodyDeadlineSet_ = false;
    bool draining_ = false;
    bool closed_ = false;
};

}  // namespace hixcli
