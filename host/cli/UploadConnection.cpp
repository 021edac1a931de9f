#include "UploadConnection.h"

#include <chrono>

namespace hixcli {

UploadConnection::UploadConnection(asio::ip::tcp::socket socket, const UploadServer::Options& options,
                                   const UploadServer::Handler& handler)
    : socket_(std::move(socket)), timer_(socket_.get_executor()), options_(options), handler_(handler),
      reader_(options.maxRequestBytes) {}

void UploadConnection::Start() {
    ArmTimer();
    Read();
}

void UploadConnection::ArmTimer() {
    timer_.expires_after(std::chrono::seconds(options_.idleSeconds));
    auto self = shared_from_this();
    timer_.async_wait([self](const asio::error_code& ec) {
        if (!ec) {
            asio::error_code ignored;
            self->socket_.close(ignored);
        }
    });
}

void UploadConnection::Read() {
    auto self = shared_from_this();
    socket_.async_read_some(asio::buffer(chunk_), [self](const asio::error_code& ec, std::size_t n) {
        self->OnRead(ec, n);
    });
}

void UploadConnection::OnRead(const asio::error_code& ec, std::size_t n) {
    if (draining_) {
        // After an early answer: read what the client still sends, until it closes.
        if (ec) {
            Close();
            return;
        }
        Read();
        return;
    }
    if (ec) {
        Close();  // the client went away before the request was whole
        return;
    }
    ArmTimer();
    HttpRequestReader::State state = reader_.Feed(chunk_.data(), n);
    switch (state) {
    case HttpRequestReader::State::kNeedMore:
        if (reader_.HeadersComplete() && reader_.ExpectsContinue() && !continueSent_) {
            continueSent_ = true;
            auto self = shared_from_this();
            auto text = std::make_shared<std::string>("HTTP/1.1 100 Continue\r\n\r\n");
            asio::async_write(socket_, asio::buffer(*text), [self, text](const asio::error_code& wec, std::size_t) {
                if (wec) self->Close(); else self->Read();
            });
            return;
        }
        Read();
        return;
    case HttpRequestReader::State::kComplete: {
        HttpResponse response;
        try {
            response = handler_(reader_);
        } catch (const std::exception& e) {
            response = HttpResponse::Page(500, e.what());
        }
        Answer(response);
        return;
    }
    case HttpRequestReader::State::kTooLarge:
        Answer(HttpResponse::Page(413, "The request is larger than this server accepts (" +
                                           std::to_string(options_.maxRequestBytes) + " bytes)."));
        return;
    case HttpRequestReader::State::kBad:
        Answer(HttpResponse::Page(400, reader_.Error()));
        return;
    }
}

void UploadConnection::Answer(const HttpResponse& response) {
    ArmTimer();
    auto self = shared_from_this();
    auto text = std::make_shared<std::string>(response.ToBytes());
    asio::async_write(socket_, asio::buffer(*text), [self, text](const asio::error_code& ec, std::size_t) {
        asio::error_code ignored;
        if (ec) {
            self->Close();
            return;
        }
        self->socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
        // Let the client read the answer before the connection goes: read until it
        // closes (a client still sending a refused body gets to finish or give up).
        self->draining_ = true;
        self->ArmTimer();
        self->Read();
    });
}

void UploadConnection::Close() {
    asio::error_code ignored;
    timer_.cancel();
    socket_.close(ignored);
}

}  // namespace hixcli
