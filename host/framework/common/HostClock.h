// Time stamps of the host's records.
#pragma once

#include <cstdint>
#include <string>

namespace hixfw {

class HostClock {
public:
    // Seconds since 1970-01-01 00:00 UTC.
    static int64_t UnixSeconds();
    // "YYYY-MM-DDTHH:MM:SS.mmmZ" (UTC).
    static std::string Timestamp();
};

}  // namespace hixfw
