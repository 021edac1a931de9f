// The host's module kit: the faces through which the host drives a sub-module, and the
// records it hands over with network events.
//
// Lifecycle, as the host calls it:
//   CreateDlpModule() or CreateDlpModuleService(host)   -> IDlpModule*
//   IDlpModule::ModuleInit()                             (once; initialisation)
//   IDlpModule::GetFilterFlags()                         (any time)
//   INetFilterHandler::OnNetFilterEvent(event)           (per captured event, any thread)
//   IDlpModule::OnModulePolicy / OnModulePolicyData      (policy notifications, any thread)
//   IDlpModule::Release()                                (unloads the engine, frees the object)
//
// Every table is called by slot position with HIX_KIT_CALL (__thiscall on 32-bit Windows).
// No table has a virtual destructor; objects end through IDlpModule::Release.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "HixAbi.h"

namespace DLPSUBMODULE {

// The host's event record. Only the named fields are read; the rest belongs to the host.
struct NetFilterEvent {
    uint8_t hostData0[792];
    char remoteAddress[260];  // 792: NUL-terminated dotted-quad text
    uint32_t remotePort;      // 1052
    uint32_t hostData1;       // 1056
    uint32_t subKind;         // 1060: the upload pipeline acts only on 2
    uint32_t hostData2;       // 1064
    uint32_t kind;            // 1068: 1 to 16
    void* payload;            // 1072: kind-specific, may be null
};
static_assert(offsetof(NetFilterEvent, remoteAddress) == 792, "host layout");
static_assert(offsetof(NetFilterEvent, remotePort) == 1052, "host layout");
static_assert(offsetof(NetFilterEvent, subKind) == 1060, "host layout");
static_assert(offsetof(NetFilterEvent, kind) == 1068, "host layout");
static_assert(offsetof(NetFilterEvent, payload) == 1072, "host layout");

#pragma pack(push, 4)
// Payload of kinds 1 and 2: the captured request bytes.
struct HttpRequestPayload {
    uint8_t hostData[8];
    uint32_t length;      // 8
    const char* data;     // 12: request line, headers and the captured body bytes
};
#pragma pack(pop)
static_assert(offsetof(HttpRequestPayload, length) == 8, "host layout");
static_assert(offsetof(HttpRequestPayload, data) == 12, "host layout");

// Payload of kinds 3, 4, 5 and 13, as the host packs it. Offsets count from the first byte
// of the payload; texts are not NUL-terminated.
struct PackedSpan {
    uint32_t offset;
    uint32_t length;
};
struct PackedPair {
    PackedSpan key;
    PackedSpan value;
};
struct PackedFieldsPayload {
    PackedSpan texts[6];  // 0 .. 44
    uint32_t pairCount;   // 48
    // PackedPair pairs[pairCount] follow at 52
};
static_assert(offsetof(PackedFieldsPayload, pairCount) == 48, "host layout");
static_assert(sizeof(PackedFieldsPayload) == 52, "host layout");

// What the dispatcher builds from a PackedFieldsPayload for OnRecordEvent.
struct UnpackedFields {
    std::string texts[6];
    std::map<std::string, std::string> pairs;  // first value of a key wins
};

// Answer of OnHttpRecevice.
enum UploadVerdict : uint32_t {
    kVerdictNotHandled = 0,
    kVerdictAllowed = 1,
    kVerdictForbidden = 2,
};

class INetFilterHandler {
public:
    virtual bool HIX_KIT_CALL AcceptsEvents() = 0;                                 // 0
    virtual int32_t HIX_KIT_CALL OnNetFilterEvent(const NetFilterEvent* event) = 0;  // 1
    virtual void HIX_KIT_CALL OnNetFilterNotify(void* argument) = 0;              // 2
protected:
    ~INetFilterHandler() = default;
};

class IIoFilterHandler {
public:
    virtual int32_t HIX_KIT_CALL OnIoFilter(void* argument) = 0;  // 0
protected:
    ~IIoFilterHandler() = default;
};

class ITimerOutHandler {
public:
    virtual int32_t HIX_KIT_CALL OnTimerOut(void* argument) = 0;  // 0
protected:
    ~ITimerOutHandler() = default;
};

class IDlpModule {
public:
    virtual bool HIX_KIT_CALL ModuleInit() = 0;                                                    // 0
    virtual void HIX_KIT_CALL Release() = 0;                                                       // 1
    virtual bool HIX_KIT_CALL OnModulePolicyData(uint32_t type, const char* bytes, uint32_t count) = 0;  // 2
    virtual void HIX_KIT_CALL AddFilterFlags(const int32_t* value) = 0;                            // 3
    virtual void HIX_KIT_CALL ResetFilterFlags() = 0;                                              // 4
    virtual uint64_t HIX_KIT_CALL GetFilterFlags() = 0;                                            // 5
    virtual INetFilterHandler* HIX_KIT_CALL GetNetFilterHandler() = 0;                             // 6
    virtual IIoFilterHandler* HIX_KIT_CALL GetIoFilterHandler() = 0;                               // 7
    virtual void HIX_KIT_CALL Uninit() = 0;                                                        // 8
    virtual bool HIX_KIT_CALL OnModulePolicy(uint32_t type, const char* text) = 0;                 // 9
    virtual uint32_t HIX_KIT_CALL OnHttpRecevice(const NetFilterEvent* event, const HttpRequestPayload* payload) = 0;  // 10
    virtual int32_t HIX_KIT_CALL OnPayloadEvent(const NetFilterEvent* event, const void* payload) = 0;                // 11
    virtual int32_t HIX_KIT_CALL OnOptionalPayloadEvent(const NetFilterEvent* event, const void* payload) = 0;        // 12
    virtual int32_t HIX_KIT_CALL OnRecordEvent(const NetFilterEvent* event, const UnpackedFields& record) = 0;        // 13
protected:
    ~IDlpModule() = default;
};

// The host object handed to CreateDlpModuleService: its first operation receives the new
// module's timer face.
class IDlpModuleHost {
public:
    virtual int32_t HIX_KIT_CALL RegisterTimerHandler(ITimerOutHandler* handler) = 0;  // 0
protected:
    ~IDlpModuleHost() = default;
};

// The module library's exports.
using CreateDlpModuleFn = IDlpModule*(HIX_C_CALL*)();
using CreateDlpModuleServiceFn = IDlpModule*(HIX_C_CALL*)(IDlpModuleHost* hostObject);
constexpr const char* kCreateDlpModuleExport = "CreateDlpModule";
constexpr const char* kCreateDlpModuleServiceExport = "CreateDlpModuleService";

}  // namespace DLPSUBMODULE
