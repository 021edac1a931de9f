// Receiver of bytes produced in pieces (decoded content, for instance).
#pragma once

#include <cstddef>

namespace hix {

class IByteSink {
public:
    virtual ~IByteSink() = default;
    // Takes the next piece; answers false to stop the producer (the receiver cannot take more).
    virtual bool Write(const char* data, size_t length) = 0;
};

}  // namespace hix
