// Turns the HTTP request head a proxy hands over (absolute-form request line, the client's
// framing headers, which the proxy may have dropped) into the head of a captured request as
// the module expects it: origin-form request line, the Host the target names, and a
// Content-Length that states the body's real length. Squid, for one, sends a chunked
// upload's head with neither Content-Length nor Transfer-Encoding; a module reading that
// head as it stands would see no body at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hixgate {

struct FramedHead {
    std::string head;   // request line, headers, the blank line
    std::string host;   // host name or address, without port or brackets
    uint32_t port = 0;  // the target's port (80 / 443 by scheme when none is given)
};

class RequestFramer {
public:
    // Bounds on what a head may hold; a head beyond them is refused.
    static constexpr std::size_t kMaxLines = 512;
    static constexpr std::size_t kMaxHeadBytes = 256 * 1024;

    // lines[0] is the request line, the others "Name: value" header lines, without line
    // ends. False with a reason when the head cannot be framed.
    static bool Frame(const std::vector<std::string>& lines, uint64_t bodyLength, FramedHead& out,
                      std::string& error);
};

}  // namespace hixgate
