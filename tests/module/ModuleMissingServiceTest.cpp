// The built library with one host library, service or interface missing from the start of
// the process (HIX_MODULE_CASE picks it; each case is a process of its own): no crash, and
// the fallback in place of the missing piece.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "RawSlots.h"
#include "hixhost/HostEnvironment.h"
#include "hixsdk/HixModuleKit.h"

namespace {

using hixhost::HostConfig;
using hixhost::HostEnvironment;

struct MissingCase {
    const char* name;
    std::function<void(HostConfig&)> leaveOut;
    uint64_t flagsWithProtectionOn;  // the settings ask for protection; without them: 1
    const char* policyLine;          // expected OnModulePolicy line message, null: no log at all
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ModuleMissingService, FromEnvironment) {
    const std::vector<MissingCase> cases = {
        {"no_talvex", [](HostConfig& c) { c.SetLibraryPresent("talvex.ext", false); }, 1, "type:1, policy:p"},
        {"no_settings_service", [](HostConfig& c) { c.SetInterfacePresent("SettingsService", false); }, 1,
         "type:1, policy:p"},
        {"no_tervo", [](HostConfig& c) { c.SetLibraryPresent("Tervo.dll", false); }, 0x3013, "type:1, policy:p"},
        // The module converts the text itself.
        {"no_text_conversion", [](HostConfig& c) { c.SetInterfacePresent("RofBase.dll:UtilityService", false); },
         0x3013, "type:1, policy:p"},
        {"no_rofbase", [](HostConfig& c) { c.SetLibraryPresent("RofBase.dll", false); }, 0x3013, nullptr},
        {"no_core_service", [](HostConfig& c) { c.SetServicePresent("module.core", false); }, 0x3013, nullptr},
    };
    const char* wanted = std::getenv("HIX_MODULE_CASE");
    if (!wanted) GTEST_SKIP() << "runs in a process of its own, chosen by HIX_MODULE_CASE";
    const MissingCase* c = nullptr;
    for (const MissingCase& k : cases)
        if (std::string(k.name) == wanted) c = &k;
    ASSERT_NE(c, nullptr) << wanted;

    HostConfig config = HostConfig::ForWorkFolder(HostEnvironment::MakeWorkFolder(std::string("module-") + c->name));
    config.SetBool("net_protection.enabled", true).SetBool("net_protection.web_upload.enabled", true);
    c->leaveOut(config);
    HostEnvironment host(config);
    std::string error;
    ASSERT_TRUE(host.Load(&error)) << error;
    ASSERT_TRUE(host.LoadModule(&error)) << error;
    auto create = host.ModuleFunction<DLPSUBMODULE::CreateDlpModuleFn>(DLPSUBMODULE::kCreateDlpModuleExport);
    ASSERT_NE(create, nullptr);

    void* m = create();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(CallSlot<bool>(m, slot::kModuleInit));
    EXPECT_EQ(CallSlot<uint64_t>(m, slot::kGetFilterFlags), c->flagsWithProtectionOn);
    EXPECT_FALSE(CallSlot<bool>(m, slot::kOnModulePolicy, 1u, static_cast<const char*>("p")));
    DLPSUBMODULE::NetFilterEvent event{};
    event.kind = 1;
    event.subKind = 2;
    DLPSUBMODULE::HttpRequestPayload payload{};
    const char request[] = "GET / HTTP/1.1\r\n\r\n";
    payload.data = request;
    payload.length = sizeof(request) - 1;
    event.payload = &payload;
    EXPECT_EQ(CallSlot<int32_t>(CallSlot<const void*>(m, slot::kGetNetFilterHandler), slot::kOnNetFilterEvent,
                                static_cast<const DLPSUBMODULE::NetFilterEvent*>(&event)),
              0);

    const std::vector<std::string> lines = host.LogLines();
    if (!c->policyLine) {
        EXPECT_TRUE(lines.empty());
    } else {
        int found = 0;
        for (const std::string& text : lines)
            if (Contains(text, "CWebUploadFileCtrl::OnModulePolicy: ") && Contains(text, c->policyLine))
                ++found;
        EXPECT_EQ(found, 1);
    }
    CallSlot<void>(m, slot::kRelease);
}

}  // namespace
