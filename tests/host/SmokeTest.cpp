#include "HostFixture.h"

using hixtest::HostFixture;

TEST_F(HostFixture, SettingsBoolAndMissing) {
    config_.SetBool("net_protection.enabled", true);
    Apply(config_);
    auto get = reinterpret_cast<NSFRAMEWORK::GetServiceInterfaceFn>(env_->LibraryExport("talvex.ext", "GetServiceInterface"));
    ASSERT_NE(get, nullptr);
    NSFRAMEWORK::ISettingsService* s = get();
    ASSERT_NE(s, nullptr);
    NSFRAMEWORK::SettingsError e{-5, {}};
    uint8_t v = 0;
    EXPECT_EQ(s->GetBoolValue(&e, "client_management", "net_protection.enabled", &v, 0), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(e.code, 0);
    EXPECT_NE(s->GetBoolValue(&e, "client_management", "nope", &v, 0), 0);
    EXPECT_STRNE(e.message, "");
    printf("%s\n", e.message);
}
