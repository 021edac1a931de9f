#include "HostResolver.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

using hixgate::HostResolver;

namespace {

// A resolver whose answers, clock and lookups the test controls.
struct FakeDns {
    std::map<std::string, HostResolver::Answer> answers;
    int lookups = 0;
    HostResolver::Clock::time_point now{};

    std::unique_ptr<HostResolver> Make() {
        std::unique_ptr<HostResolver> r(new HostResolver([this](const std::string& host) {
            ++lookups;
            auto it = answers.find(host);
            return it == answers.end() ? HostResolver::Answer{"0.0.0.0", HostResolver::kNegativeTtl} : it->second;
        }));
        r->SetClockForTest([this] { return now; });
        return r;
    }
};

}  // namespace

TEST(HostResolver, LiteralsStandWithoutLookup) {
    FakeDns dns;
    auto r = dns.Make();
    EXPECT_EQ(r->Resolve("192.0.2.10"), "192.0.2.10");
    EXPECT_EQ(dns.lookups, 0);
    for (const char* notLiteral : {"1.2.3", "1.2.3.4.5", "256.1.1.1", "1..2.3", "1.2.3.4x", "01234.1.1.1", ""})
        EXPECT_FALSE(HostResolver::IsIpv4Literal(notLiteral)) << notLiteral;
}

TEST(HostResolver, AnswersAreKeptForTheirTimeToLive) {
    FakeDns dns;
    dns.answers["files.example.com"] = {"198.51.100.7", 30};
    auto r = dns.Make();
    EXPECT_EQ(r->Resolve("Files.Example.com"), "198.51.100.7");
    dns.answers["files.example.com"] = {"198.51.100.8", 30};
    dns.now += std::chrono::seconds(29);
    EXPECT_EQ(r->Resolve("files.example.com"), "198.51.100.7");  // cached, names without regard to case
    EXPECT_EQ(dns.lookups, 1);
    dns.now += std::chrono::seconds(2);
    EXPECT_EQ(r->Resolve("files.example.com"), "198.51.100.8");  // expired: asked again
    EXPECT_EQ(dns.lookups, 2);
}

TEST(HostResolver, FailuresAndOddNames) {
    FakeDns dns;
    dns.answers["zero.example"] = {"203.0.113.1", 0};
    auto r = dns.Make();
    EXPECT_EQ(r->Resolve("nowhere.example"), "0.0.0.0");
    EXPECT_EQ(r->Resolve("nowhere.example"), "0.0.0.0");
    EXPECT_EQ(dns.lookups, 1);  // a failure is kept for a short while too
    EXPECT_EQ(r->Resolve("zero.example"), "203.0.113.1");
    EXPECT_EQ(r->Resolve("zero.example"), "203.0.113.1");
    EXPECT_EQ(dns.lookups, 3);  // a time to live of 0 is not kept
    EXPECT_EQ(r->Resolve(std::string(300, 'a')), "0.0.0.0");
    EXPECT_EQ(dns.lookups, 3);  // longer than a DNS name can be: not asked
}

TEST(HostResolver, CacheStaysBounded) {
    FakeDns dns;
    auto r = dns.Make();
    for (std::size_t i = 0; i < HostResolver::kMaxEntries + 10; ++i) r->Resolve("h" + std::to_string(i) + ".example");
    int before = dns.lookups;
    r->Resolve("h" + std::to_string(HostResolver::kMaxEntries + 9) + ".example");
    EXPECT_EQ(dns.lookups, before);  // the newest entry is still there after the table was cleared
}

TEST(HostResolver, SystemLookupResolvesTheHostsFile) {
    EXPECT_EQ(HostResolver::SystemLookup("localhost").address, "127.0.0.1");
}
