#include "UploadServer.h"

#include <csignal>
#include <thread>
#include <vector>

#include <asio.hpp>

#include "UploadConnection.h"

namespace hixcli {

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
            std::make_shared<UploadConnection>(std::move(socket), options_, handler_)->Start();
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
