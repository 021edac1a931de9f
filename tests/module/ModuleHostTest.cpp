// The built module library, loaded and driven as the agent does: the framework libraries
// first, then the module, its exports resolved by name and every face called by slot.
// This process lowers the log threshold to 25 so that the per-request entry line shows
// which events reach OnHttpRecevice.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PackedFields.h"
#include "RawSlots.h"
#include "hixhost/HostEnvironment.h"
#include "hixsdk/HixModuleKit.h"

namespace {

using DLPSUBMODULE::HttpRequestPayload;
using DLPSUBMODULE::NetFilterEvent;
using hixhost::HostConfig;
using hixhost::HostEnvironment;
using hixhost::LogEntry;

constexpr const char* kEnter = "Enter------------------------------------";
constexpr uint64_t kProtectionOn = 0x3013;

// True when text is one statement "line:N <function>: <message> LastError=N errno=N".
bool IsStatement(const std::string& text, const std::string& function, const std::string& message) {
    auto digits = [&](size_t& at) {
        size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        return at > start;
    };
    auto literal = [&](size_t& at, const std::string& s) {
        if (text.compare(at, s.size(), s) != 0) return false;
        at += s.size();
        return true;
    };
    size_t at = 0;
    return literal(at, "line:") && digits(at) && literal(at, " " + function + ": " + message + " LastError=") &&
           digits(at) && literal(at, " errno=") && digits(at) && at == text.size();
}

class TimerHost final : public DLPSUBMODULE::IDlpModuleHost {
public:
    int32_t HIX_KIT_CALL RegisterTimerHandler(DLPSUBMODULE::ITimerOutHandler* handler) override {
        ++calls;
        received = handler;
        return 77;
    }
    int calls = 0;
    const void* received = nullptr;
};

struct Request {
    NetFilterEvent event{};
    HttpRequestPayload payload{};
    std::string bytes = "GET / HTTP/1.1\r\nHost: example.test\r\n\r\n";
    explicit Request(uint32_t kind, uint32_t subKind = 2) {
        event.kind = kind;
        event.subKind = subKind;
        payload.length = static_cast<uint32_t>(bytes.size());
        payload.data = bytes.data();
        event.payload = &payload;
    }
};

class ModuleHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string folder = HostEnvironment::MakeWorkFolder("module-host");
        config_ = new HostConfig(HostConfig::ForWorkFolder(folder));
        std::ofstream(HostEnvironment::JoinPath(config_->LogSettingsFolder(), "dslog.dat"), std::ios::binary)
            << "log_level=25\n";
        host_ = new HostEnvironment(*config_);
        std::string error;
        ASSERT_TRUE(host_->Load(&error)) << error;
        ASSERT_TRUE(host_->LoadModule(&error)) << error;
        create_ = host_->ModuleFunction<DLPSUBMODULE::CreateDlpModuleFn>(DLPSUBMODULE::kCreateDlpModuleExport);
        createService_ =
            host_->ModuleFunction<DLPSUBMODULE::CreateDlpModuleServiceFn>(DLPSUBMODULE::kCreateDlpModuleServiceExport);
        ASSERT_NE(create_, nullptr);
        ASSERT_NE(createService_, nullptr);
    }
    void SetUp() override {
        ASSERT_NE(create_, nullptr);
        SetProtection(false);
        host_->ClearRecords();
    }
    void TearDown() override {
        for (void* m : modules_) CallSlot<void>(m, slot::kRelease);
        modules_.clear();
    }

    void* Create() {
        void* m = create_();
        if (m) modules_.push_back(m);
        return m;
    }
    static void SetProtection(bool on) {
        config_->SetBool("net_protection.enabled", on).SetBool("net_protection.web_upload.enabled", on);
        std::string error;
        ASSERT_TRUE(host_->Apply(*config_, &error)) << error;
    }
    static uint64_t Flags(const void* m) { return CallSlot<uint64_t>(m, slot::kGetFilterFlags); }
    static const void* Net(const void* m) { return CallSlot<const void*>(m, slot::kGetNetFilterHandler); }
    static int32_t Dispatch(const void* m, const NetFilterEvent& event) {
        return CallSlot<int32_t>(Net(m), slot::kOnNetFilterEvent, &event);
    }
    // Accepted lines of the given function with the given message.
    static int CountLines(const std::string& function, const std::string& message) {
        int n = 0;
        for (const std::string& text : host_->LogLines())
            if (IsStatement(text, function, message)) ++n;
        return n;
    }

    static HostConfig* config_;
    static HostEnvironment* host_;
    static DLPSUBMODULE::CreateDlpModuleFn create_;
    static DLPSUBMODULE::CreateDlpModuleServiceFn createService_;
    std::vector<void*> modules_;
};
HostConfig* ModuleHost::config_ = nullptr;
HostEnvironment* ModuleHost::host_ = nullptr;
DLPSUBMODULE::CreateDlpModuleFn ModuleHost::create_ = nullptr;
DLPSUBMODULE::CreateDlpModuleServiceFn ModuleHost::createService_ = nullptr;

