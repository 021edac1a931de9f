// The settings service of "talvex.ext": typed reads, failure reports, run-time changes.
#include <cstring>
#include <string>

#include "HostFixture.h"

namespace {

using hixtest::HostFixture;
constexpr const char* kSection = "client_management";

class Text : public NSFRAMEWORK::ISimpleString {
public:
    void HIX_ROF_CALL Assign(const char* bytes, uint32_t length) override { value.assign(bytes, length); }
    void HIX_ROF_CALL AssignText(const char* text) override { value = text; }
    std::string value = "untouched";
};

class Settings : public HostFixture {
protected:
    void Configure(hixhost::HostConfig& c) override {
        c.SetBool("bool", true)
            .SetInt64("int", 4294967346LL)
            .SetDouble("double", 1.5)
            .SetString("string", std::string("a\0b\xE4\xB8\xAD", 6))
            .SetJson("list", R"([ {"url": "fileserver", "type": ""} ])")
            .SetRawJson("raw", "not json {")
            .SetError("broken", 7, "storage unavailable");
    }
    NSFRAMEWORK::ISettingsService* Service() {
        auto get = reinterpret_cast<NSFRAMEWORK::GetServiceInterfaceFn>(
            env_->LibraryExport("talvex.ext", NSFRAMEWORK::kGetServiceInterfaceExport));
        return get ? get() : nullptr;
    }
    // The error record as the module leaves it: never cleared before a call.
    NSFRAMEWORK::SettingsError Dirty() {
        NSFRAMEWORK::SettingsError e;
        e.code = 99;
        std::memset(e.message, 'x', sizeof e.message);
        return e;
    }
};

TEST_F(Settings, EachTypeReadsOnlyAsItself) {
    NSFRAMEWORK::ISettingsService* s = Service();
    ASSERT_NE(s, nullptr);
    // key, then the expected code of GetBoolValue, GetInt64Value, GetStringValue, GetJsonValue
    struct Case {
        const char* key;
        int32_t b, i, str, json;
    } cases[] = {
        {"bool", 0, 2, 2, 2},   {"int", 2, 0, 2, 2},    {"double", 2, 2, 2, 2}, {"string", 2, 2, 0, 2},
        {"list", 2, 2, 2, 0},   {"raw", 2, 2, 2, 0},    {"missing", 1, 1, 1, 1}, {"broken", 7, 7, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        NSFRAMEWORK::SettingsError e = Dirty();
        uint8_t b = 0x5A;
        EXPECT_EQ(s->GetBoolValue(&e, kSection, c.key, &b, 0), c.b);
        EXPECT_EQ(e.code, c.b);
        EXPECT_EQ(b, c.b == 0 ? 1 : 0x5A);  // output untouched on failure
        e = Dirty();
        int64_t i = -1;
        EXPECT_EQ(s->GetInt64Value(&e, kSection, c.key, &i, 0), c.i);
        EXPECT_EQ(e.code, c.i);
        EXPECT_EQ(i, c.i == 0 ? 4294967346LL : -1);
        e = Dirty();
        Text str;
        EXPECT_EQ(s->GetStringValue(&e, kSection, c.key, &str, 0), c.str);
        EXPECT_EQ(str.value, c.str == 0 ? std::string("a\0b\xE4\xB8\xAD", 6) : std::string("untouched"));
        e = Dirty();
        Text json;
        EXPECT_EQ(s->GetJsonValue(&e, kSection, c.key, &json, 0), c.json);
        if (c.json == 0) {
            EXPECT_EQ(json.value, std::string(c.key) == "raw" ? "not json {" : R"([{"url":"fileserver","type":""}])");
        }
        // Success writes code 0 and an empty message; failure a NUL-terminated message.
        EXPECT_LT(strnlen(e.message, sizeof e.message), sizeof e.message);
        if (e.code == 0) {
            EXPECT_STREQ(e.message, "");
        } else {
            EXPECT_GT(std::strlen(e.message), 0u);
        }
    }
}

TEST_F(Settings, FailureMessagesNameTheKey) {
    NSFRAMEWORK::ISettingsService* s = Service();
    ASSERT_NE(s, nullptr);
    NSFRAMEWORK::SettingsError e = Dirty();
    uint8_t b = 0;
    s->GetBoolValue(&e, kSection, "net_protection.enabled", &b, 0);
    EXPECT_STREQ(e.message, "key \"net_protection.enabled\" in section \"client_management\" not found");
    s->GetBoolValue(&e, "no_section", "bool", &b, 0);
    EXPECT_EQ(e.code, 1);
    s->GetBoolValue(&e, kSection, "string", &b, 0);
    EXPECT_STREQ(e.message, "key \"string\" in section \"client_management\" holds a string, which GetBoolValue does not read");
    s->GetBoolValue(&e, kSection, "broken", &b, 0);
    EXPECT_STREQ(e.message, "storage unavailable");
    EXPECT_EQ(s->GetBoolValue(&e, kSection, nullptr, &b, 0), 3);
    EXPECT_EQ(s->GetBoolValue(nullptr, kSection, "bool", &b, 0), 3);
    EXPECT_EQ(s->GetBoolValue(&e, kSection, "bool", nullptr, 0), 3);
}

TEST_F(Settings, LongMessageIsCutAtACharacterBoundary) {
    std::string message(1022, 'm');
    message += "\xE4\xB8\xAD";  // a three-byte character across the 1023-byte limit
    config_.SetError("broken", 5, message);
    Apply(config_);
    NSFRAMEWORK::SettingsError e = Dirty();
    int64_t v = 0;
    EXPECT_EQ(Service()->GetInt64Value(&e, kSection, "broken", &v, 0), 5);
    EXPECT_EQ(std::string(e.message), std::string(1022, 'm'));
}

TEST_F(Settings, AppliedConfigurationReachesTheHeldService) {
    NSFRAMEWORK::ISettingsService* s = Service();
    ASSERT_NE(s, nullptr);
    NSFRAMEWORK::SettingsError e{};
    uint8_t b = 0;
    config_.SetBool("bool", false).RemoveSetting("int");
    Apply(config_);
    EXPECT_EQ(s->GetBoolValue(&e, kSection, "bool", &b, 0), 0);
    EXPECT_EQ(b, 0);
    int64_t i = 0;
    EXPECT_EQ(s->GetInt64Value(&e, kSection, "int", &i, 0), 1);

    // Written values last until the next configuration.
    EXPECT_EQ(s->SetBoolValue(&e, kSection, "bool", true, 0), 0);
    EXPECT_EQ(s->GetBoolValue(&e, kSection, "bool", &b, 0), 0);
    EXPECT_EQ(b, 1);
    Apply(config_);
    EXPECT_EQ(s->GetBoolValue(&e, kSection, "bool", &b, 0), 0);
    EXPECT_EQ(b, 0);

    config_.SetInterfacePresent("SettingsService", false);
    Apply(config_);
    EXPECT_EQ(Service(), nullptr);
}

TEST_F(Settings, ReadsAreTraced) {
    NSFRAMEWORK::ISettingsService* s = Service();
    NSFRAMEWORK::SettingsError e{};
    uint8_t b = 0;
    int64_t i = 0;
    s->GetBoolValue(&e, kSection, "bool", &b, 0);
    s->GetInt64Value(&e, kSection, "missing", &i, 0);
    auto reads = env_->SettingsReads();
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].op, "GetBoolValue");
    EXPECT_EQ(reads[0].key, "bool");
    EXPECT_EQ(reads[0].code, 0);
    EXPECT_EQ(reads[1].op, "GetInt64Value");
    EXPECT_EQ(reads[1].section, kSection);
    EXPECT_EQ(reads[1].code, 1);
}

}  // namespace
