#include "UploadConnection.h"

#include "RequestBudget.h"

namespace hixcli {

UploadConnection::UploadConnection(asio::ip::tcp::socket socket, const Context& context)
    : socket_(std::move(socket)), timer_(socket_.get_executor()), context_(context),
      reader_(context.options->maxRequestBytes, context.options->maxHeaderBytes) {
    ++*context_.connections;
}

UploadConnection::~UploadConnection() {
    if (held_) context_.budget->Give(held_);
    --*context_.connections;
}

void UploadConnection::Start() {
    SetDeadline(std::chrono::seconds(context_.options->headerSeconds));
    ReadMore();
}

void UploadConnection::SetDeadline(std::chrono::seconds from_now) {
    timer_.expires_after(from_now);
    auto self = shared_from_this();
    timer_.async_wait([self](const asio::error_code& ec) {
        if (!ec) self->Close();  // the deadline passed: the connection goes
    });
}

void UploadConnection::ReadMore() {
    if (closed_) return;
    const std::size_t declared = reader_.DeclaredLength();
    const std::size_t want = declared ? declared * UploadServer::kChargePerDeclaredByte : reader_.Buffered() + kReadSize;
    if (want <= held_) {
        Read();
        return;
    }
    if (want > context_.budget->Total()) {
        Answer(HttpResponse::Page(503, "The request is larger than this server can hold at once."), false);
        return;
    }
    const std::size_t more = want - held_;
    auto self = shared_from_this();
    auto executor = socket_.get_executor();
    context_.budget->Take(more, [self, more, executor] {
        asio::post(executor, [self, more] {
            self->held_ += more;
            if (self->closed_) {
                self->GiveBack();
                return;
            }
            self->Read();
        });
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
        // After the last answer: read what the client still sends, until it closes.
        if (ec) Close();
        else Read();
        return;
    }
    if (ec) {
        Close();  // the client went away (or the deadline closed the socket)
        return;
    }
    Advance(reader_.Feed(chunk_.data(), n));
}

void UploadConnection::Advance(HttpRequestReader::State state) {
    switch (state) {
    case HttpRequestReader::State::kNeedMore:
        if (reader_.HeadersComplete() && !bodyDeadlineSet_) {
            bodyDeadlineSet_ = true;
            SetDeadline(std::chrono::seconds(context_.options->bodySeconds));
            if (reader_.DeclaredLength()) reader_.Reserve(reader_.DeclaredLength());
        }
        if (reader_.HeadersComplete() && reader_.ExpectsContinue() && !continueSent_) {
            continueSent_ = true;
            auto self = shared_from_this();
            auto text = std::make_shared<std::string>("HTTP/1.1 100 Continue\r\n\r\n");
            asio::async_write(socket_, asio::buffer(*text), [self, text](const asio::error_code& wec, std::size_t) {
                if (wec) self->Close();
                else self->ReadMore();
            });
            return;
        }
        ReadMore();
        return;
    case HttpRequestReader::State::kComplete: {
        HttpResponse response;
        try {
            response = (*context_.handler)(reader_);
        } catch (const std::exception& e) {
            response = HttpResponse::Page(500, e.what());
        }
        Answer(response, reader_.KeepAlive());
        return;
    }
    case HttpRequestReader::State::kTooLarge:
        Answer(HttpResponse::Page(413, "The request is larger than this server accepts (" +
                                           std::to_string(context_.options->maxRequestBytes) + " bytes)."),
               false);
        return;
    case HttpRequestReader::State::kHeadersTooLarge:
        Answer(HttpResponse::Page(431, "The header block is larger than this server accepts (" +
                                           std::to_string(context_.options->maxHeaderBytes) + " bytes)."),
               false);
        return;
    case HttpRequestReader::State::kBad:
        Answer(HttpResponse::Page(400, reader_.Error()), false);
        return;
    }
}

void UploadConnection::Answer(const HttpResponse& response, bool keepAlive) {
    if (closed_) return;
    SetDeadline(std::chrono::seconds(context_.options->idleSeconds));
    auto self = shared_from_this();
    auto text = std::make_shared<std::string>(response.ToBytes(keepAlive));
    asio::async_write(socket_, asio::buffer(*text), [self, text, keepAlive](const asio::error_code& ec, std::size_t) {
        if (ec) {
            self->Close();
            return;
        }
        if (keepAlive) {
            // The next request: what came after this one is its start.
            HttpRequestReader::State next = self->reader_.Next();
            self->GiveBack();
            self->continueSent_ = false;
            self->bodyDeadlineSet_ = false;
            self->SetDeadline(std::chrono::seconds(self->context_.options->idleSeconds));
            if (next == HttpRequestReader::State::kNeedMore && !self->reader_.HeadersComplete() &&
                self->reader_.Buffered() == 0) {
                self->ReadMore();
                return;
            }
            // Bytes of the next request are here already: its deadline runs from now.
            self->SetDeadline(std::chrono::seconds(self->context_.options->headerSeconds));
            self->Advance(next);
            return;
        }
        asio::error_code ignored;
        self->socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
        self->draining_ = true;
        self->GiveBack();
        self->Read();
    });
}

void UploadConnection::GiveBack() {
    if (held_) {
        std::size_t bytes = held_;
        held_ = 0;
        context_.budget->Give(bytes);
    }
}

void UploadConnection::Close() {
    if (closed_) return;
    closed_ = true;
    asio::error_code ignored;
    timer_.cancel();
    socket_.close(ignored);
    GiveBack();
    reader_.Next();  // the request's storage goes now, not when the last handler lets go
}

}  // namespace hixcli