TEST_F(ModuleHost, FlagWordFollowsTheLifecycle) {
    void* m = Create();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Flags(m), 0u);
    EXPECT_TRUE(CallSlot<bool>(m, slot::kModuleInit));
    EXPECT_EQ(Flags(m), 1u);

    SetProtection(true);
    EXPECT_FALSE(CallSlot<bool>(m, slot::kOnModulePolicy, 1u, static_cast<const char*>("{}")));
    EXPECT_EQ(Flags(m), kProtectionOn);
    SetProtection(false);
    EXPECT_FALSE(CallSlot<bool>(m, slot::kOnModulePolicy, 1u, static_cast<const char*>("{}")));
    EXPECT_EQ(Flags(m), 1u);

    const int32_t minusOne = -1;
    CallSlot<void>(m, slot::kAddFilterFlags, &minusOne);
    EXPECT_EQ(Flags(m), ~0ull);
    CallSlot<void>(m, slot::kResetFilterFlags);
    EXPECT_EQ(Flags(m), 1u);
}

TEST_F(ModuleHost, InitRunsOnceAndModuleInitLogsEveryTime) {
    void* m = Create();
    EXPECT_TRUE(CallSlot<bool>(m, slot::kModuleInit));
    EXPECT_TRUE(CallSlot<bool>(m, slot::kModuleInit));
    EXPECT_EQ(CountLines("CWebUploadFileCtrl::ModuleInit", kEnter), 2);
    EXPECT_EQ(CountLines("CWebUploadFileCtrl::Init", kEnter), 1);
}

TEST_F(ModuleHost, InitRunsOnceWhenTheFirstCallsRace) {
    for (int round = 0; round < 5; ++round) {
        host_->ClearRecords();
        void* m = Create();
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        const int kThreads = 6;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                ++ready;
                while (ready.load() < kThreads) {
                }
                if (t % 3 == 0) {
                    CallSlot<bool>(m, slot::kModuleInit);
                } else if (t % 3 == 1) {
                    CallSlot<bool>(m, slot::kOnModulePolicy, 2u, static_cast<const char*>("p"));
                } else {
                    Request r(1);
                    Dispatch(m, r.event);
                }
            });
        }
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(CountLines("CWebUploadFileCtrl::Init", kEnter), 1) << "round " << round;
        EXPECT_EQ(Flags(m), 1u);
    }
}

TEST_F(ModuleHost, EmptyPolicyDataAnswersFalseWithoutReload) {
    void* m = Create();
    CallSlot<bool>(m, slot::kModuleInit);
    host_->ClearRecords();
    const char bytes[] = "abc";
    EXPECT_FALSE(CallSlot<bool>(m, slot::kOnModulePolicyData, 4u, static_cast<const char*>(bytes), 0u));
    EXPECT_TRUE(host_->LogLines().empty());
    EXPECT_TRUE(host_->SettingsReads().empty());

    // Three bytes: logged (converted from code page 936) and reloaded.
    EXPECT_FALSE(CallSlot<bool>(m, slot::kOnModulePolicyData, 4u, static_cast<const char*>(bytes), 3u));
    EXPECT_EQ(CountLines("CWebUploadFileCtrl::OnModulePolicy", "type:4, policy:abc"), 1);
    EXPECT_FALSE(host_->SettingsReads().empty());
}

TEST_F(ModuleHost, PolicyTextIsLoggedFromCodePage936) {
    void* m = Create();
    // "文件" in code page 936.
    EXPECT_FALSE(CallSlot<bool>(m, slot::kOnModulePolicy, 9u, static_cast<const char*>("\xce\xc4\xbc\xfe")));
    EXPECT_EQ(CountLines("CWebUploadFileCtrl::OnModulePolicy", "type:9, policy:\xe6\x96\x87\xe4\xbb\xb6"), 1);
    EXPECT_EQ(CountLines("CWebUploadFileCtrl::Init", kEnter), 1);
}

TEST_F(ModuleHost, DispatchByKindThroughTheLibrary) {
    void* m = Create();
    CallSlot<bool>(m, slot::kModuleInit);
    const PackedFields fields({"t1", "", "t3"}, {{"k", "v"}, {"k", "w"}});
    for (uint32_t kind = 0; kind <= 17; ++kind) {
        for (bool withPayload : {true, false}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + (withPayload ? " with payload" : " without payload"));
            host_->ClearRecords();
            Request r(kind);
            const bool packed = kind == 3 || kind == 4 || kind == 5 || kind == 13;
            r.event.payload = withPayload ? (packed ? const_cast<void*>(fields.data()) : &r.payload) : nullptr;
            EXPECT_EQ(Dispatch(m, r.event), 0);
            const int expectedEntries = (kind == 1 || kind == 2) && withPayload ? 1 : 0;
            EXPECT_EQ(CountLines("CWebUploadFileCtrl::OnHttpRecevice", kEnter), expectedEntries);
            EXPECT_EQ(host_->LogLines().size(), static_cast<size_t>(expectedEntries));
        }
    }
}

