// The module's flag word follows the policy read from the host: the built library loaded as
// the agent loads it, and driven through the raw slots of its IDlpModule face.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "PolicyHost.h"
#include "hixsdk/HixModuleKit.h"
#include "hixsdk/HixAbi.h"

namespace {

template <class R, class... A>
R CallSlot(void* object, int slot, A... args) {
    using Fn = R(HIX_KIT_CALL*)(void*, A...);
    Fn fn = (*static_cast<Fn**>(object))[slot];
    return fn(object, args...);
}
constexpr int kModuleInit = 0, kRelease = 1, kGetFilterFlags = 5, kOnModulePolicy = 9;
constexpr uint64_t kProtectionOn = 0x3013;

class FlagWord : public policytest::PolicyHost {
protected:
    void* Create() {
        std::string error;
        if (!host_->ModuleHandle()) {
            EXPECT_TRUE(host_->LoadModule(&error)) << error;
        }
        auto create = host_->ModuleFunction<DLPSUBMODULE::CreateDlpModuleFn>(DLPSUBMODULE::kCreateDlpModuleExport);
        EXPECT_NE(create, nullptr);
        return create ? static_cast<void*>(create()) : nullptr;
    }
};

TEST_F(FlagWord, FollowsBothMasterSwitches) {
    Apply();
    void* module = Create();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(CallSlot<uint64_t>(module, kGetFilterFlags), 0u);
    EXPECT_TRUE(CallSlot<bool>(module, kModuleInit));
    EXPECT_EQ(CallSlot<uint64_t>(module, kGetFilterFlags), kProtectionOn);

    struct Case {
        bool net, web;
        uint64_t flags;
    } cases[] = {{true, false, 1}, {false, true, 1}, {false, false, 1}, {true, true, kProtectionOn}};
    for (const Case& c : cases) {
        config_.SetBool("net_protection.enabled", c.net).SetBool("net_protection.web_upload.enabled", c.web);
        Apply();
        EXPECT_FALSE(CallSlot<bool>(module, kOnModulePolicy, uint32_t{1}, static_cast<const char*>("{}")));
        EXPECT_EQ(CallSlot<uint64_t>(module, kGetFilterFlags), c.flags) << c.net << c.web;
    }

    // a master switch that cannot be read turns protection off as well
    config_.SetError("net_protection.web_upload.enabled", 4, "locked");
    Apply();
    CallSlot<bool>(module, kOnModulePolicy, uint32_t{1}, static_cast<const char*>("{}"));
    EXPECT_EQ(CallSlot<uint64_t>(module, kGetFilterFlags), 1u);
    CallSlot<void>(module, kRelease);
}

TEST_F(FlagWord, OffFromTheStart) {
    config_.SetBool("net_protection.web_upload.enabled", false);
    Apply();
    void* module = Create();
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(CallSlot<bool>(module, kModuleInit));
    EXPECT_EQ(CallSlot<uint64_t>(module, kGetFilterFlags), 1u);
    CallSlot<void>(module, kRelease);
}

// The host may read the word at any moment: while an enabled policy is read again it keeps
// showing protection on, never the bare reset value of a reload in progress.
TEST_F(FlagWord, ReloadNeverShowsProtectionOffInPassing) {
    Apply();
    void* module = Create();
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(CallSlot<bool>(module, kModuleInit));
    ASSERT_EQ(CallSlot<uint64_t>(module, kGetFilterFlags), kProtectionOn);

    std::atomic<bool> done{false};
    std::thread reloader([&] {
        for (int i = 0; i < 200; ++i) CallSlot<bool>(module, kOnModulePolicy, uint32_t{1}, static_cast<const char*>("{}"));
        done = true;
    });
    long reads = 0;
    long other = 0;
    while (!done.load()) {
        ++reads;
        if (CallSlot<uint64_t>(module, kGetFilterFlags) != kProtectionOn) ++other;
    }
    reloader.join();
    EXPECT_EQ(other, 0) << "of " << reads << " reads";
    EXPECT_EQ(CallSlot<uint64_t>(module, kGetFilterFlags), kProtectionOn);
    CallSlot<void>(module, kRelease);
}

}  // namespace
