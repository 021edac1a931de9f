/*
 * HixModuleKit.h - the faces through which a host drives the web-upload control module,
 * the records it hands over with network events, and the module library's exports.
 *
 * Lifecycle, as the host calls it:
 *
 *   CreateDlpModule() or CreateDlpModuleService(host)  -> IDlpModule* (one object per call)
 *   IDlpModule::ModuleInit()                            initialises once (slots 9 and 10 do
 *                                                       the same when they come first)
 *   IDlpModule::GetFilterFlags()                        any time
 *   INetFilterHandler::OnNetFilterEvent(event)          per captured event, any thread
 *   IDlpModule::OnModulePolicy / OnModulePolicyData     per policy notification, any thread
 *   IDlpModule::Release()                               unloads the engine, frees the object
 *
 * Every face here is called with HIX_KIT_CALL (__thiscall on 32-bit Windows; see HixAbi.h).
 * The module creates no threads; it decides one request at a time, so any host thread may
 * call it. No exception ever leaves it, and it keeps no pointer to an event, payload or
 * text after the call that handed it over.
 */
#ifndef HIXSDK_HIXMODULEKIT_H
#define HIXSDK_HIXMODULEKIT_H

#include "hixsdk/HixAbi.h"

#if defined(_MSC_VER) && !defined(__cplusplus) && defined(_M_IX86)
#error "MSVC has no __thiscall on C function pointers: call the module kit's faces from C++"
#endif

#pragma pack(push, 4)

