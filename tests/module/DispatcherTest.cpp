// The kit template on its own, with a module that records what reaches its handler slots.
// Events go in through the raw table of the INetFilterHandler face, as the host sends them.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "PackedFields.h"
#include "RawSlots.h"
#include "module/IDlpModuleEasy.h"

namespace {

using DLPSUBMODULE::HttpRequestPayload;
using DLPSUBMODULE::NetFilterEvent;
using DLPSUBMODULE::UnpackedFields;

class RecordingModule final : public DLPSUBMODULE::IDlpModuleEasy<RecordingModule, const char*> {
public:
    std::string lastHandler;
    const void* lastPayload = nullptr;
    UnpackedFields lastRecord;
    std::string policyText;
    int policyCalls = 0;

    bool HIX_KIT_CALL ModuleInit() override { return true; }
    void HIX_KIT_CALL Uninit() override {}
    bool HIX_KIT_CALL OnModulePolicy(uint32_t, const char* text) override {
        ++policyCalls;
        policyText = text;
        return true;
    }
    uint32_t HIX_KIT_CALL OnHttpRecevice(const NetFilterEvent*, const HttpRequestPayload* payload) override {
        return Record("http", payload, 101);
    }
    int32_t HIX_KIT_CALL OnPayloadEvent(const NetFilterEvent*, const void* payload) override {
        return Record("payload", payload, 111);
    }
    int32_t HIX_KIT_CALL OnOptionalPayloadEvent(const NetFilterEvent*, const void* payload) override {
        return Record("optional", payload, 112);
    }
    int32_t HIX_KIT_CALL OnRecordEvent(const NetFilterEvent*, const UnpackedFields& record) override {
        lastRecord = record;
        return Record("record", nullptr, 113);
    }

private:
    int32_t Record(const char* handler, const void* payload, int32_t answer) {
        lastHandler = handler;
        lastPayload = payload;
        return answer;
    }
};

struct Fixture {
    std::unique_ptr<RecordingModule> module = std::make_unique<RecordingModule>();
    const void* Net() { return CallSlot<const void*>(module.get(), slot::kGetNetFilterHandler); }
    int32_t Dispatch(uint32_t kind, const void* payload) {
        auto event = std::make_unique<NetFilterEvent>();
        *event = NetFilterEvent{};
        event->kind = kind;
        event->payload = const_cast<void*>(payload);
        return CallSlot<int32_t>(Net(), slot::kOnNetFilterEvent, static_cast<const NetFilterEvent*>(event.get()));
    }
};

TEST(Dispatcher, RoutesEveryKindWithAndWithoutPayload) {
    const PackedFields fields({"a"}, {});
    struct Row {
        uint32_t kind;
        const char* withPayload;  // handler reached when a payload is present ("" = none)
        const char* withoutPayload;
        bool payloadPassed;       // the handler receives the event's payload (else null)
    };
    const Row rows[] = {
        {0, "", "", false},          {1, "http", "", true},       {2, "http", "", true},
        {3, "record", "", false},    {4, "record", "", false},    {5, "record", "", false},
        {6, "", "", false},          {7, "", "", false},          {8, "optional", "", true},
        {9, "optional", "optional", false}, {10, "payload", "", true}, {11, "", "", false},
        {12, "", "", false},         {13, "record", "", false},   {14, "", "", false},
        {15, "optional", "", true},  {16, "optional", "optional", false}, {17, "", "", false},
        {0xFFFFFFFFu, "", "", false},
    };
    const std::map<std::string, int32_t> answers = {
        {"", 0}, {"http", 101}, {"payload", 111}, {"optional", 112}, {"record", 113}};
    for (const Row& row : rows) {
        for (bool withPayload : {true, false}) {
            Fixture f;
            f.module->lastPayload = &f;  // a sentinel no handler passes
            const void* payload = withPayload ? fields.data() : nullptr;
            const std::string expected = withPayload ? row.withPayload : row.withoutPayload;
            SCOPED_TRACE("kind " + std::to_string(row.kind) + (withPayload ? " with payload" : " without payload"));
            EXPECT_EQ(f.Dispatch(row.kind, payload), answers.at(expected));
            EXPECT_EQ(f.module->lastHandler, expected);
            if (expected.empty()) continue;
            EXPECT_EQ(f.module->lastPayload, row.payloadPassed ? payload : nullptr);
        }
    }
}

TEST(Dispatcher, NullEventAnswersZero) {
    Fixture f;
    EXPECT_EQ(CallSlot<int32_t>(f.Net(), slot::kOnNetFilterEvent, static_cast<const NetFilterEvent*>(nullptr)), 0);
    EXPECT_EQ(f.module->lastHandler, "");
}

TEST(Dispatcher, UnpacksTextsAndPairsKeepingTheFirstValueOfAKey) {
    const std::string binary("a\0b\xff", 4);
    struct Case {
        const char* name;
        PackedFields fields;
        UnpackedFields expected;
    };
    UnpackedFields six;
    for (int i = 0; i < 6; ++i) six.texts[i] = "text" + std::to_string(i + 1);
    UnpackedFields pairs;
    pairs.texts[0] = "first";
    pairs.pairs = {{"k", "v1"}, {"", "empty key"}, {"z", ""}, {binary, binary}, {"B", "upper"}};
    Case cases[] = {
        {"six texts, no pairs", PackedFields({"text1", "text2", "text3", "text4", "text5", "text6"}, {}), six},
        {"duplicate keys, empty texts and binary bytes",
         PackedFields({"first", "", "", "", "", ""},
                      {{"k", "v1"}, {"z", ""}, {"k", "v2"}, {"", "empty key"}, {binary, binary}, {"B", "upper"},
                       {"", "again"}}),
         pairs},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        EXPECT_EQ(f.Dispatch(13, c.fields.data()), 113);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(f.module->lastRecord.texts[i], c.expected.texts[i]) << "text " << i + 1;
        EXPECT_EQ(f.module->lastRecord.pairs, c.expected.pairs);
    }
}

TEST(Dispatcher, EmptyTextIsNotReadWhateverItsOffset) {
    PackedFields fields({"one", "", "three"}, {});
    fields.SetEmptyTextOffset(1, 0x7FFFFFF0u);
    Fixture f;
    EXPECT_EQ(f.Dispatch(3, fields.data()), 113);
    EXPECT_EQ(f.module->lastRecord.texts[0], "one");
    EXPECT_EQ(f.module->lastRecord.texts[1], "");
    EXPECT_EQ(f.module->lastRecord.texts[2], "three");
}

TEST(KitModule, PolicyDataIsHandedOnOnlyWhenNotEmpty) {
    Fixture f;
    const char bytes[] = "policy-bytes";
    EXPECT_FALSE(CallSlot<bool>(f.module.get(), slot::kOnModulePolicyData, 3u, static_cast<const char*>(bytes), 0u));
    EXPECT_FALSE(CallSlot<bool>(f.module.get(), slot::kOnModulePolicyData, 3u, static_cast<const char*>(nullptr), 5u));
    EXPECT_EQ(f.module->policyCalls, 0);
    EXPECT_TRUE(CallSlot<bool>(f.module.get(), slot::kOnModulePolicyData, 3u, static_cast<const char*>(bytes), 6u));
    EXPECT_EQ(f.module->policyCalls, 1);
    EXPECT_EQ(f.module->policyText, "policy");
}

TEST(KitModule, FilterFlagsAndFaces) {
    Fixture f;
    const void* m = f.module.get();
    EXPECT_EQ(CallSlot<uint64_t>(m, slot::kGetFilterFlags), 0u);
    const int32_t minusOne = -1, bit31 = INT32_MIN, small = 0x12;
    CallSlot<void>(m, slot::kAddFilterFlags, &small);
    EXPECT_EQ(CallSlot<uint64_t>(m, slot::kGetFilterFlags), 0x12u);
    CallSlot<void>(m, slot::kAddFilterFlags, &bit31);
    EXPECT_EQ(CallSlot<uint64_t>(m, slot::kGetFilterFlags), 0xFFFFFFFF80000012ull);
    CallSlot<void>(m, slot::kAddFilterFlags, &minusOne);
    EXPECT_EQ(CallSlot<uint64_t>(m, slot::kGetFilterFlags), ~0ull);
    CallSlot<void>(m, slot::kResetFilterFlags);
    EXPECT_EQ(CallSlot<uint64_t>(m, slot::kGetFilterFlags), 1u);

    const void* net = f.Net();
    const void* io = CallSlot<const void*>(m, slot::kGetIoFilterHandler);
    EXPECT_NE(net, m);
    EXPECT_NE(io, m);
    // The handler face leads back to this object: its events reach this object's slots.
    EXPECT_EQ(f.Dispatch(10, &f), 111);
    EXPECT_EQ(f.module->lastPayload, &f);
    EXPECT_TRUE(CallSlot<bool>(net, slot::kAcceptsEvents));
    CallSlot<void>(net, slot::kOnNetFilterNotify, static_cast<void*>(nullptr));
    EXPECT_EQ(CallSlot<int32_t>(io, slot::kOnIoFilter, static_cast<void*>(nullptr)), 0);
}

}  // namespace
