#include "StdoutDiversion.h"

#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace hixcli {

namespace {

#if defined(_WIN32)
int WriteFd(int fd, const char* p, std::size_t n) { return ::_write(fd, p, static_cast<unsigned>(n)); }
int OpenTarget(const std::string& path) { return ::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_APPEND | _O_BINARY, 0644); }
int SaveStdout() {
    int fd = ::_dup(1);
    if (fd >= 0) ::_setmode(fd, _O_BINARY);
    return fd;
}
int Redirect(int fd, int to) { return ::_dup2(fd, to); }
int CloseFd(int fd) { return ::_close(fd); }
#else
ssize_t WriteFd(int fd, const char* p, std::size_t n) { return ::write(fd, p, n); }
int OpenTarget(const std::string& path) { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644); }
int SaveStdout() { return ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3); }
int Redirect(int fd, int to) { return ::dup2(fd, to); }
int CloseFd(int fd) { return ::close(fd); }
#endif

}  // namespace

const char* StdoutDiversion::kDiscard =
#if defined(_WIN32)
    "NUL";
#else
    "/dev/null";
#endif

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
            auto n = WriteFd(fd_, p, static_cast<std::size_t>(pptr() - p));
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
    int fd = OpenTarget(target);
    if (fd < 0) {
        error = "cannot open " + target + ": " + std::strerror(errno);
        return false;
    }
    savedFd_ = SaveStdout();
    if (savedFd_ < 0 || Redirect(fd, 1) < 0) {
        error = std::string("cannot divert standard output: ") + std::strerror(errno);
        CloseFd(fd);
        if (savedFd_ >= 0) CloseFd(savedFd_);
        savedFd_ = -1;
        return false;
    }
    CloseFd(fd);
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
    Redirect(savedFd_, 1);
    CloseFd(savedFd_);
    savedFd_ = -1;
}

}  // namespace hixcli
