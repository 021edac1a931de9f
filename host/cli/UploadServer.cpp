#include "UploadServer.h"

#include <csignal>
#include <thread>
#include <vector>

#define ASIO_NO_DEPRECATED
#include <asio.hpp>

namespace hixcli {

const char* StatusText(int status) {
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    default: return "Unknown";
    }
}

namespace {

std::string Serialise(const HttpResponse& response) {
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + StatusText(response.status) + "\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += response.body;
    return out;
}

HttpResponse SimplePage(int status, const std::string& text) {
    HttpResponse r;
    r.status = status;
    r.body = "<!DOCTYPE html><html><head><title>" + std::to_string(status) + " " + StatusText(status) +
             "</title></head><body><h1>" + std::to_string(status) + " " + StatusText(status) +
             "</h1><p>" + text + "</p></body></html>\n";
    return r;
}

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(asio::ip::tcp::socket socket, const UploadServer::Options& options,
               const UploadServer::Handler& handler)
        : socket_(std::move(socket)), timer_(socket_.get_executor()), options_(options),
          handler_(handler), reader_(options.maxRequestBytes) {}

    void Start() {
        ArmTimer();
        Read();
    }

private:
    void ArmTimer() {
        timer_.expires_after(std::chrono::seconds(options_.idleSeconds));
        auto self = shared_from_this();
        timer_.async_wait([self](const asio::error_code& ec) {
            if (!ec) {
                asio::error_code ignored;
                self->socket_.close(ignored);
            }
        });
    }

    void Read() {
        auto self = shared_from_this();
        socket_.async_read_some(asio::buffer(chunk_), [self](const asio::error_code& ec, std::size_t n) {
            self->OnRead(ec, n);
        });
    }

    void OnRead(const asio::error_code& ec, std::size_t n) {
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
                response = SimplePage(500, e.what());
            }
            Answer(response, false);
            return;
        }
        case HttpRequestReader::State::kTooLarge:
            Answer(SimplePage(413, "The request is larger than this server accepts (" +
                                       std::to_string(options_.maxRequestBytes) + " bytes)."),
                   true);
            return;
        case HttpRequestReader::State::kBad:
            Answer(SimplePage(400, reader_.Error()), true);
            return;
        }
    }

    void Answer(const HttpResponse& response, bool early) {
        ArmTimer();
        auto self = shared_from_this();
        auto text = std::make_shared<std::string>(Serialise(response));
        asio::async_write(socket_, asio::buffer(*text), [self, text, early](const asio::error_code& ec, std::size_t) {
            asio::error_code ignored;
            if (ec) {
                self->Close();
                return;
            }
            self->socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
            // Let the client read the answer before the connection goes: read until it
            // closes (a client still sending a refused body gets to finish or give up).
            self->draining_ = true;
            (void)early;
            self->ArmTimer();
            self->Read();
        });
    }

    void Close() {
        asio::error_code ignored;
        timer_.cancel();
        socket_.close(ignored);
    }

    asio::ip::tcp::socket socket_;
    asio::steady_timer timer_;
    const UploadServer::Options& options_;
    const UploadServer::Handler& handler_;
    HttpRequestReader reader_;
    std::array<char, 64 * 1024> chunk_{};
    bool continueSent_ = false;
    bool draining_ = false;
};

}  // namespace

class UploadServer::Impl {
public:
    Impl(Options options, Handler handler)
        : options_(std::move(options)), handler_(std::move(handler)), acceptor_(io_),
          signals_(io_, SIGINT, SIGTERM) {}

    bool Listen(std::string& error) {
        asio::error_code ec;
        asio::ip::address address = asio::ip::make_address(options_.address, ec);
        if (ec) {
            error = "not an IP address: " + options_.address;
            return false;
        }
        asio::ip::tcp::endpoint endpoint(address, static_cast<unsigned short>(options_.port));
        acceptor_.open(endpoint.protocol(), ec);
        if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec) acceptor_.bind(endpoint, ec);
        if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
        if (ec) {
            error = "cannot listen on " + options_.address + ":" + std::to_string(options_.port) + ": " + ec.message();
            return false;
        }
        return true;
    }

    unsigned BoundPort() const {
        asio::error_code ec;
        return acceptor_.local_endpoint(ec).port();
    }

    int Run() {
        signals_.async_wait([this](const asio::error_code& ec, int signal) {
            if (!ec) signal_ = signal;
            Shutdown();
        });
        Accept();
        std::vector<std::thread> pool;
        unsigned n = options_.threads == 0 ? 1 : options_.threads;
        for (unsigned i = 1; i < n; ++i) pool.emplace_back([this] { io_.run(); });
        io_.run();
        for (auto& t : pool) t.join();
        return signal_;
    }

    void Stop() {
        asio::post(io_, [this] { Shutdown(); });
    }

private:
    void Accept() {
        acceptor_.async_accept(asio::make_strand(io_), [this](const asio::error_code& ec, asio::ip::tcp::socket socket) {
            if (ec) return;  // closed by Shutdown
            std::make_shared<Connection>(std::move(socket), options_, handler_)->Start();
            Accept();
        });
    }

    void Shutdown() {
        asio::error_code ignored;
        acceptor_.close(ignored);
        signals_.cancel(ignored);
        io_.stop();
    }

    Options options_;
    Handler handler_;
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    asio::signal_set signals_;
    int signal_ = 0;
};

UploadServer::UploadServer(Options options, Handler handler)
    : impl_(new Impl(std::move(options), std::move(handler))) {}
UploadServer::~UploadServer() = default;
bool UploadServer::Listen(std::string& error) { return impl_->Listen(error); }
unsigned UploadServer::BoundPort() const { return impl_->BoundPort(); }
int UploadServer::Run() { return impl_->Run(); }
void UploadServer::Stop() { impl_->Stop(); }

}  // namespace hixcli
