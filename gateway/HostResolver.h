// The remote address of a request's destination as the gateway sees it: the proxy has not
// connected yet when it asks, so the service resolves the host name the request names
// itself. A literal IPv4 address stands as it is; a name is looked up in the hosts file
// first (the one Squid reads, hixgate.HostsFile; kept kFallbackTtl), then asked of the
// system's DNS resolver (the first A record, kept for the answer's time to live; one
// second per try, two tries), and of the system's name service only when the resolver
// cannot be set up. A name that does not resolve gives "0.0.0.0", kept kNegativeTtl. Safe
// from several threads.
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

    static constexpr std::size_t kMaxHostsFileBytes = 4u << 20;

    // lookup: the resolver asked on a miss (SystemLookup over HostsFile() by default; tests
    // give their own).
    explicit HostResolver(LookupFn lookup = LookupFn());

    // The hosts file looked at before DNS (default /etc/hosts).
    void SetHostsFile(const std::string& path);
    std::string HostsFile() const;

    std::string Resolve(const std::string& host);
    // Clock reading used for expiry; tests move it.
    void SetClockForTest(std::function<Clock::time_point()> now) { now_ = std::move(now); }

    static Answer SystemLookup(const std::string& host, const std::string& hostsFile);
    // The first IPv4 address the hosts file gives the name (compared without case); false
    // when it gives none or cannot be read. Reads at most kMaxHostsFileBytes.
    static bool LookInHostsFile(const std::string& path, const std::string& host, std::string& address);
    // A literal dotted quad (four decimal pieces of at most 255), else false.
    static bool IsIpv4Literal(const std::string& host);

private:
    struct Entry {
        std::string address;
        Clock::time_point expires;
    };

    LookupFn lookup_;
    std::function<Clock::time_point()> now_;
    mutable std::mutex lock_;
    std::string hostsFile_ = "/etc/hosts";
    std::map<std::string, Entry> cache_;
};

}  // namespace hixgate
