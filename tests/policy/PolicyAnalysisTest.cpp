// Policy reading against the stand-alone host's settings service.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "PolicyHost.h"
#include "policy/CServicePolicyAnalysis.h"

using hix::CServicePolicyAnalysis;
using hix::WebUploadPolicy;
using hix::WhiteUrlEntry;

namespace {

using Logged = std::vector<std::pair<int, std::string>>;
constexpr const char* kAnalysis = "CServicePolicyAnalysis::AnalysisPolicy";
constexpr const char* kLambda = "CServicePolicyAnalysis::AnalysisPolicy::<lambda_1>::operator ()";
constexpr const char* kWhiteList = "net_protection.web_upload.white_list.list";

class PolicyAnalysis : public policytest::PolicyHost {
protected:
    WebUploadPolicy Read() {
        Apply();
        CServicePolicyAnalysis analysis;
        analysis.Init();
        analysis.AnalysisPolicy();
        WebUploadPolicy policy;
        analysis.GetPolicy(policy);
        return policy;
    }
    static void ExpectDefaultsBeyondEnabled(const WebUploadPolicy& p) {
        EXPECT_TRUE(p.largeFileEnabled);
        EXPECT_EQ(p.largeFileMaxMB, 50u);
        EXPECT_FALSE(p.largeFilePermit);
        EXPECT_TRUE(p.whiteUrlList.empty());
        EXPECT_FALSE(p.dlpEnabled);
        EXPECT_FALSE(p.messageEnabled);
        EXPECT_EQ(p.message, "");
    }
};

TEST_F(PolicyAnalysis, EveryKeyReadAndLogged) {
    WebUploadPolicy p = Read();
    EXPECT_TRUE(p.enabled);
    EXPECT_FALSE(p.largeFileEnabled);
    EXPECT_EQ(p.largeFileMaxMB, 50u);  // the low 32 bits of 2^32 + 50
    EXPECT_TRUE(p.largeFilePermit);
    ASSERT_EQ(p.whiteUrlList.size(), 2u);
    EXPECT_EQ(p.whiteUrlList[0].url, "192.168.1.*");
    EXPECT_EQ(p.whiteUrlList[0].path, "upload");
    EXPECT_EQ(p.whiteUrlList[0].port, 8080u);
    EXPECT_EQ(p.whiteUrlList[0].type, "doc,pdf");
    EXPECT_EQ(p.whiteUrlList[1].url, "fileserver");
    EXPECT_TRUE(p.dlpEnabled);
    EXPECT_TRUE(p.messageEnabled);
    EXPECT_EQ(p.message, "\xE7\xA6\x81\xE6\xAD\xA2 upload");

    EXPECT_EQ(Lines("CServicePolicyAnalysis::Init"), (Logged{{30, "GetServiceInterface:1"}}));
    EXPECT_EQ(Lines(kAnalysis),
              (Logged{{30, "net_protection.web_upload.large_file.enabled success, value is 0"},
                     {30, "net_protection.web_upload.large_file.max_value success, value is 4294967346"},
                     {30, "net_protection.web_upload.large_file.permit success, value is 1"},
                     {30, "net_protection.web_upload.white_list.list success, content is "
                          R"([{"url":"192.168.1.*:8080/upload","type":"doc,pdf"},{"url":"fileserver","type":""}])"},
                     {30, "net_protection.web_upload.dlp.enabled success, value is 1"},
                     {30, "net_protection.web_upload.message.enabled success, value is 1"},
                     {30, "net_protection.web_upload.message success, value is \xE7\xA6\x81\xE6\xAD\xA2 upload"}}));
    EXPECT_EQ(Lines(kLambda), (Logged{{30, "url:192.168.1.*,path:upload,port:8080"}, {30, "url:fileserver,path:,port:0"}}));
}

TEST_F(PolicyAnalysis, MasterSwitchOffStopsTheRun) {
    struct Case {
        bool net, web;
        const char* line;
    } cases[] = {
        {true, false, "net_protection.enabled=1, net_protection.web_upload.enabled=0"},
        {false, true, "net_protection.enabled=0, net_protection.web_upload.enabled=1"},
        {false, false, "net_protection.enabled=0, net_protection.web_upload.enabled=0"},
    };
    for (const Case& c : cases) {
        config_.SetBool("net_protection.enabled", c.net).SetBool("net_protection.web_upload.enabled", c.web);
        WebUploadPolicy p = Read();
        EXPECT_FALSE(p.enabled);
        ExpectDefaultsBeyondEnabled(p);
        EXPECT_EQ(Lines(kAnalysis),
                  (Logged{{30, std::string("net_protection.web_upload.enabled is false, so not control uploadFile, ") +
                                  c.line}}));
        // both switches are read, the second also when the first is false; nothing after them
        EXPECT_EQ(KeysRead(), (std::vector<std::string>{"net_protection.enabled", "net_protection.web_upload.enabled"}));
    }
}

TEST_F(PolicyAnalysis, MasterSwitchFailureEndsTheRunWithDefaults) {
    struct Case {
        const char* key;
        void (*spoil)(hixhost::HostConfig&, const char*);
        const char* line;
    } cases[] = {
        {"net_protection.enabled", [](hixhost::HostConfig& c, const char* k) { c.SetError(k, 7, "store \xE4\xB8\xAD"); },
         "net_protection.enabled failed, code=7,msg=store \xE4\xB8\xAD"},
        {"net_protection.web_upload.enabled", [](hixhost::HostConfig& c, const char* k) { c.SetInt64(k, 1); },
         nullptr},
        {"net_protection.web_upload.enabled", [](hixhost::HostConfig& c, const char* k) { c.RemoveSetting(k); },
         nullptr},
    };
    for (const Case& c : cases) {
        config_ = policytest::FullPolicy(folder_);
        c.spoil(config_, c.key);
        WebUploadPolicy p = Read();
        EXPECT_FALSE(p.enabled) << c.key;
        ExpectDefaultsBeyondEnabled(p);
        Logged lines = Lines(kAnalysis);
        ASSERT_EQ(lines.size(), 1u) << c.key;
        EXPECT_EQ(lines[0].first, 35);
        if (c.line) {
            EXPECT_EQ(lines[0].second, c.line);
        } else {
            EXPECT_EQ(lines[0].second.rfind(std::string(c.key) + " failed, code=", 0), 0u) << lines[0].second;
        }
    }
}

TEST_F(PolicyAnalysis, PermitIsTrueForOneExactly) {
    for (auto c : {std::pair<long long, bool>{1, true}, {2, false}, {-1, false}, {0, false}, {4294967297LL, false}}) {
        config_.SetInt64("net_protection.web_upload.large_file.permit", c.first);
        EXPECT_EQ(Read().largeFilePermit, c.second) << c.first;
    }
    config_.SetInt64("net_protection.web_upload.large_file.max_value", -1);
    EXPECT_EQ(Read().largeFileMaxMB, 0xFFFFFFFFu);
}

// Each later key failing alone keeps its field's default; the run goes on with the next key.
TEST_F(PolicyAnalysis, EachLaterKeyFailsAlone) {
    struct Case {
        const char* key;
        bool (*isDefault)(const WebUploadPolicy&);
    } cases[] = {
        {"net_protection.web_upload.large_file.enabled", [](const WebUploadPolicy& p) { return p.largeFileEnabled; }},
        {"net_protection.web_upload.large_file.max_value",
         [](const WebUploadPolicy& p) { return p.largeFileMaxMB == 50 && !p.largeFileEnabled; }},
        {"net_protection.web_upload.large_file.permit", [](const WebUploadPolicy& p) { return !p.largeFilePermit; }},
        {kWhiteList, [](const WebUploadPolicy& p) { return p.whiteUrlList.empty(); }},
        {"net_protection.web_upload.dlp.enabled", [](const WebUploadPolicy& p) { return !p.dlpEnabled; }},
        {"net_protection.web_upload.message.enabled", [](const WebUploadPolicy& p) { return !p.messageEnabled; }},
        {"net_protection.web_upload.message", [](const WebUploadPolicy& p) { return p.message.empty(); }},
    };
    for (const Case& c : cases) {
        for (int spoil = 0; spoil < 2; ++spoil) {
            config_ = policytest::FullPolicy(folder_);
            std::string expected;
            if (spoil == 0) {
                config_.SetError(c.key, 9, "unreadable");
                expected = std::string(c.key) + " failed, code=9,msg=unreadable";
            } else {
                config_.RemoveSetting(c.key);
                expected = std::string(c.key) + " failed, code=1,msg=";
            }
            WebUploadPolicy p = Read();
            EXPECT_TRUE(p.enabled) << c.key;
            EXPECT_TRUE(c.isDefault(p)) << c.key;
            Logged lines = Lines(kAnalysis);
            ASSERT_EQ(lines.size(), 7u) << c.key;  // six successes and the one failure, in key order
            int failures = 0;
            for (const auto& line : lines) {
                if (line.first != 35) continue;
                ++failures;
                EXPECT_EQ(line.second.rfind(expected, 0), 0u) << line.second;
            }
            EXPECT_EQ(failures, 1) << c.key;
            // every other field is still read
            if (std::string(c.key) != "net_protection.web_upload.message") {
                EXPECT_FALSE(p.message.empty()) << c.key;
            }
            if (std::string(c.key) != kWhiteList) {
                EXPECT_EQ(p.whiteUrlList.size(), 2u) << c.key;
            }
        }
    }
    // a value of another type is a failure too
    config_ = policytest::FullPolicy(folder_);
    config_.SetString("net_protection.web_upload.large_file.max_value", "100");
    EXPECT_EQ(Read().largeFileMaxMB, 50u);
    Logged lines = Lines(kAnalysis);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1].first, 35);
    EXPECT_EQ(lines[1].second.rfind("net_protection.web_upload.large_file.max_value failed, code=2,msg=", 0), 0u);
}

