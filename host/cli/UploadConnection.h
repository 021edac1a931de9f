// One accepted connection of the upload endpoint: reads until HttpRequestReader has a
// whole request (answering "Expect: 100-continue" once the headers are in), calls the
// handler, writes its answer and closes; 413 or 400 go out as soon as the request is known
// to be too large or unframeable. Every step runs on the connection's strand; a connection
// silent for the idle time is closed.
#pragma once

#include <array>
#include <memory>
#include <string>

#include <asio.hpp>

#include "HttpRequestReader.h"
#include "UploadServer.h"

namespace hixcli {

class UploadConnection : public std::enable_shared_from_this<UploadConnection> {
public:
    // options and handler belong to the server and outlive every connection.
    UploadConnection(asio::ip::tcp::socket socket, const UploadServer::Options& options,
                     const UploadServer::Handler& handler);

    void Start();

private:
    void ArmTimer();
    void Read();
    void OnRead(const asio::error_code& ec, std::size_t n);
    // Writes the answer, then reads until the client closes: a client still sending a
    // refused body (413, 400) gets to see the answer.
    void Answer(const HttpResponse& response);
    void Close();

    asio::ip::tcp::socket socket_;
    asio::steady_timer timer_;
    const UploadServer::Options& options_;
    const UploadServer::Handler& handler_;
    HttpRequestReader reader_;
    std::array<char, 64 * 1024> chunk_{};
    bool continueSent_ = false;
    bool draining_ = false;
};

}  // namespace hixcli
