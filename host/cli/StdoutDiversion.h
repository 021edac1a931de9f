// Keeps the command's own output apart from what the host framework and the module print
// on the process's standard output (the pop-up manager's window descriptions, the result
// receiver's lines). While active, file descriptor 1 points at a file of the caller's
// choosing (kDiscard: /dev/null, or NUL on Windows) and std::cout writes to the original
// standard output.
// The framework also records each window description in its pop-up file.
#pragma once

#include <memory>
#include <streambuf>
#include <string>

namespace hixcli {

class StdoutDiversion {
public:
    StdoutDiversion();
    ~StdoutDiversion();
    StdoutDiversion(const StdoutDiversion&) = delete;
    StdoutDiversion& operator=(const StdoutDiversion&) = delete;

    static const char* kDiscard;

    bool Begin(const std::string& target, std::string& error);
    void End();

private:
    class FdBuffer;
    int savedFd_ = -1;
    std::unique_ptr<FdBuffer> buffer_;
    std::streambuf* previous_ = nullptr;
};

}  // namespace hixcli
