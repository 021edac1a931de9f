// Libraries, services and interfaces left out, found through the lookup path a module uses:
// library by name -> CreateRofObject -> registry -> service library -> CreateRofObject.
// HIX_LEAVE_OUT names a library file to leave out of this process (see CMakeLists.txt).
#include <cstdlib>
#include <string>

#include "HostFixture.h"

namespace {

using hixhost::HostEnvironment;
using hixtest::HostFixture;

std::string LeftOut() {
    const char* v = std::getenv("HIX_LEAVE_OUT");
    return v ? v : "";
}

// The module's lookup, from nothing but the names of loaded libraries.
void* Lookup(const char* service, const Base::RofIid& iid) {
    void* rofbase = HostEnvironment::FindLoaded("RofBase.dll");
    auto factory = reinterpret_cast<NSFRAMEWORK::CreateRofObjectFn>(HostEnvironment::FindExport(rofbase, "CreateRofObject"));
    if (!factory) return nullptr;
    void* out = nullptr;
    factory(&NSFRAMEWORK::IID_ServiceRegistry, &out);
    auto* registry = static_cast<NSFRAMEWORK::IServiceRegistry*>(out);
    if (!registry) return nullptr;
    void* library = registry->FindService(service);
    registry->Release();
    auto create = reinterpret_cast<NSFRAMEWORK::CreateRofObjectFn>(HostEnvironment::FindExport(library, "CreateRofObject"));
    if (!create) return nullptr;
    out = reinterpret_cast<void*>(1);
    create(&iid, &out);
    return out;
}

void* Root(const char* file, const Base::RofIid& iid) {
    auto factory = reinterpret_cast<NSFRAMEWORK::CreateRofObjectFn>(
        HostEnvironment::FindExport(HostEnvironment::FindLoaded(file), "CreateRofObject"));
    void* out = nullptr;
    if (factory) factory(&iid, &out);
    return out;
}

bool Found(void* object) {
    if (object) static_cast<Base::ISmartUnknown*>(object)->Release();
    return object != nullptr;
}

struct ServiceCase {
    const char* service;
    const char* library;
    Base::RofIid iid;
};
const ServiceCase kServices[] = {
    {"module.core", "module.core.dll", NSFRAMEWORK::IID_PathService},
    {"module.core", "module.core.dll", NSFRAMEWORK::IID_LogService},
    {"module.core", "module.core.dll", NSFRAMEWORK::IID_MemoryService},
    {"module.core", "module.core.dll", NSFRAMEWORK::IID_UtilityService},
    {"module.tervo", "module.tervo.dll", NSFRAMEWORK::IID_TrustQuery},
    {"module.tervo", "module.tervo.dll", NSFRAMEWORK::IID_SignatureVerifier},
    {"module.notifier", "module.notifier.dll", NSFRAMEWORK::IID_PopupManager},
    {"module.relay", "module.relay.dll", NSFRAMEWORK::IID_ReportChannel},
};

class Presence : public HostFixture {
protected:
    void Configure(hixhost::HostConfig& c) override {
        if (!LeftOut().empty()) c.SetLibraryPresent(LeftOut(), false);
    }
};

TEST_F(Presence, LeftOutLibraryIsNotLoadedAndNotFound) {
    const std::string out = LeftOut();
    for (const std::string& file : HostEnvironment::LibraryFiles()) {
        EXPECT_EQ(HostEnvironment::FindLoaded(file) != nullptr, file != out) << file;
        EXPECT_EQ(env_->LibraryHandle(file) != nullptr, file != out) << file;
    }
    EXPECT_EQ(Found(Root("Tervo.dll", NSFRAMEWORK::IID_TervoRoot)), out != "Tervo.dll");
    EXPECT_EQ(Found(Root("RofBase.dll", NSFRAMEWORK::IID_UtilityService)), out != "RofBase.dll");
    for (const ServiceCase& c : kServices)
        EXPECT_EQ(Found(Lookup(c.service, c.iid)), out != c.library && out != "RofBase.dll") << c.service;
    auto get = reinterpret_cast<NSFRAMEWORK::GetServiceInterfaceFn>(
        HostEnvironment::FindExport(HostEnvironment::FindLoaded("talvex.ext"), "GetServiceInterface"));
    EXPECT_EQ(get != nullptr && get() != nullptr, out != "talvex.ext");
}

TEST_F(Presence, ServiceSwitchedOffInTurn) {
    if (!LeftOut().empty()) GTEST_SKIP() << "runs with every library present";
    for (const char* service : {"module.core", "module.tervo", "module.notifier", "module.relay"}) {
        hixhost::HostConfig config = config_;
        config.SetServicePresent(service, false);
        Apply(config);
        for (const ServiceCase& c : kServices)
            EXPECT_EQ(Found(Lookup(c.service, c.iid)), std::string(c.service) != service) << service << " / " << c.service;
    }
    Apply(config_);
    for (const ServiceCase& c : kServices) EXPECT_TRUE(Found(Lookup(c.service, c.iid))) << c.service;
}

TEST_F(Presence, InterfaceSwitchedOff) {
    if (!LeftOut().empty()) GTEST_SKIP() << "runs with every library present";
    hixhost::HostConfig config = config_;
    config.SetInterfacePresent("LogService", false).SetInterfacePresent("RofBase.dll:UtilityService", false);
    Apply(config);
    int32_t code = 0;
    void* log = Create("module.core.dll", NSFRAMEWORK::IID_LogService, &code);
    EXPECT_EQ(log, nullptr);
    EXPECT_EQ(code, Base::kRofNoInterface);
    EXPECT_TRUE(Found(Lookup("module.core", NSFRAMEWORK::IID_MemoryService)));
    EXPECT_FALSE(Found(Root("RofBase.dll", NSFRAMEWORK::IID_UtilityService)));
    EXPECT_TRUE(Found(Lookup("module.core", NSFRAMEWORK::IID_UtilityService)));  // only RofBase's is off
    EXPECT_TRUE(Found(Root("RofBase.dll", NSFRAMEWORK::IID_ServiceRegistry)));
}

}  // namespace
