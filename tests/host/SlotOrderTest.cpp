// Every host interface called through its raw table by slot index, as a C host would.
#include <cstring>
#include <string>

#include "HostFixture.h"
#include "hixhost/HostRecords.h"

namespace {

using namespace hixtest;
using Base::RofIid;

using U32Fn = uint32_t(HIX_ROF_CALL*)(void*);
using I32Fn = int32_t(HIX_ROF_CALL*)(void*);

class SlotOrder : public HostFixture {
protected:
    void Configure(hixhost::HostConfig& c) override {
        c.SetProcessRole(7).SetPopupPermission(0).SetShowWindowStatus(-3).SetReportAnswer(4, "queue full");
        c.SetSignatureWaived(true).SetBool("b", true).SetInt64("i", -5).SetString("s", "text").SetJson("j", "[1,2]");
    }

    // Checks the ISmartUnknown slots of a fresh object from `library` and answers it.
    void* Fresh(const std::string& library, const RofIid& iid) {
        int32_t code = -1;
        void* o = Create(library, iid, &code);
        EXPECT_EQ(code, Base::kRofOk) << library;
        if (!o) return nullptr;
        EXPECT_EQ(RawAddRef(o), 2u);
        EXPECT_EQ(RawRelease(o), 1u);
        void* same = nullptr;
        EXPECT_EQ(RawQuery(o, iid, &same), Base::kRofOk);
        EXPECT_EQ(same, o);
        void* generic = nullptr;
        EXPECT_EQ(RawQuery(o, Base::IID_RofObject, &generic), Base::kRofOk);
        EXPECT_EQ(generic, o);
        void* other = o;
        EXPECT_EQ(RawQuery(o, NSFRAMEWORK::IID_ActionReciver, &other), Base::kRofNoInterface);
        EXPECT_EQ(other, nullptr);
        EXPECT_EQ(RawRelease(o), 2u);
        EXPECT_EQ(RawRelease(o), 1u);
        return o;
    }
};

TEST_F(SlotOrder, RootsAndRofBase) {
    void* root = Fresh("Tervo.dll", NSFRAMEWORK::IID_TervoRoot);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Slot<U32Fn>(root, 3)(root), 0x00010000u);
    EXPECT_EQ(RawRelease(root), 0u);

    void* kernel = Fresh("RofBase.dll", NSFRAMEWORK::IID_RofKernel);
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(Slot<U32Fn>(kernel, 3)(kernel), 7u);
    RawRelease(kernel);

    void* bus = Fresh("RofBase.dll", NSFRAMEWORK::IID_RofEventBus);
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ((Slot<int32_t(HIX_ROF_CALL*)(void*, const char*, const char*)>(bus, 3)(bus, "t", "x")), 0);
    RawRelease(bus);

    void* registry = Fresh("RofBase.dll", NSFRAMEWORK::IID_ServiceRegistry);
    ASSERT_NE(registry, nullptr);
    auto find = Slot<void*(HIX_ROF_CALL*)(void*, const char*)>(registry, 3);
    for (const char* service : {"module.core", "module.tervo", "module.notifier", "module.relay"}) {
        void* handle = find(registry, service);
        EXPECT_NE(handle, nullptr) << service;
        EXPECT_NE(hixhost::HostEnvironment::FindExport(handle, "CreateRofObject"), nullptr) << service;
    }
    EXPECT_EQ(find(registry, "module.unknown"), nullptr);
    EXPECT_EQ(find(registry, nullptr), nullptr);
    RawRelease(registry);

    // A factory answers null and E_NOINTERFACE for an id it does not serve.
    int32_t code = 0;
    EXPECT_EQ(Create("Tervo.dll", NSFRAMEWORK::IID_RofKernel, &code), nullptr);
    EXPECT_EQ(code, Base::kRofNoInterface);
    for (const std::string& lib : hixhost::HostEnvironment::LibraryFiles()) {
        if (lib != "talvex.ext") {
            EXPECT_EQ(env_->LiveObjects(lib), 0) << lib;
        }
    }
}

