#include "UploadServer.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include <asio.hpp>

#include "RequestBudget.h"
#include "UploadConnection.h"

namespace hixcli {

namespace {

// Accept errors that say the process or the system is out of something for now.
bool Exhausted(const asio::error_code& ec) {
    return ec == asio::error::no_descriptors || ec == std::errc::too_many_files_open_in_system ||
           ec == asio::error::no_buffer_space || ec == asio::error::no_memory;
}

const char kBusyAnswer[] =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: 34\r\n"
    "Retry-After: 1\r\nConnection: close\r\n\r\nToo many connections, try again.\r\n";

}  // namespace

class UploadServer::Impl {
public:
    Impl(Options options, Handler handler)
        : options_(std::move(options)), handler_(std::move(handler)), budget_(options_.budgetBytes), acceptor_(io_),
          signals_(io_, SIGINT, SIGTERM), retry_(io_) {
        context_.options = &options_;
        context_.handler = &handler_;
        context_.budget = &budget_;
        context_.connections = &connections_;
    }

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
        try {
            unsigned n = options_.threads == 0 ? 1 : options_.threads;
            for (unsigned i = 0; i < n; ++i) {
                workers_.emplace_back(new asio::io_context(1));
                guards_.emplace_back(asio::make_work_guard(*workers_.back()));
            }
        } catch (const std::exception& e) {
            error = std::string("cannot set up the worker threads: ") + e.what();
            return false;
        }
        return true;
    }

    unsigned BoundPort() const {
        asio::error_code ec;
        return acceptor_.local_endpoint(ec).port();
    }

    // The listener and the signals run on the calling thread; every worker thread runs an
    // event loop of its own, and each accepted connection lives on one of them (in turn),
    // so that the workers never wait for each other's events.
    int Run() {
        signals_.async_wait([this](const asio::error_code& ec, int signal) {
            if (!ec) signal_ = signal;
            Shutdown();
        });
        unsigned n = static_cast<unsigned>(workers_.size());
        Accept();
        std::vector<std::thread> pool;
        for (unsigned i = 0; i < n; ++i) pool.emplace_back([this, i] { Work(*workers_[i]); });
        io_.run();
        for (auto& t : pool) t.join();
        return signal_;
    }

    void Stop() {
        asio::post(io_, [this] { Shutdown(); });
    }

    // A worker's event loop. After work it keeps looking for more for a few tens of
    // microseconds before it sleeps: the next request of a busy connection usually comes
    // within that time, and a sleeping thread takes much longer to wake.
    static void Work(asio::io_context& worker) {
        using Clock = std::chrono::steady_clock;
        const auto spin = std::chrono::microseconds(50);
        auto lastWork = Clock::now();
        while (!worker.stopped()) {
            try {
                Step(worker, lastWork, spin);
            } catch (const std::exception&) {
                // A failure of one operation (out of descriptors, say) ends that operation
                // only: the loop goes on.
            }
        }
    }

    // One turn of a worker's loop.
    static void Step(asio::io_context& worker, std::chrono::steady_clock::time_point& lastWork,
                     std::chrono::microseconds spin) {
        using Clock = std::chrono::steady_clock;
        if (worker.poll() > 0) {
            lastWork = Clock::now();
            return;
        }
        if (Clock::now() - lastWork < spin) {
            std::this_thread::yield();
            return;
        }
        worker.run_one();
        lastWork = Clock::now();
    }

private:
    void Accept() {
        asio::io_context& worker = *workers_[nextWorker_++ % workers_.size()];
        acceptor_.async_accept(worker, [this](const asio::error_code& ec, asio::ip::tcp::socket socket) {
            if (stopping_) return;
            if (ec) {
                if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
                if (Exhausted(ec)) {
                    // Out of descriptors: the waiting connections stay in the backlog until
                    // some are given back. Try again after a pause that grows to a second.
                    backoff_ = backoff_ == std::chrono::milliseconds(0) ? std::chrono::milliseconds(10)
                                                                        : std::min(backoff_ * 2, std::chrono::milliseconds(1000));
                    retry_.expires_after(backoff_);
                    retry_.async_wait([this](const asio::error_code& wec) {
                        if (!wec) Accept();
                    });
                    return;
                }
                Accept();  // the peer gave up before it was accepted, and the like
                return;
            }
            backoff_ = std::chrono::milliseconds(0);
            if (connections_.load() >= options_.maxConnections) {
                Refuse(std::move(socket));
            } else {
                std::make_shared<UploadConnection>(std::move(socket), context_)->Start();
            }
            Accept();
        });
    }

    // Above the connection bound: a short 503, then the connection is closed.
    static void Refuse(asio::ip::tcp::socket socket) {
        auto s = std::make_shared<asio::ip::tcp::socket>(std::move(socket));
        asio::async_write(*s, asio::buffer(kBusyAnswer, sizeof kBusyAnswer - 1), [s](const asio::error_code&, std::size_t) {
            asio::error_code ignored;
            s->shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
            s->close(ignored);
        });
    }

    void Shutdown() {
        stopping_ = true;
        asio::error_code ignored;
        acceptor_.close(ignored);
        retry_.cancel();
        signals_.cancel(ignored);
        io_.stop();
        for (auto& guard : guards_) guard.reset();
        for (auto& worker : workers_) worker->stop();
    }

    Options options_;
    Handler handler_;
    // Before the event loops: connections still owned by a loop give their bytes back here
    // when the loops go.
    RequestBudget budget_;
    std::atomic<unsigned> connections_{0};
    // The workers' loops outlive the listener's: an accept still pending when the listener's
    // loop goes holds a socket of a worker's loop.
    std::vector<std::unique_ptr<asio::io_context>> workers_;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards_;
    std::size_t nextWorker_ = 0;
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    asio::signal_set signals_;
    asio::steady_timer retry_;
    std::chrono::milliseconds backoff_{0};
    UploadConnection::Context context_;
    std::atomic<bool> stopping_{false};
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
