// A wide output stream that lives for one log statement: whatever was inserted into it is
// written at the statement's level when it is destroyed.
#pragma once

#include <cstdint>
#include <ostream>
#include <sstream>

namespace Base {

class CSmartStream : public std::wostream {
public:
    explicit CSmartStream(int32_t level);
    ~CSmartStream() override;

    CSmartStream(const CSmartStream&) = delete;
    CSmartStream& operator=(const CSmartStream&) = delete;

private:
    std::wstringbuf buffer_;
    int32_t level_;
};

}  // namespace Base