TEST_F(PolicyAnalysis, WhiteListEntries) {
    struct Case {
        const char* json;
        std::vector<std::vector<std::string>> entries;  // url, path, port, type
    } cases[] = {
        {R"([{"url":"10.0.0.*:8080/upload/file?x=1","type":"doc"}])", {{"10.0.0.*", "upload/file", "8080", "doc"}}},
        {R"([{"url":"fileserver"}])", {{"fileserver", "", "0", ""}}},
        {R"([{"url":"fileserver:abc"}])", {{"fileserver", "", "0", ""}}},
        {R"([{"url":"host: 12x/p"}])", {{"host", "p", "12", ""}}},
        {R"([{"url":"host:-1"}])", {{"host", "", "4294967295", ""}}},
        {R"([{"url":"host:99999999999"}])", {{"host", "", "2147483647", ""}}},
        {R"([{"url":"https://example.com/up"}])", {{"https", "/example.com/up", "0", ""}}},
        {R"([{"url":"fileserver?x"}])", {{"fileserver?x", "", "0", ""}}},
        {R"([{"url":"a/b?c?d/e"}])", {{"a", "b", "0", ""}}},
        // Without a host an entry would white-list every request that has no Host header.
        {R"([{"type":"zip"},{"url":5},{"url":""},{"url":":8080/up"},{"url":"/up"},{"url":"h"}])", {{"h", "", "0", ""}}},
        {R"([{"url":"\u4e2d.cn","type":"\u6587"}])", {{"\xD6\xD0.cn", "", "0", "\xCE\xC4"}}},  // code page 936
        {R"([{"url":"a"},{"url":"a"}])", {{"a", "", "0", ""}, {"a", "", "0", ""}}},
        {R"([])", {}},
        {R"({"url":"a"})", {}},
        {R"([1,"a",{"url":"b"}])", {{"b", "", "0", ""}}},
    };
    for (const Case& c : cases) {
        config_.SetJson(kWhiteList, c.json);
        WebUploadPolicy p = Read();
        std::vector<std::vector<std::string>> got;
        for (const WhiteUrlEntry& e : p.whiteUrlList) got.push_back({e.url, e.path, std::to_string(e.port), e.type});
        EXPECT_EQ(got, c.entries) << c.json;
        EXPECT_EQ(Lines(kLambda).size(), c.entries.size()) << c.json;
    }
}

TEST_F(PolicyAnalysis, WhiteListThatIsNoJsonIsEmptyAndStillLoggedAsSuccess) {
    config_.SetRawJson(kWhiteList, "[{\"url\":\"a\"}, oops");
    WebUploadPolicy p = Read();
    EXPECT_TRUE(p.whiteUrlList.empty());
    EXPECT_TRUE(p.enabled);
    bool logged = false;
    for (const auto& line : Lines(kAnalysis))
        logged |= line == std::make_pair(30, std::string(kWhiteList) + " success, content is [{\"url\":\"a\"}, oops");
    EXPECT_TRUE(logged);
    EXPECT_TRUE(Lines(kLambda).empty());
}

TEST_F(PolicyAnalysis, EachRunStartsFromTheDefaults) {
    Apply();
    CServicePolicyAnalysis analysis;
    analysis.Init();
    analysis.AnalysisPolicy();
    WebUploadPolicy before;
    analysis.GetPolicy(before);
    EXPECT_EQ(before.whiteUrlList.size(), 2u);

    config_.SetError("net_protection.web_upload.large_file.max_value", 3, "gone").RemoveSetting(kWhiteList);
    Apply();
    analysis.AnalysisPolicy();
    WebUploadPolicy after;
    analysis.GetPolicy(after);
    EXPECT_EQ(after.largeFileMaxMB, 50u);
    EXPECT_TRUE(after.whiteUrlList.empty());
    EXPECT_EQ(before.whiteUrlList.size(), 2u);  // an earlier copy is not affected

    config_.SetBool("net_protection.enabled", false);
    Apply();
    analysis.AnalysisPolicy();
    analysis.GetPolicy(after);
    EXPECT_FALSE(after.enabled);
    ExpectDefaultsBeyondEnabled(after);
}

TEST_F(PolicyAnalysis, WithoutTheSettingsEntryThePolicyKeepsItsDefaults) {
    Apply();
    CServicePolicyAnalysis analysis;  // Init not run: no entry point
    analysis.AnalysisPolicy();
    WebUploadPolicy p;
    p.enabled = true;
    p.message = "stale";
    analysis.GetPolicy(p);
    EXPECT_FALSE(p.enabled);
    ExpectDefaultsBeyondEnabled(p);
    EXPECT_TRUE(Lines(kAnalysis).empty());
    EXPECT_TRUE(KeysRead().empty());
}

TEST_F(PolicyAnalysis, SettingsServiceSwitchedOffGivesDefaults) {
    config_.SetInterfacePresent("SettingsService", false);
    WebUploadPolicy p = Read();
    EXPECT_FALSE(p.enabled);
    ExpectDefaultsBeyondEnabled(p);
    EXPECT_TRUE(Lines(kAnalysis).empty());
}

}  // namespace