TEST_F(SlotOrder, CoreServices) {
    void* path = Fresh("module.core.dll", NSFRAMEWORK::IID_PathService);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(Slot<U32Fn>(path, 3)(path), 2u);
    auto getPath = Slot<const wchar_t*(HIX_ROF_CALL*)(void*, uint32_t, uint32_t)>(path, 4);
    std::wstring program = getPath(path, NSFRAMEWORK::kFolderProgram, 0);
    EXPECT_EQ(program.size(), config_.ProgramFolder().size());  // ASCII work folder
    EXPECT_EQ(program.substr(program.size() - 7), L"program");
    std::wstring logs = getPath(path, NSFRAMEWORK::kFolderLogSettings, 0);
    EXPECT_EQ(logs.substr(logs.size() - 11), L"logsettings");
    EXPECT_STREQ(getPath(path, 0x200003, 0), L"");
    RawRelease(path);

    void* log = Fresh("module.core.dll", NSFRAMEWORK::IID_LogService);
    ASSERT_NE(log, nullptr);
    const uint32_t four[4] = {0, 7, 0, 0};
    EXPECT_EQ((Slot<int32_t(HIX_ROF_CALL*)(void*, const wchar_t*, uint32_t)>(log, 3)(log, L"HixWebUploadFileCtrl", 0)), 0);
    EXPECT_EQ(Slot<I32Fn>(log, 4)(log), 0);
    EXPECT_EQ((Slot<int32_t(HIX_ROF_CALL*)(void*, int32_t)>(log, 5)(log, 30)), 0);
    EXPECT_EQ((Slot<int32_t(HIX_ROF_CALL*)(void*, const uint32_t*)>(log, 6)(log, four)), 0);
    auto write = Slot<int32_t(HIX_ROF_CALL*)(void*, const wchar_t*, int32_t)>(log, 7);
    EXPECT_EQ(write(log, L"line:1 A::B: tab\there\nnext \\ end", 35), 0);
    RawRelease(log);
    auto entries = env_->LogEntries();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].kind, "NAME");
    EXPECT_EQ(entries[0].text, "HixWebUploadFileCtrl");
    EXPECT_EQ(entries[1].kind, "FLUSH");
    EXPECT_EQ(entries[2].kind, "THRESHOLD");
    EXPECT_EQ(entries[2].level, 30);
    EXPECT_EQ(entries[3].text, "0,7,0,0");
    EXPECT_EQ(entries[4].kind, "LINE");
    EXPECT_EQ(entries[4].level, 35);
    EXPECT_EQ(entries[4].moduleName, "HixWebUploadFileCtrl");
    EXPECT_EQ(entries[4].text, "line:1 A::B: tab\there\nnext \\ end");

    void* memory = Fresh("module.core.dll", NSFRAMEWORK::IID_MemoryService);
    ASSERT_NE(memory, nullptr);
    void* block = Slot<void*(HIX_ROF_CALL*)(void*, uint32_t)>(memory, 3)(memory, 64);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xAB, 64);
    EXPECT_EQ(env_->LiveBlocks(), 1);
    Slot<void(HIX_ROF_CALL*)(void*, void*)>(memory, 4)(memory, block);
    EXPECT_EQ(env_->LiveBlocks(), 0);
    RawRelease(memory);

    void* utility = Fresh("module.core.dll", NSFRAMEWORK::IID_UtilityService);
    ASSERT_NE(utility, nullptr);
    int32_t answer = 1;
    EXPECT_EQ((Slot<int32_t(HIX_ROF_CALL*)(void*, uint32_t, void*)>(utility, 3)(utility, 66562, &answer)), 0);
    EXPECT_EQ(answer, 0);
    RawRelease(utility);
    EXPECT_EQ(env_->LiveObjects("module.core.dll"), 0);
}

TEST_F(SlotOrder, TrustNotifierRelay) {
    void* trust = Fresh("module.tervo.dll", NSFRAMEWORK::IID_TrustQuery);
    ASSERT_NE(trust, nullptr);
    EXPECT_TRUE(Slot<bool(HIX_ROF_CALL*)(void*)>(trust, 11)(trust));
    RawRelease(trust);

    void* verifier = Fresh("module.tervo.dll", NSFRAMEWORK::IID_SignatureVerifier);
    ASSERT_NE(verifier, nullptr);
    EXPECT_EQ(Slot<I32Fn>(verifier, 3)(verifier), 1);
    EXPECT_FALSE((Slot<bool(HIX_ROF_CALL*)(void*, const wchar_t*)>(verifier, 4)(verifier, L"no-such-file")));
    RawRelease(verifier);

    void* popup = Fresh("module.notifier.dll", NSFRAMEWORK::IID_PopupManager);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Slot<I32Fn>(popup, 4)(popup), 0);
    EXPECT_EQ((Slot<int32_t(HIX_ROF_CALL*)(void*, const char*)>(popup, 3)(popup, "{\n    \"type\": 7\n}")), -3);
    EXPECT_EQ((Slot<int32_t(HIX_ROF_CALL*)(void*, void*)>(popup, 5)(popup, nullptr)), 0);
    EXPECT_EQ(Slot<I32Fn>(popup, 6)(popup), 0);
    EXPECT_EQ(Slot<I32Fn>(popup, 7)(popup), 0);
    RawRelease(popup);
    auto events = env_->PopupEvents();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].event, "begin");
    EXPECT_EQ(events[1].event, "show");
    EXPECT_EQ(events[1].description, "{\n    \"type\": 7\n}");
    EXPECT_EQ(events[1].status, -3);
    EXPECT_EQ(events[2].event, "receiver");
    EXPECT_EQ(events[3].event, "closeAll");
    EXPECT_EQ(events[4].event, "end");

    void* relay = Fresh("module.relay.dll", NSFRAMEWORK::IID_ReportChannel);
    ASSERT_NE(relay, nullptr);
    NSFRAMEWORK::ReportResult result;
    std::memset(&result, 0x55, sizeof result);
    auto send = Slot<int32_t(HIX_ROF_CALL*)(void*, NSFRAMEWORK::ReportResult*, const char*, const char*, int32_t)>(relay, 3);
    EXPECT_EQ(send(relay, &result, "web_upload_log", "{\"fields\":[]}", 0), 4);
    EXPECT_EQ(result.code, 4);
    EXPECT_STREQ(result.message, "queue full");
    RawRelease(relay);
}

