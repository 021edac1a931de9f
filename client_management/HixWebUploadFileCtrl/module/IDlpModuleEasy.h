// The module kit's common half of a sub-module: the filter-flag word, the face accessors,
// Release, OnModulePolicyData, the default handlers of slots 11 to 13, and the dispatcher
// that routes the host's network events to the handler slots.
//
// T is the concrete module (final); it provides ModuleInit, Uninit, OnModulePolicy and
// OnHttpRecevice. PolicyText is the type in which OnModulePolicy receives the policy text.
//
// Event routing of OnNetFilterEvent, by NetFilterEvent::kind:
//   1, 2            payload required  -> OnHttpRecevice(event, payload)
//   3, 4, 5, 13     payload required  -> OnRecordEvent(event, fields unpacked from payload)
//   8, 15           payload required  -> OnOptionalPayloadEvent(event, payload)
//   9, 16           always            -> OnOptionalPayloadEvent(event, null)
//   10              payload required  -> OnPayloadEvent(event, payload)
//   anything else, or a missing payload: 0, no call.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

#include "hixsdk/HixModuleKit.h"
#include "module/UnpackedFields.h"
#include "module/Noncopyable.h"

namespace DLPSUBMODULE {

template <class T, class PolicyText>
class IDlpModuleEasy : public IDlpModule, INetFilterHandler, IIoFilterHandler, Base::noncopyable {
public:
    // IDlpModule
    void HIX_KIT_CALL Release() override {
        T* self = static_cast<T*>(this);
        try {
            self->Uninit();
        } catch (...) {
        }
        delete self;
    }

    bool HIX_KIT_CALL OnModulePolicyData(uint32_t type, const char* bytes, uint32_t count) override {
        try {
            std::string text;
            if (bytes && count > 0) text.assign(bytes, count);
            if (text.empty()) return false;
            return this->OnModulePolicy(type, static_cast<PolicyText>(text.c_str()));
        } catch (...) {
            return false;
        }
    }

    void HIX_KIT_CALL AddFilterFlags(const int32_t* value) override {
        if (!value) return;
        // Sign-extended: -1 sets all 64 bits.
        filterFlags.fetch_or(static_cast<uint64_t>(static_cast<int64_t>(*value)));
    }

    void HIX_KIT_CALL ResetFilterFlags() override { filterFlags.store(kFilterFlagsReset); }

    uint64_t HIX_KIT_CALL GetFilterFlags() override { return filterFlags.load(); }

    // Null when called without an object (a host calling an accessor it kept from the table).
    INetFilterHandler* HIX_KIT_CALL GetNetFilterHandler() override {
        return IsObject(this) ? static_cast<INetFilterHandler*>(this) : nullptr;
    }

    IIoFilterHandler* HIX_KIT_CALL GetIoFilterHandler() override {
        return IsObject(this) ? static_cast<IIoFilterHandler*>(this) : nullptr;
    }

    int32_t HIX_KIT_CALL OnPayloadEvent(const NetFilterEvent*, const void*) override { return 0; }

    int32_t HIX_KIT_CALL OnOptionalPayloadEvent(const NetFilterEvent*, const void*) override { return 0; }

    int32_t HIX_KIT_CALL OnRecordEvent(const NetFilterEvent*, const UnpackedFields&) override { return 0; }

    // Builds the record of a PackedFieldsPayload. Offsets count from the payload's first
    // byte; the host promises every span lies inside the payload. Of a key given twice the
    // first value stays.
    static void UnpackFields(const void* payload, UnpackedFields& out) {
        const auto* base = static_cast<const unsigned char*>(payload);
        PackedFieldsPayload head;
        std::memcpy(&head, base, sizeof(head));
        for (int i = 0; i < 6; ++i) CopySpan(base, head.texts[i], out.texts[i]);
        for (uint32_t i = 0; i < head.pairCount; ++i) {
            PackedPair pair;
            std::memcpy(&pair, base + sizeof(PackedFieldsPayload) + sizeof(PackedPair) * static_cast<size_t>(i),
                        sizeof(pair));
            std::string key;
            std::string value;
            CopySpan(base, pair.key, key);
            CopySpan(base, pair.value, value);
            out.pairs.emplace(std::move(key), std::move(value));
        }
    }

protected:
    IDlpModuleEasy() = default;
    ~IDlpModuleEasy() = default;

    std::atomic<uint64_t> filterFlags{0};

private:
    // The compiler takes `this` for non-null and would drop a plain comparison; read through
    // a volatile, the address is tested as the host passed it.
    static bool IsObject(const void* self) {
        const volatile uintptr_t address = reinterpret_cast<uintptr_t>(self);
        return address != 0;
    }

    static void CopySpan(const unsigned char* base, const PackedSpan& span, std::string& out) {
        if (span.length == 0) return;
        out.assign(reinterpret_cast<const char*>(base + span.offset), span.length);
    }

    // INetFilterHandler
    bool HIX_KIT_CALL AcceptsEvents() override { return true; }

    int32_t HIX_KIT_CALL OnNetFilterEvent(const NetFilterEvent* event) override {
        if (!event) return 0;
        try {
            const void* payload = event->payload;
            switch (event->kind) {
            case kEventHttpRequest:
            case kEventHttpRequest2:
                if (!payload) return 0;
                return static_cast<int32_t>(
                    this->OnHttpRecevice(event, static_cast<const HttpRequestPayload*>(payload)));
            case kEventPackedFields:
            case kEventPackedFields2:
            case kEventPackedFields3:
            case kEventPackedFields4: {
                if (!payload) return 0;
                UnpackedFields record;
                UnpackFields(payload, record);
                return this->OnRecordEvent(event, record);
            }
            case kEventOptionalPayload:
            case kEventOptionalPayload2:
                if (!payload) return 0;
                return this->OnOptionalPayloadEvent(event, payload);
            case kEventNoPayload:
            case kEventNoPayload2:
                return this->OnOptionalPayloadEvent(event, nullptr);
            case kEventPayload:
                if (!payload) return 0;
                return this->OnPayloadEvent(event, payload);
            default:
                return 0;
            }
        } catch (...) {
            return 0;
        }
    }

    void HIX_KIT_CALL OnNetFilterNotify(void*) override {}

    // IIoFilterHandler
    int32_t HIX_KIT_CALL OnIoFilter(void*) override { return 0; }
};

}  // namespace DLPSUBMODULE
