#include "StdoutDiversion.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace hixcli {

class StdoutDiversion::FdBuffer : public std::streambuf {
public:
    explicit FdBuffer(int fd) : fd_(fd) { setp(data_, data_ + sizeof data_); }
    ~FdBuffer() override { Flush(); }

protected:
    int_type overflow(int_type c) override {
        if (!Flush()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Flush() ? 0 : -1; }

private:
    bool Flush() {
        const char* p = pbase();
        while (p < pptr()) {
            ssize_t n = ::write(fd_, p, static_cast<std::size_t>(pptr() - p));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                setp(data_, data_ + sizeof data_);
                return false;
            }
            p += n;
        }
        setp(data_, data_ + sizeof data_);
        return true;
    }

    int fd_;
    char data_[64 * 1024];
};

StdoutDiversion::StdoutDiversion() = default;
StdoutDiversion::~StdoutDiversion() { End(); }

bool StdoutDiversion::Begin(const std::string& target, std::string& error) {
    if (savedFd_ >= 0) return true;
    std::cout.flush();
    std::fflush(stdout);
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot open " + target + ": " + std::strerror(errno);
        return false;
    }
    savedFd_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (savedFd_ < 0 || ::dup2(fd, STDOUT_FILENO) < 0) {
        error = std::string("cannot divert standard output: ") + std::strerror(errno);
        ::close(fd);
        if (savedFd_ >= 0) ::close(savedFd_);
        savedFd_ = -1;
        return false;
    }
    ::close(fd);
    buffer_.reset(new FdBuffer(savedFd_));
    previous_ = std::cout.rdbuf(buffer_.get());
    return true;
}

void StdoutDiversion::End() {
    if (savedFd_ < 0) return;
    std::cout.flush();
    std::fflush(stdout);
    std::cout.rdbuf(previous_);
    buffer_.reset();
    ::dup2(savedFd_, STDOUT_FILENO);
    ::close(savedFd_);
    savedFd_ = -1;
}

}  // namespace hixcli