#ifdef __cplusplus
namespace DLPSUBMODULE {
#endif

/* ---- records ------------------------------------------------------------------------- */
/*
 * The host's event record, owned by the host and valid for the call that hands it over.
 * Only the named fields are read; the other bytes belong to the host.
 */
typedef struct NetFilterEvent {
    uint8_t hostData0[792];
    char remoteAddress[260]; /* 792: remote peer, NUL-terminated IPv4 dotted quad */
    uint32_t remotePort;     /* 1052 */
    uint32_t hostData1;      /* 1056 */
    uint32_t subKind;        /* 1060: the upload pipeline acts only on kSubKindUpload */
    uint32_t hostData2;      /* 1064 */
    uint32_t kind;           /* 1068: kEventHttpRequest ... (1 to 16), see OnNetFilterEvent */
    void* payload;           /* 1072: kind-specific, may be null */
} NetFilterEvent;
HIX_STATIC_ASSERT(offsetof(NetFilterEvent, remoteAddress) == 792, NetFilterEvent_remoteAddress);
HIX_STATIC_ASSERT(offsetof(NetFilterEvent, remotePort) == 1052, NetFilterEvent_remotePort);
HIX_STATIC_ASSERT(offsetof(NetFilterEvent, subKind) == 1060, NetFilterEvent_subKind);
HIX_STATIC_ASSERT(offsetof(NetFilterEvent, kind) == 1068, NetFilterEvent_kind);
HIX_STATIC_ASSERT(offsetof(NetFilterEvent, payload) == 1072, NetFilterEvent_payload);
HIX_STATIC_ASSERT(sizeof(NetFilterEvent) == 1072 + sizeof(void*), NetFilterEvent_size);

/*
 * Event kinds (NetFilterEvent::kind), named by how OnNetFilterEvent routes them; what kinds 3
 * to 16 stand for is the host's. Every other kind (0, 6, 7, 11, 12, 14, above 16) answers 0.
 */
HIX_CONSTANT(uint32_t) kEventHttpRequest = 1;      /* HttpRequestPayload -> OnHttpRecevice */
HIX_CONSTANT(uint32_t) kEventHttpRequest2 = 2;     /* handled as kind 1 */
HIX_CONSTANT(uint32_t) kEventPackedFields = 3;     /* PackedFieldsPayload -> OnRecordEvent */
HIX_CONSTANT(uint32_t) kEventPackedFields2 = 4;    /* the same */
HIX_CONSTANT(uint32_t) kEventPackedFields3 = 5;    /* the same */
HIX_CONSTANT(uint32_t) kEventPackedFields4 = 13;   /* the same */
HIX_CONSTANT(uint32_t) kEventOptionalPayload = 8;  /* payload required -> OnOptionalPayloadEvent */
HIX_CONSTANT(uint32_t) kEventOptionalPayload2 = 15; /* the same */
HIX_CONSTANT(uint32_t) kEventNoPayload = 9;        /* always -> OnOptionalPayloadEvent(event, null) */
HIX_CONSTANT(uint32_t) kEventNoPayload2 = 16;      /* the same */
HIX_CONSTANT(uint32_t) kEventPayload = 10;         /* payload required -> OnPayloadEvent */
/* The one sub-kind (NetFilterEvent::subKind) the upload pipeline decides. */
HIX_CONSTANT(uint32_t) kSubKindUpload = 2;

/* Payload of kinds 1 and 2: the captured request, owned by the host, valid for the call. */
typedef struct HttpRequestPayload {
    uint8_t hostData[8];
    uint32_t length;  /* 8: number of captured bytes */
    const char* data; /* 12: request line, headers and as many body bytes as were captured */
} HttpRequestPayload;
HIX_STATIC_ASSERT(offsetof(HttpRequestPayload, length) == 8, HttpRequestPayload_length);
HIX_STATIC_ASSERT(offsetof(HttpRequestPayload, data) == 12, HttpRequestPayload_data);

/*
 * Payload of kinds 3, 4, 5 and 13: six texts and pairCount key/value pairs, each an
 * (offset, length) span counted from the payload's first byte; texts are not
 * NUL-terminated. The payload carries no total size: every span must lie inside it.
 */
typedef struct PackedSpan {
    uint32_t offset;
    uint32_t length;
} PackedSpan;
typedef struct PackedPair {
    PackedSpan key;
    PackedSpan value;
} PackedPair;
typedef struct PackedFieldsPayload {
    PackedSpan texts[6]; /* 0 .. 44 */
    uint32_t pairCount;  /* 48 */
    /* PackedPair pairs[pairCount] follow at 52 */
} PackedFieldsPayload;
HIX_STATIC_ASSERT(sizeof(PackedSpan) == 8, PackedSpan_size);
HIX_STATIC_ASSERT(sizeof(PackedPair) == 16, PackedPair_size);
HIX_STATIC_ASSERT(offsetof(PackedFieldsPayload, pairCount) == 48, PackedFieldsPayload_pairCount);
HIX_STATIC_ASSERT(sizeof(PackedFieldsPayload) == 52, PackedFieldsPayload_size);

/*
 * What the dispatcher builds from a PackedFieldsPayload for slot 13: six byte strings and an
 * ordered map (the first value of a repeated key wins). A C++ object of the module's own,
 * built and destroyed inside OnNetFilterEvent: hosts never make or read one.
 */
#ifdef __cplusplus
struct UnpackedFields;
#define HIX_UNPACKED_FIELDS const UnpackedFields&
#else
struct UnpackedFields;
#define HIX_UNPACKED_FIELDS const struct UnpackedFields*
#endif

/* Answers of IDlpModule::OnHttpRecevice (and of OnNetFilterEvent for kinds 1 and 2). */
enum UploadVerdict {
    kVerdictNotHandled = 0, /* no payload, sub-kind not 2, protection off, or not an upload */
    kVerdictAllowed = 1,
    kVerdictForbidden = 2
};

/* The filter-flag word of IDlpModule::GetFilterFlags. */
HIX_CONSTANT(uint32_t) kFilterFlagsReset = 1;         /* initialised, protection off */
HIX_CONSTANT(uint32_t) kFilterFlagsProtecting = 0x3013; /* 1 | 0x10 | 0x12 | 0x1000 | 0x2000 */

#if (defined(__GNUC__) || defined(__clang__)) && !defined(__cplusplus)
/* GCC applies __thiscall to C function pointers but warns that it is meant for C++. */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
#endif

/* ---- faces ---------------------------------------------------------------------------- */
/* The network filter's face of the module (IDlpModule slot 6); lives as long as the module. */
#undef HIX_SELF
#define HIX_SELF INetFilterHandler
HIX_INTERFACE(INetFilterHandler)
{
    /* 0: the host asks whether the module takes events: always 1. */
    HIX_KIT_METHOD(HixBool8, AcceptsEvents)(HIX_THIS) HIX_PURE;
    /* 1: per captured event, any thread. Routes by event->kind:
     *      1, 2 with a payload         -> IDlpModule slot 10, its verdict
     *      3, 4, 5, 13 with a payload  -> unpacked, slot 13 (0)
     *      8, 15 with a payload        -> slot 12 with the payload (0)
     *      9, 16                       -> slot 12 with null (0)
     *      10 with a payload           -> slot 11 (0)
     *      anything else               -> 0, no call
     *    The event and payload stay the host's. */
    HIX_KIT_METHOD(int32_t, OnNetFilterEvent)(HIX_THIS_ const NetFilterEvent* event) HIX_PURE;
    /* 2: a notification of the host's network filter with one pointer-sized argument,
     *    whose meaning is the host's; the module does nothing with it. */
    HIX_KIT_METHOD(void, OnNetFilterNotify)(HIX_THIS_ void* argument) HIX_PURE;
HIX_END_INTERFACE

/* The I/O filter's face of the module (IDlpModule slot 7); lives as long as the module. */
#undef HIX_SELF
#define HIX_SELF IIoFilterHandler
HIX_INTERFACE(IIoFilterHandler)
{
    /* 0: an I/O filter event with one pointer-sized argument (the host's); answers 0. */
    HIX_KIT_METHOD(int32_t, OnIoFilter)(HIX_THIS_ void* argument) HIX_PURE;
HIX_END_INTERFACE

/* The timer face, handed to the host object of CreateDlpModuleService; lives as long as the
 * module. */
#undef HIX_SELF
#define HIX_SELF ITimerOutHandler
HIX_INTERFACE(ITimerOutHandler)
{
    /* 0: a timer tick with one pointer-sized argument (the host's); answers 0. */
    HIX_KIT_METHOD(int32_t, OnTimerOut)(HIX_THIS_ void* argument) HIX_PURE;
HIX_END_INTERFACE

/* The module object as the factories hand it out. */
#undef HIX_SELF
#define HIX_SELF IDlpModule
HIX_INTERFACE(IDlpModule)
{
    /* 0: after creation. Initialises once (pop-up, engine, settings, first policy read);
     *    answers 1. */
    HIX_KIT_METHOD(HixBool8, ModuleInit)(HIX_THIS) HIX_PURE;
    /* 1: last call: runs Uninit and frees the object; no face may be used afterwards. */
    HIX_KIT_METHOD(void, Release)(HIX_THIS) HIX_PURE;
    /* 2: a policy notification as `count` bytes (host-owned, copied): 0 for no bytes,
     *    otherwise as slot 9. */
    HIX_KIT_METHOD(HixBool8, OnModulePolicyData)(HIX_THIS_ uint32_t type, const char* bytes, uint32_t count) HIX_PURE;
    /* 3: ORs *value, sign-extended to 64 bits, into the flag word (the module calls it
     *    itself after each policy read). */
    HIX_KIT_METHOD(void, AddFilterFlags)(HIX_THIS_ const int32_t* value) HIX_PURE;
    /* 4: sets the flag word to kFilterFlagsReset. */
    HIX_KIT_METHOD(void, ResetFilterFlags)(HIX_THIS) HIX_PURE;
    /* 5: any time: 0 before initialisation, kFilterFlagsReset with protection off,
     *    kFilterFlagsProtecting with it on. 64 bits (EDX:EAX on 32-bit x86). */
    HIX_KIT_METHOD(uint64_t, GetFilterFlags)(HIX_THIS) HIX_PURE;
    /* 6, 7: the module's handler faces; they live as long as the module (not counted). */
    HIX_KIT_METHOD(INetFilterHandler*, GetNetFilterHandler)(HIX_THIS) HIX_PURE;
    HIX_KIT_METHOD(IIoFilterHandler*, GetIoFilterHandler)(HIX_THIS) HIX_PURE;
    /* 8: unloads the content engine (waits for a request being decided); Release calls it. */
    HIX_KIT_METHOD(void, Uninit)(HIX_THIS) HIX_PURE;
    /* 9: a policy notification: type and NUL-terminated text (host-owned; only logged).
     *    Initialises if needed and reads every policy key again; answers 0. */
    HIX_KIT_METHOD(HixBool8, OnModulePolicy)(HIX_THIS_ uint32_t type, const char* text) HIX_PURE;
    /* 10: a captured HTTP request (normally through OnNetFilterEvent): answers an
     *     UploadVerdict. Initialises if needed. Both records stay the host's. */
    HIX_KIT_METHOD(uint32_t, OnHttpRecevice)(HIX_THIS_ const NetFilterEvent* event, const HttpRequestPayload* payload) HIX_PURE;
    /* 11, 12, 13: reached only from OnNetFilterEvent; answer 0. Slot 13 takes the module's
     *     own C++ record (UnpackedFields): a host does not call it. */
    HIX_KIT_METHOD(int32_t, OnPayloadEvent)(HIX_THIS_ const NetFilterEvent* event, const void* payload) HIX_PURE;
    HIX_KIT_METHOD(int32_t, OnOptionalPayloadEvent)(HIX_THIS_ const NetFilterEvent* event, const void* payload) HIX_PURE;
    HIX_KIT_METHOD(int32_t, OnRecordEvent)(HIX_THIS_ const NetFilterEvent* event, HIX_UNPACKED_FIELDS record) HIX_PURE;
HIX_END_INTERFACE

/* The host object handed to CreateDlpModuleService (the host's; the module keeps no
 * pointer to it). */
#undef HIX_SELF
#define HIX_SELF IDlpModuleHost
HIX_INTERFACE(IDlpModuleHost)
{
    /* 0: called once, inside CreateDlpModuleService, with the new module's timer face;
     *    the answer is ignored. */
    HIX_KIT_METHOD(int32_t, RegisterTimerHandler)(HIX_THIS_ ITimerOutHandler* handler) HIX_PURE;
HIX_END_INTERFACE

#if (defined(__GNUC__) || defined(__clang__)) && !defined(__cplusplus)
#pragma GCC diagnostic pop
#endif

/* ---- the module library's exports ------------------------------------------------------ */
/* Undecorated names; HIX_C_CALL. Each answers a new module object (its IDlpModule face),
 * owned by the host until its Release, or null when memory is short. */
typedef IDlpModule*(HIX_C_CALL* CreateDlpModuleFn)(void);
/* As CreateDlpModule; when both the object and hostObject are non-null it first calls
 * slot 0 of hostObject with the object's ITimerOutHandler face. Null behaves as
 * CreateDlpModule. */
typedef IDlpModule*(HIX_C_CALL* CreateDlpModuleServiceFn)(IDlpModuleHost* hostObject);
HIX_TEXT(char) kCreateDlpModuleExport = "CreateDlpModule";
HIX_TEXT(char) kCreateDlpModuleServiceExport = "CreateDlpModuleService";

#ifdef __cplusplus
}  /* namespace DLPSUBMODULE */
#endif

/* For a host that links the module's import library (or the shared library) instead of
 * resolving the exports by name. */
HIX_EXTERN_C_BEGIN
#ifdef __cplusplus
HIX_MODULE_API DLPSUBMODULE::IDlpModule* HIX_C_CALL CreateDlpModule(void);
HIX_MODULE_API DLPSUBMODULE::IDlpModule* HIX_C_CALL CreateDlpModuleService(DLPSUBMODULE::IDlpModuleHost* hostObject);
#else
HIX_MODULE_API IDlpModule* HIX_C_CALL CreateDlpModule(void);
HIX_MODULE_API IDlpModule* HIX_C_CALL CreateDlpModuleService(IDlpModuleHost* hostObject);
#endif
HIX_EXTERN_C_END

#pragma pack(pop)

#endif /* HIXSDK_HIXMODULEKIT_H */
