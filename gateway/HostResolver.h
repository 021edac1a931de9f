// The remote address of a request's destination as the gateway sees it: the proxy has not
// connected yet when it asks, so the service resolves the host name the request names
// itself. A literal IPv4 address stands as it is; a name is asked of the system's DNS
// resolver (the first A record, kept for the answer's time to live) and, when DNS has no
// answer, of the system's name service (hosts file and the rest; kept kFallbackTtl). A
// name that does not resolve gives "0.0.0.0", kept kNegativeTtl. Safe from several threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace hixgate {

class HostResolver {
public:
    using Clock = std::chrono::steady_clock;
    struct Answer {
        std::string address;  // dotted quad, "0.0.0.0" when the name does not resolve
        uint32_t ttl = 0;     // seconds the answer may be kept
    };
    using LookupFn = std::function<Answer(const std::string& host)>;

    static constexpr uint32_t kFallbackTtl = 60;
    static constexpr uint32_t kNegativeTtl = 5;
    static constexpr uint32_t kMaxTtl = 3600;
    static constexpr std::size_t kMaxEntries = 4096;
    static constexpr std::size_t kMaxNameLength = 253;

    // lookup: the resolver asked on a miss (SystemLookup by default; tests give their own).
    explicit HostResolver(LookupFn lookup = LookupFn());

    std::string Resolve(const std::string& host);
    // Clock reading used for expiry; tests move it.
    void SetClockForTest(std::function<Clock::time_point()> now) { now_ = std::move(now); }

    static Answer SystemLookup(const std::string& host);
    // A literal dotted quad (four decimal pieces of at most 255), else false.
    static bool IsIpv4Literal(const std::string& host);

private:
    struct Entry {
        std::string address;
        Clock::time_point expires;
    };

    LookupFn lookup_;
    std::function<Clock::time_point()> now_;
    std::mutex lock_;
    std::map<std::string, Entry> cache_;
};

}  // namespace hixgate
