#include "HostResolver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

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

TEST(HostResolver, TheHostsFileAnswersBeforeDns) {
    const std::string path = ::testing::TempDir() + "hixgate-hosts-" + std::to_string(::getpid());
    {
        std::ofstream hosts(path);
        hosts << "# the gateway's own names\n"
                 "::1 files.example.com\n"
                 "198.51.100.7\tFiles.Example.com upload.example.com # the origin\n"
                 "203.0.113.9 files.example.com\n"
                 "not-an-address other.example.com\n";
    }
    const struct {
        const char* host;
        bool found;
        const char* address;
    } rows[] = {{"files.example.com", true, "198.51.100.7"},  // the first IPv4 line, without case
                {"UPLOAD.example.com", true, "198.51.100.7"},
                {"other.example.com", false, ""},
                {"example.com", false, ""}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.host);
        std::string address;
        EXPECT_EQ(HostResolver::LookInHostsFile(path, row.host, address), row.found);
        if (row.found) {
            EXPECT_EQ(address, row.address);
        }
    }
    const HostResolver::Answer answer = HostResolver::SystemLookup("upload.example.com", path);
    EXPECT_EQ(answer.address, "198.51.100.7");
    EXPECT_EQ(answer.ttl, HostResolver::kFallbackTtl);
    std::string none;
    EXPECT_FALSE(HostResolver::LookInHostsFile(path + ".missing", "files.example.com", none));
    std::remove(path.c_str());

    HostResolver resolver;
    EXPECT_EQ(resolver.HostsFile(), "/etc/hosts");
    EXPECT_EQ(resolver.Resolve("localhost"), "127.0.0.1");
}