// Minimal ISimpleString of a C host: slot 0 assigns bytes and length, slot 1 text.
class RawString : public NSFRAMEWORK::ISimpleString {
public:
    void HIX_ROF_CALL Assign(const char* bytes, uint32_t length) override { value.assign(bytes, length); }
    void HIX_ROF_CALL AssignText(const char* text) override { value = text; }
    std::string value;
};

TEST_F(SlotOrder, SettingsService) {
    auto get = reinterpret_cast<NSFRAMEWORK::GetServiceInterfaceFn>(env_->LibraryExport("talvex.ext", "GetServiceInterface"));
    ASSERT_NE(get, nullptr);
    void* s = get();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Slot<I32Fn>(s, 3)(s), 1);
    EXPECT_EQ((Slot<int32_t(HIX_ROF_CALL*)(void*, const char*)>(s, 4)(s, "client_management")), 1);
    EXPECT_EQ((Slot<int32_t(HIX_ROF_CALL*)(void*, const char*, const char*)>(s, 5)(s, "client_management", "b")), 1);
    NSFRAMEWORK::SettingsError e{};
    int32_t i32 = 0;
    EXPECT_EQ((Slot<int32_t(HIX_ROF_CALL*)(void*, NSFRAMEWORK::SettingsError*, const char*, const char*, int32_t*, int32_t)>(
                  s, 16)(s, &e, "client_management", "i", &i32, 0)), 0);
    EXPECT_EQ(i32, -5);
    int64_t i64 = 0;
    EXPECT_EQ((Slot<int32_t(HIX_ROF_CALL*)(void*, NSFRAMEWORK::SettingsError*, const char*, const char*, int64_t*, int32_t)>(
                  s, 17)(s, &e, "client_management", "i", &i64, 0)), 0);
    EXPECT_EQ(i64, -5);
    uint8_t b = 0;
    EXPECT_EQ((Slot<int32_t(HIX_ROF_CALL*)(void*, NSFRAMEWORK::SettingsError*, const char*, const char*, uint8_t*, int32_t)>(
                  s, 18)(s, &e, "client_management", "b", &b, 0)), 0);
    EXPECT_EQ(b, 1);
    double d = 0;
    EXPECT_EQ((Slot<int32_t(HIX_ROF_CALL*)(void*, NSFRAMEWORK::SettingsError*, const char*, const char*, double*, int32_t)>(
                  s, 19)(s, &e, "client_management", "i", &d, 0)), 0);
    EXPECT_EQ(d, -5.0);
    using StrFn = int32_t(HIX_ROF_CALL*)(void*, NSFRAMEWORK::SettingsError*, const char*, const char*,
                                         NSFRAMEWORK::ISimpleString*, int32_t);
    RawString text, json;
    EXPECT_EQ(Slot<StrFn>(s, 20)(s, &e, "client_management", "s", &text, 0), 0);
    EXPECT_EQ(text.value, "text");
    EXPECT_EQ(Slot<StrFn>(s, 21)(s, &e, "client_management", "j", &json, 0), 0);
    EXPECT_EQ(json.value, "[1,2]");
    // Slots 6 to 11 write and remove values; slot 12 to 15 answer 0.
    EXPECT_EQ((Slot<int32_t(HIX_ROF_CALL*)(void*, NSFRAMEWORK::SettingsError*, const char*, const char*, int64_t, int32_t)>(
                  s, 6)(s, &e, "other", "n", 9, 0)), 0);
    EXPECT_EQ((Slot<int32_t(HIX_ROF_CALL*)(void*, NSFRAMEWORK::SettingsError*, const char*, const char*, const char*, int32_t)>(
                  s, 9)(s, &e, "other", "t", "v", 0)), 0);
    EXPECT_EQ(Slot<StrFn>(s, 20)(s, &e, "other", "t", &text, 0), 0);
    EXPECT_EQ(text.value, "v");
    EXPECT_EQ((Slot<int32_t(HIX_ROF_CALL*)(void*, NSFRAMEWORK::SettingsError*, const char*, const char*, int32_t)>(
                  s, 11)(s, &e, "other", "t", 0)), 0);
    EXPECT_EQ((Slot<int32_t(HIX_ROF_CALL*)(void*, const char*, const char*)>(s, 5)(s, "other", "t")), 0);
    for (int slot = 14; slot <= 15; ++slot) EXPECT_EQ(Slot<I32Fn>(s, slot)(s), 0) << slot;
}

}  // namespace