TEST_F(ModuleHost, RequestEventInitialisesEvenWhenNotForUploads) {
    void* m = Create();
    Request r(2, 1);
    EXPECT_EQ(Dispatch(m, r.event), 0);
    EXPECT_EQ(CountLines("CWebUploadFileCtrl::Init", kEnter), 1);
    EXPECT_EQ(Flags(m), 1u);
}

TEST_F(ModuleHost, DirectRequestCallWithoutPayload) {
    void* m = Create();
    Request r(1);
    EXPECT_EQ(CallSlot<uint32_t>(m, slot::kOnHttpRecevice, static_cast<const NetFilterEvent*>(&r.event),
                                 static_cast<const HttpRequestPayload*>(nullptr)),
              0u);
    EXPECT_EQ(CountLines("CWebUploadFileCtrl::OnHttpRecevice", kEnter), 1);
    EXPECT_EQ(CountLines("CWebUploadFileCtrl::OnHttpRecevice", "\xe7\xa9\xba\xe6\x95\xb0\xe6\x8d\xae"), 1);
    EXPECT_EQ(CountLines("CWebUploadFileCtrl::Init", kEnter), 0);
    EXPECT_EQ(Flags(m), 0u);
}

TEST_F(ModuleHost, FacesAndDefaultHandlers) {
    void* m = Create();
    const void* net = Net(m);
    const void* io = CallSlot<const void*>(m, slot::kGetIoFilterHandler);
    ASSERT_NE(net, nullptr);
    ASSERT_NE(io, nullptr);
    EXPECT_TRUE(CallSlot<bool>(net, slot::kAcceptsEvents));
    CallSlot<void>(net, slot::kOnNetFilterNotify, static_cast<void*>(nullptr));
    EXPECT_EQ(CallSlot<int32_t>(io, slot::kOnIoFilter, static_cast<void*>(nullptr)), 0);
    // The net face leads back to this object: its first request initialises this object.
    Request r(1);
    Dispatch(m, r.event);
    EXPECT_EQ(Flags(m), 1u);
    const NetFilterEvent* event = &r.event;
    EXPECT_EQ(CallSlot<int32_t>(m, slot::kOnPayloadEvent, event, static_cast<const void*>(&r.payload)), 0);
    EXPECT_EQ(CallSlot<int32_t>(m, slot::kOnOptionalPayloadEvent, event, static_cast<const void*>(nullptr)), 0);
}

// A host that keeps a face accessor from a module's table and calls it without an object
// gets no face, rather than an address made up from null.
TEST_F(ModuleHost, FaceAccessorsWithoutAnObjectAnswerNull) {
    void* m = Create();
    using Accessor = const void*(HIX_KIT_CALL*)(const void*);
    const Accessor* table = *static_cast<const Accessor* const*>(m);
    EXPECT_EQ(table[slot::kGetNetFilterHandler](nullptr), nullptr);
    EXPECT_EQ(table[slot::kGetIoFilterHandler](nullptr), nullptr);
    EXPECT_NE(table[slot::kGetNetFilterHandler](m), nullptr);
}

TEST_F(ModuleHost, ServiceFactoryHandsTheTimerFaceToTheHost) {
    TimerHost timerHost;
    void* m = createService_(&timerHost);
    ASSERT_NE(m, nullptr);
    modules_.push_back(m);
    EXPECT_EQ(timerHost.calls, 1);
    ASSERT_NE(timerHost.received, nullptr);
    EXPECT_NE(timerHost.received, m);
    EXPECT_NE(timerHost.received, Net(m));
    EXPECT_EQ(CallSlot<int32_t>(timerHost.received, slot::kOnTimerOut, static_cast<void*>(nullptr)), 0);

    void* plain = createService_(nullptr);
    ASSERT_NE(plain, nullptr);
    modules_.push_back(plain);
    EXPECT_EQ(Flags(plain), 0u);
    EXPECT_TRUE(CallSlot<bool>(plain, slot::kModuleInit));
    EXPECT_EQ(Flags(plain), 1u);
}

TEST_F(ModuleHost, ReleaseFreesTheObjectAndItsFrameworkReferences) {
    const int32_t before = host_->LiveObjects("module.core.dll");
    for (int i = 0; i < 3; ++i) {
        void* m = create_();
        ASSERT_NE(m, nullptr);
        CallSlot<bool>(m, slot::kModuleInit);
        CallSlot<void>(m, slot::kRelease);
    }
    EXPECT_EQ(host_->LiveObjects("module.core.dll"), before);
    EXPECT_EQ(host_->LiveBlocks(), 0);
}

}  // namespace
