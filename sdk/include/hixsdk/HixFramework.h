/*
 * HixFramework.h - the host agent's framework as the module finds and calls it.
 *
 * The module never links the framework: it finds the libraries already loaded in the
 * process by name (GetModuleHandle; it loads none of them) and resolves their exports.
 *
 *   "Tervo.dll"!CreateRofObject(&IID_TervoRoot)                  -> ITervoRoot
 *   "RofBase.dll"!CreateRofObject(&IID_RofKernel)                -> IRofKernel
 *                 CreateRofObject(&IID_ServiceRegistry)          -> IServiceRegistry
 *                 CreateRofObject(&IID_UtilityService)           -> IUtilityService
 *                 CreateRofObject(&IID_RofEventBus)              -> IRofEventBus
 *   IServiceRegistry::FindService("module.core")                 -> library handle (HMODULE)
 *   <that library>!CreateRofObject(&IID_PathService, ...)        -> the service interface
 *   "talvex.ext"!GetServiceInterface()                           -> ISettingsService
 *   <program folder>\dlp\x86\Kestrum.dll!GetSendCount(...)       -> content engine count
 *
 * The roots are asked for on the module's first framework use; whatever is still missing
 * (any of the four RofBase answers, or the Tervo one) is asked for again at the start of
 * every later lookup, and answers once obtained are kept (never released) until the
 * process ends. Services (module.core, module.tervo, module.notifier, module.relay) are
 * looked up by name each time they are needed:
 *
 *   service          interface            used for
 *   "module.core"    IPathService         program folder (engine), log-settings folder
 *                    ILogService          the module log's lines (kept for the process)
 *                    IMemoryService       the log lines' buffers (kept for the process)
 *                    IUtilityService      pop-up permission (kept by the pop-up component)
 *   "module.tervo"   ITrustQuery          whether signature checking is waived (kept)
 *                    ISignatureVerifier   the engine library's signature (kept)
 *   "module.notifier" IPopupManager       pop-up windows (kept by the pop-up component)
 *   "module.relay"   IReportChannel       audit records (kept for the process)
 *
 * Interfaces the module obtains for one call it releases after that call. A missing
 * library, export, service or interface is never an error: the feature falls back (empty
 * folder, default policy, no pop-up, no engine, no log line).
 */
#ifndef HIXSDK_HIXFRAMEWORK_H
#define HIXSDK_HIXFRAMEWORK_H

#include "hixsdk/HixAbi.h"

#pragma pack(push, 4)

#ifdef __cplusplus
namespace Base {
#endif

/* Interface identifier: 16 bytes, laid out like a Windows GUID. Compared by value. */
typedef struct RofIid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
} RofIid;
HIX_STATIC_ASSERT(sizeof(RofIid) == 16, RofIid_size);

/* Results of CreateRofObject and QueryInterface. */
HIX_CONSTANT(int32_t) kRofOk = 0;
HIX_CONSTANT(int32_t) kRofNoInterface = (int32_t)-2147467262; /* 0x80004002, E_NOINTERFACE */
HIX_CONSTANT(int32_t) kRofFail = (int32_t)-2147467259;        /* 0x80004005, E_FAIL */

/*
 * Reference-counted base of every framework interface. An object is created with one
 * reference, held by whoever asked for it (CreateRofObject, QueryInterface); the holder
 * calls Release when done, and the last Release destroys the object.
 */
#undef HIX_SELF
#define HIX_SELF ISmartUnknown
#define HIX_SMART_UNKNOWN_SLOTS                                                                \
    /* 0: takes one more reference; answers the new count. */                                 \
    HIX_ROF_METHOD(uint32_t, AddRef)(HIX_THIS) HIX_PURE;                                       \
    /* 1: drops one reference (the last destroys the object); answers the new count. */       \
    HIX_ROF_METHOD(uint32_t, Release)(HIX_THIS) HIX_PURE;                                      \
    /* 2: fills *out with a new reference to the face iid names and answers kRofOk, or sets */ \
    /*    *out to null and answers kRofNoInterface. */                                         \
    HIX_ROF_METHOD(int32_t, QueryInterface)(HIX_THIS_ const RofIid* iid, void** out) HIX_PURE;
HIX_INTERFACE(ISmartUnknown)
{
    HIX_SMART_UNKNOWN_SLOTS
HIX_END_INTERFACE

/* Generic object identity: every framework object answers QueryInterface for it. */
HIX_CONSTANT(RofIid) IID_RofObject = {0x292AE5EF, 0x0636, 0x4F9F, {0x94, 0x93, 0xD5, 0x80, 0x7A, 0x72, 0x2A, 0xCE}};

#ifdef __cplusplus
inline bool operator==(const RofIid& a, const RofIid& b) {
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.data4[i] != b.data4[i]) return false;
    return true;
}
inline bool operator!=(const RofIid& a, const RofIid& b) { return !(a == b); }
}  /* namespace Base */

namespace NSFRAMEWORK {
using Base::ISmartUnknown;
using Base::RofIid;
#endif

/* ---- the factory export ------------------------------------------------------------ */
/*
 * "CreateRofObject", exported by "Tervo.dll", "RofBase.dll" and every service library.
 * Called by the module with the id of the one interface it wants. Fills *out with a new
 * object (one reference, owned by the caller) and answers kRofOk; for an id the library
 * does not answer it sets *out to null and answers kRofNoInterface (kRofFail for a null
 * argument). The module uses an answer only when the result is kRofOk and *out is set; an
 * object handed back with another result is released.
 */
typedef int32_t(HIX_C_CALL* CreateRofObjectFn)(const RofIid* iid, void** out);
HIX_TEXT(char) kCreateRofObjectExport = "CreateRofObject";

/* ---- interface ids ------------------------------------------------------------------ */
HIX_CONSTANT(RofIid) IID_TervoRoot = {0x4076AF01, 0xB273, 0x4BB7, {0xA6, 0xF7, 0xAB, 0x0E, 0x62, 0x0E, 0x36, 0xBC}};
HIX_CONSTANT(RofIid) IID_RofKernel = {0x1447FD6C, 0x7575, 0x4C33, {0xAD, 0x6C, 0x42, 0xEC, 0xCC, 0xA9, 0x60, 0x58}};
HIX_CONSTANT(RofIid) IID_ServiceRegistry = {0x393C1C8E, 0xA489, 0x4DE7, {0x9A, 0x53, 0xCB, 0x6C, 0x5A, 0xBE, 0x69, 0x61}};
HIX_CONSTANT(RofIid) IID_UtilityService = {0x433AA73A, 0x325C, 0x4DAC, {0x80, 0xD4, 0xC8, 0x53, 0xE0, 0x86, 0x8B, 0x36}};
HIX_CONSTANT(RofIid) IID_RofEventBus = {0xE2F45F8C, 0x2505, 0x4256, {0x92, 0xED, 0xD5, 0x06, 0x66, 0x08, 0x14, 0x14}};
HIX_CONSTANT(RofIid) IID_PathService = {0x426B10BC, 0x399B, 0x4D20, {0x9B, 0xD2, 0xCE, 0x85, 0x84, 0x30, 0xE0, 0x52}};
HIX_CONSTANT(RofIid) IID_LogService = {0xDEB91610, 0xA7F6, 0x4D38, {0xA8, 0xD2, 0xFC, 0xE9, 0x94, 0x55, 0xF5, 0x5E}};
HIX_CONSTANT(RofIid) IID_MemoryService = {0x467E3EEB, 0x573C, 0x4C13, {0xAC, 0x5E, 0xAB, 0xFB, 0xD0, 0x00, 0xFD, 0x00}};
HIX_CONSTANT(RofIid) IID_TrustQuery = {0x4765408F, 0x3350, 0x4A2F, {0x83, 0x53, 0x9B, 0x3E, 0x30, 0xC7, 0xDD, 0xE1}};
HIX_CONSTANT(RofIid) IID_SignatureVerifier = {0x5A36A1E4, 0x2FA7, 0x4A31, {0xB1, 0x4B, 0xE3, 0x29, 0xB4, 0xF7, 0x75, 0x45}};
HIX_CONSTANT(RofIid) IID_PopupManager = {0xBCB72D00, 0x00AA, 0x4DB7, {0x8B, 0x7D, 0x3D, 0x81, 0x8E, 0x79, 0x5D, 0xC0}};
HIX_CONSTANT(RofIid) IID_ActionReciver = {0x2FE10F0D, 0x274B, 0x4408, {0x90, 0x4C, 0x33, 0xCF, 0x28, 0x01, 0xEB, 0xE6}};
HIX_CONSTANT(RofIid) IID_ReportChannel = {0x6106FB62, 0x1B4D, 0x4E02, {0xB4, 0x5D, 0xDC, 0x5B, 0xF0, 0x0F, 0x63, 0x37}};

/* ---- names -------------------------------------------------------------------------- */
HIX_TEXT(wchar_t) kTervoLibrary = L"Tervo.dll";
HIX_TEXT(wchar_t) kRofBaseLibrary = L"RofBase.dll";
HIX_TEXT(wchar_t) kSettingsHostModule = L"talvex.ext";
HIX_TEXT(char) kGetServiceInterfaceExport = "GetServiceInterface";
HIX_TEXT(char) kServiceCore = "module.core";
HIX_TEXT(char) kServiceTervo = "module.tervo";
HIX_TEXT(char) kServiceNotifier = "module.notifier";
HIX_TEXT(char) kServiceRelay = "module.relay";

/* Folder ids of IPathService::GetPath. */
HIX_CONSTANT(uint32_t) kFolderProgram = 0x200002;     /* the agent's program folder */
HIX_CONSTANT(uint32_t) kFolderLogSettings = 0x200007; /* holds "dslog.dat" */

/* ---- the framework roots ------------------------------------------------------------ */
/* The one object of "Tervo.dll". Asked for and kept by the module; no slot is called. */
#undef HIX_SELF
#define HIX_SELF ITervoRoot
HIX_INTERFACE_(ITervoRoot, ISmartUnknown)
{
    HIX_INHERITED(HIX_SMART_UNKNOWN_SLOTS)
    HIX_ROF_METHOD(uint32_t, GetFrameworkVersion)(HIX_THIS) HIX_PURE; /* 3: not called */
HIX_END_INTERFACE

/* Kernel object of "RofBase.dll". Asked for and kept by the module; no slot is called. */
#undef HIX_SELF
#define HIX_SELF IRofKernel
HIX_INTERFACE_(IRofKernel, ISmartUnknown)
{
    HIX_INHERITED(HIX_SMART_UNKNOWN_SLOTS)
    HIX_ROF_METHOD(uint32_t, GetProcessRole)(HIX_THIS) HIX_PURE; /* 3: not called */
HIX_END_INTERFACE

/* Event bus of "RofBase.dll". Asked for and kept by the module; no slot is called. */
#undef HIX_SELF
#define HIX_SELF IRofEventBus
HIX_INTERFACE_(IRofEventBus, ISmartUnknown)
{
    HIX_INHERITED(HIX_SMART_UNKNOWN_SLOTS)
    HIX_ROF_METHOD(int32_t, Publish)(HIX_THIS_ const char* topic, const char* text) HIX_PURE; /* 3: not called */
HIX_END_INTERFACE

/* Service registry of "RofBase.dll": maps a service name to the library that provides it. */
#undef HIX_SELF
#define HIX_SELF IServiceRegistry
HIX_INTERFACE_(IServiceRegistry, ISmartUnknown)
{
    HIX_INHERITED(HIX_SMART_UNKNOWN_SLOTS)
    /* 3: called by the module before every service lookup with a NUL-terminated name
     *    ("module.core", ...). Answers the handle of the library that provides it (an
     *    HMODULE on Windows, a dlopen handle elsewhere), whose "CreateRofObject" the module
     *    then calls, or null. No reference is taken on the library. */
    HIX_ROF_METHOD(void*, FindService)(HIX_THIS_ const char* serviceName) HIX_PURE;
HIX_END_INTERFACE

/* ---- the utility service ------------------------------------------------------------- */
/*
 * Parameters of the text-conversion commands of IUtilityService::Execute. The caller owns
 * both buffers and zeroes the destination; the service writes at most
 * destinationCapacity units into it and the caller reads it up to the first NUL (the
 * module also forces a NUL into its last unit).
 *   kCmdWideToCodePage: source is sourceLength UTF-16 units; destination holds
 *                       destinationCapacity bytes (the module gives 4 per unit + 4).
 *   kCmdCodePageToWide: source is sourceLength bytes in codePage; destination holds
 *                       destinationCapacity wide units (the module gives 2 per byte + 4).
 * codePage is 936 (GBK) or 65001 (UTF-8) in this module.
 */
typedef struct TextConversionParams {
    uint32_t codePage;            /* 0 */
    uint32_t sourceLength;        /* 4: in source units (UTF-16 units or bytes) */
    uint32_t destinationCapacity; /* 8: in destination units (bytes or UTF-16 units) */
    uint32_t reserved;            /* 12: 0 */
    const void* source;           /* 16 */
    void* destination;            /* 16 + pointer size */
} TextConversionParams;
HIX_STATIC_ASSERT(offsetof(TextConversionParams, reserved) == 12, TextConversionParams_reserved);
HIX_STATIC_ASSERT(offsetof(TextConversionParams, source) == 16, TextConversionParams_source);
HIX_STATIC_ASSERT(offsetof(TextConversionParams, destination) == 16 + sizeof(void*), TextConversionParams_destination);
HIX_STATIC_ASSERT(sizeof(TextConversionParams) == 16 + 2 * sizeof(void*), TextConversionParams_size);

/* Commands of IUtilityService::Execute. */
HIX_CONSTANT(uint32_t) kCmdWideToCodePage = 65792;  /* 0x10100: TextConversionParams*, wide -> code page */
HIX_CONSTANT(uint32_t) kCmdCodePageToWide = 65793;  /* 0x10101: TextConversionParams*, code page -> wide */
HIX_CONSTANT(uint32_t) kCmdPopupPermission = 66562; /* 0x10402: int32_t* answer, preset to kPopupPermitted */
/* Answers of kCmdPopupPermission. */
HIX_CONSTANT(int32_t) kPopupRefused = 0;   /* no pop-up now */
HIX_CONSTANT(int32_t) kPopupPermitted = 1; /* the preset: show it */

/* The utility service: "RofBase.dll" answers it (text conversions, kept by the module for
 * the process, not reference-counted by it) and so does "module.core" (pop-up permission,
 * kept by the pop-up component). */
#undef HIX_SELF
#define HIX_SELF IUtilityService
HIX_INTERFACE_(IUtilityService, ISmartUnknown)
{
    HIX_INHERITED(HIX_SMART_UNKNOWN_SLOTS)
    /* 3: runs one command on caller-owned parameters (see above); called on any module
     *    thread, also concurrently. The module ignores the answer and reads the output. */
    HIX_ROF_METHOD(int32_t, Execute)(HIX_THIS_ uint32_t command, void* parameters) HIX_PURE;
HIX_END_INTERFACE

/* ---- module.core ---------------------------------------------------------------------- */
#undef HIX_SELF
#define HIX_SELF IPathService
HIX_INTERFACE_(IPathService, ISmartUnknown)
{
    HIX_INHERITED(HIX_SMART_UNKNOWN_SLOTS)
    HIX_ROF_METHOD(uint32_t, GetFolderCount)(HIX_THIS) HIX_PURE; /* 3: not called */
    /* 4: called at the first log line (kFolderLogSettings) and at initialisation
     *    (kFolderProgram), second argument 0. Answers a NUL-terminated wide path, empty
     *    text or null when unknown. The text belongs to the service and must stay valid
     *    at least until this interface is released: the module copies it at once and then
     *    releases the interface. */
    HIX_ROF_METHOD(const wchar_t*, GetPath)(HIX_THIS_ uint32_t folderId, uint32_t reserved) HIX_PURE;
HIX_END_INTERFACE

/* The host's log sink; obtained once at the module's first log line and kept. */
#undef HIX_SELF
#define HIX_SELF ILogService
HIX_INTERFACE_(ILogService, ISmartUnknown)
{
    HIX_INHERITED(HIX_SMART_UNKNOWN_SLOTS)
    /* 3: once, right after the service was obtained: (L"HixWebUploadFileCtrl", 0). */
    HIX_ROF_METHOD(int32_t, SetModuleName)(HIX_THIS_ const wchar_t* name, uint32_t reserved) HIX_PURE;
    HIX_ROF_METHOD(int32_t, Flush)(HIX_THIS) HIX_PURE; /* 4: not called */
    /* 5: once, after slot 3: the module's threshold (30 unless dslog.dat says otherwise). */
    HIX_ROF_METHOD(int32_t, SetThreshold)(HIX_THIS_ int32_t level) HIX_PURE;
    /* 6: once, after slot 5: a pointer to the four values 0, 7, 0, 0 (module-owned). */
    HIX_ROF_METHOD(int32_t, SetOptions)(HIX_THIS_ const uint32_t* fourValues) HIX_PURE;
    /* 7: per log line, any thread: the NUL-terminated line (owned by the module, valid for
     *    the call) and its level (25, 30 or 35). Answers 0 when the line was accepted. */
    HIX_ROF_METHOD(int32_t, WriteLine)(HIX_THIS_ const wchar_t* line, int32_t level) HIX_PURE;
HIX_END_INTERFACE

/* The host's allocator for log lines; obtained once at the first log line and kept. */
#undef HIX_SELF
#define HIX_SELF IMemoryService
HIX_INTERFACE_(IMemoryService, ISmartUnknown)
{
    HIX_INHERITED(HIX_SMART_UNKNOWN_SLOTS)
    /* 3: per log line written: a block of at least `bytes` bytes, or null (the line is lost). */
    HIX_ROF_METHOD(void*, Allocate)(HIX_THIS_ uint32_t bytes) HIX_PURE;
    /* 4: gives back a block of slot 3 once the line has been handed over. */
    HIX_ROF_METHOD(void, Free)(HIX_THIS_ void* block) HIX_PURE;
HIX_END_INTERFACE

/* ---- module.tervo ----------------------------------------------------------------------- */
/* Obtained once per process, at the first engine load, and kept. */
#undef HIX_SELF
#define HIX_SELF ITrustQuery
HIX_INTERFACE_(ITrustQuery, ISmartUnknown)
{
    HIX_INHERITED(HIX_SMART_UNKNOWN_SLOTS)
    HIX_ROF_METHOD(int32_t, GetTrustLevel)(HIX_THIS) HIX_PURE;                      /* 3: not called */
    HIX_ROF_METHOD(int32_t, IsProcessTrusted)(HIX_THIS_ uint32_t pid) HIX_PURE;     /* 4: not called */
    HIX_ROF_METHOD(int32_t, IsPathTrusted)(HIX_THIS_ const wchar_t* path) HIX_PURE; /* 5: not called */
    HIX_ROF_METHOD(int32_t, GetPolicyVersion)(HIX_THIS) HIX_PURE;                   /* 6: not called */
    HIX_ROF_METHOD(int32_t, Refresh)(HIX_THIS) HIX_PURE;                            /* 7: not called */
    HIX_ROF_METHOD(int32_t, IsDriverLoaded)(HIX_THIS) HIX_PURE;                     /* 8: not called */
    HIX_ROF_METHOD(int32_t, IsSelfProtectionOn)(HIX_THIS) HIX_PURE;                 /* 9: not called */
    HIX_ROF_METHOD(int32_t, IsDebugBuild)(HIX_THIS) HIX_PURE;                       /* 10: not called */
    /* 11: at initialisation, before the engine is loaded: 1 when the host waives signature
     *     checking (the engine is then loaded unchecked), 0 otherwise. One byte (AL). */
    HIX_ROF_METHOD(HixBool8, IsSignatureCheckWaived)(HIX_THIS) HIX_PURE;
HIX_END_INTERFACE

/* Obtained once per process, at the first engine load, and kept. */
#undef HIX_SELF
#define HIX_SELF ISignatureVerifier
HIX_INTERFACE_(ISignatureVerifier, ISmartUnknown)
{
    HIX_INHERITED(HIX_SMART_UNKNOWN_SLOTS)
    HIX_ROF_METHOD(int32_t, GetVerifierVersion)(HIX_THIS) HIX_PURE; /* 3: not called */
    /* 4: at initialisation, unless slot 11 of ITrustQuery waived the check: the engine's
     *    NUL-terminated wide path (module-owned). 1 when its signature is accepted (the
     *    module then loads it), 0 otherwise. One byte (AL). */
    HIX_ROF_METHOD(HixBool8, VerifyFile)(HIX_THIS_ const wchar_t* path) HIX_PURE;
HIX_END_INTERFACE

/* ---- the settings service ("talvex.ext") ------------------------------------------------ */
/*
 * The string out-parameter of GetStringValue and GetJsonValue: an object of the module's,
 * which the service fills by calling one of its slots (HIX_ROF_CALL, `this` on the stack)
 * before it answers. The module owns it and copies the bytes; the pointer is valid only
 * during the read. No reference counting.
 */
#undef HIX_SELF
#define HIX_SELF ISimpleString
HIX_INTERFACE(ISimpleString)
{
    /* 0: assigns `length` bytes (they may contain NUL bytes); null assigns empty text. */
    HIX_ROF_METHOD(void, Assign)(HIX_THIS_ const char* bytes, uint32_t length) HIX_PURE;
    /* 1: assigns NUL-terminated text; null assigns empty text. */
    HIX_ROF_METHOD(void, AssignText)(HIX_THIS_ const char* text) HIX_PURE;
HIX_END_INTERFACE

/*
 * The error record of every settings call, owned by the module. The service writes it on
 * every call, success included: code 0 and an empty message on success; otherwise a
 * non-zero code and NUL-terminated UTF-8 text in message. The module reads one policy with
 * one record and does not clear it between calls, so a service that leaves it untouched
 * on success makes that read look like the failure before it.
 */
typedef struct SettingsError {
    int32_t code;       /* 0 */
    char message[1024]; /* 4 */
} SettingsError;
HIX_STATIC_ASSERT(offsetof(SettingsError, message) == 4, SettingsError_message);
HIX_STATIC_ASSERT(sizeof(SettingsError) == 1028, SettingsError_size);

/*
 * The host settings service. Every read names a section ("client_management") and a key
 * ("net_protection.enabled", "net_protection.web_upload....") as NUL-terminated text;
 * the last argument is 0. A read fills *out only on success; the answer is the code also
 * written to the error record. The module reads at initialisation and at every policy
 * notification, on the thread that delivers it.
 */
#undef HIX_SELF
#define HIX_SELF ISettingsService
HIX_INTERFACE_(ISettingsService, ISmartUnknown)
{
    HIX_INHERITED(HIX_SMART_UNKNOWN_SLOTS)
    HIX_ROF_METHOD(int32_t, GetServiceVersion)(HIX_THIS) HIX_PURE;                                 /* 3: not called */
    HIX_ROF_METHOD(int32_t, HasSection)(HIX_THIS_ const char* section) HIX_PURE;                   /* 4: not called */
    HIX_ROF_METHOD(int32_t, HasKey)(HIX_THIS_ const char* section, const char* key) HIX_PURE;      /* 5: not called */
    HIX_ROF_METHOD(int32_t, SetInt64Value)(HIX_THIS_ SettingsError* e, const char* s, const char* k, int64_t v, int32_t r) HIX_PURE;      /* 6: not called */
    HIX_ROF_METHOD(int32_t, SetBoolValue)(HIX_THIS_ SettingsError* e, const char* s, const char* k, HixBool8 v, int32_t r) HIX_PURE;      /* 7: not called */
    HIX_ROF_METHOD(int32_t, SetDoubleValue)(HIX_THIS_ SettingsError* e, const char* s, const char* k, double v, int32_t r) HIX_PURE;      /* 8: not called */
    HIX_ROF_METHOD(int32_t, SetStringValue)(HIX_THIS_ SettingsError* e, const char* s, const char* k, const char* v, int32_t r) HIX_PURE; /* 9: not called */
    HIX_ROF_METHOD(int32_t, SetJsonValue)(HIX_THIS_ SettingsError* e, const char* s, const char* k, const char* v, int32_t r) HIX_PURE;   /* 10: not called */
    HIX_ROF_METHOD(int32_t, RemoveKey)(HIX_THIS_ SettingsError* e, const char* s, const char* k, int32_t r) HIX_PURE;                     /* 11: not called */
    HIX_ROF_METHOD(int32_t, Subscribe)(HIX_THIS_ const char* section, void* callback) HIX_PURE;    /* 12: not called */
    HIX_ROF_METHOD(int32_t, Unsubscribe)(HIX_THIS_ const char* section, void* callback) HIX_PURE;  /* 13: not called */
    HIX_ROF_METHOD(int32_t, Commit)(HIX_THIS) HIX_PURE;                                            /* 14: not called */
    HIX_ROF_METHOD(int32_t, Reload)(HIX_THIS) HIX_PURE;                                            /* 15: not called */
    HIX_ROF_METHOD(int32_t, GetInt32Value)(HIX_THIS_ SettingsError* e, const char* s, const char* k, int32_t* out, int32_t r) HIX_PURE;   /* 16: not called */
    /* 17: the size limit (net_protection.web_upload.large_file.max_value, in MiB). */
    HIX_ROF_METHOD(int32_t, GetInt64Value)(HIX_THIS_ SettingsError* e, const char* s, const char* k, int64_t* out, int32_t r) HIX_PURE;
    /* 18: the switches: *out is one byte, 0 or non-zero. */
    HIX_ROF_METHOD(int32_t, GetBoolValue)(HIX_THIS_ SettingsError* e, const char* s, const char* k, uint8_t* out, int32_t r) HIX_PURE;
    HIX_ROF_METHOD(int32_t, GetDoubleValue)(HIX_THIS_ SettingsError* e, const char* s, const char* k, double* out, int32_t r) HIX_PURE;   /* 19: not called */
    /* 20: the message text (UTF-8), assigned through *out. */
    HIX_ROF_METHOD(int32_t, GetStringValue)(HIX_THIS_ SettingsError* e, const char* s, const char* k, ISimpleString* out, int32_t r) HIX_PURE;
    /* 21: the white list (JSON text), assigned through *out. */
    HIX_ROF_METHOD(int32_t, GetJsonValue)(HIX_THIS_ SettingsError* e, const char* s, const char* k, ISimpleString* out, int32_t r) HIX_PURE;
HIX_END_INTERFACE

/*
 * "talvex.ext"!GetServiceInterface: found at initialisation in the already loaded module
 * "talvex.ext" and called at every policy read. Answers the settings service or null; no
 * reference is taken, and the module never releases it.
 */
typedef ISettingsService*(HIX_C_CALL* GetServiceInterfaceFn)(void);

/* ---- module.notifier -------------------------------------------------------------------- */
/* The module's result receiver for pop-up windows: an object of the module's, handed to
 * IPopupManager::SetReceiver. The manager holds its own reference (AddRef) while it keeps
 * it and releases it when done. Calls may come on any host thread. */
#undef HIX_SELF
#define HIX_SELF IActionReciver
HIX_INTERFACE_(IActionReciver, ISmartUnknown)
{
    HIX_INHERITED(HIX_SMART_UNKNOWN_SLOTS)
    /* 3: called by the manager when the user acts on a window: the number of the button or
     *    error, the kind of action (kAction...: below), the window id and a NUL-terminated
     *    key (manager-owned, valid for the call). */
    HIX_ROF_METHOD(void, OnResult)(HIX_THIS_ uint32_t num, int32_t actionType, uint32_t windowId, const char* key) HIX_PURE;
HIX_END_INTERFACE

/* The kinds of action of IActionReciver::OnResult. */
HIX_CONSTANT(int32_t) kActionError = 0;
HIX_CONSTANT(int32_t) kActionClose = 1;
HIX_CONSTANT(int32_t) kActionButton = 2;
HIX_CONSTANT(int32_t) kActionTextButton = 3;
HIX_CONSTANT(int32_t) kActionCheckbox = 4;

/* The pop-up manager: obtained at initialisation by the pop-up component and kept. */
#undef HIX_SELF
#define HIX_SELF IPopupManager
HIX_INTERFACE_(IPopupManager, ISmartUnknown)
{
    HIX_INHERITED(HIX_SMART_UNKNOWN_SLOTS)
    /* 3: for a forbidden upload whose policy shows a message: the window description,
     *    NUL-terminated UTF-8 JSON (module-owned, valid for the call). Negative on failure. */
    HIX_ROF_METHOD(int32_t, ShowWindow)(HIX_THIS_ const char* description) HIX_PURE;
    /* 4: before each window description is built. */
    HIX_ROF_METHOD(int32_t, BeginWindow)(HIX_THIS) HIX_PURE;
    /* 5: once at initialisation: the module's receiver (null unregisters). */
    HIX_ROF_METHOD(int32_t, SetReceiver)(HIX_THIS_ IActionReciver* receiver) HIX_PURE;
    HIX_ROF_METHOD(int32_t, CloseAll)(HIX_THIS) HIX_PURE; /* 6: not called */
    /* 7: after each display (also when slot 3 failed). */
    HIX_ROF_METHOD(int32_t, EndWindow)(HIX_THIS) HIX_PURE;
HIX_END_INTERFACE

/* ---- module.relay ----------------------------------------------------------------------- */
/* The answer of IReportChannel::Send, owned by the module: code 0 = accepted. */
typedef struct ReportResult {
    int32_t code;       /* 0 */
    char message[1024]; /* 4: NUL-terminated text; not read by the module */
} ReportResult;
HIX_STATIC_ASSERT(offsetof(ReportResult, message) == 4, ReportResult_message);
HIX_STATIC_ASSERT(sizeof(ReportResult) == 1028, ReportResult_size);

/* The report channel: obtained at the first report and kept for the process. */
#undef HIX_SELF
#define HIX_SELF IReportChannel
HIX_INTERFACE_(IReportChannel, ISmartUnknown)
{
    HIX_INHERITED(HIX_SMART_UNKNOWN_SLOTS)
    /* 3: once per decided request, under the module's request lock: the result to fill,
     *    the record type "web_upload_log" and the record as NUL-terminated UTF-8 JSON (both
     *    module-owned, valid for the call), and 0. The module reads only result->code. */
    HIX_ROF_METHOD(int32_t, Send)(HIX_THIS_ ReportResult* result, const char* typeName, const char* recordUtf8, int32_t reserved) HIX_PURE;
HIX_END_INTERFACE

/* ---- the content-inspection engine -------------------------------------------------------- */
/*
 * "GetSendCount" of "Kestrum.dll", which the module loads itself (LoadLibrary) at
 * initialisation from <program folder>\dlp\x86\Kestrum.dll once the signature check passed,
 * and frees at Uninit. Called under the request lock, one to three times per inspected file:
 *   GetSendCount(0, 0, d1, 32, NULL, 0, NULL, 0)     first 1,024 bytes
 *   GetSendCount(0, 0, d1, 32, d2, 32, NULL, 0)      and bytes 1,024 to 65,535 (or the end)
 *   GetSendCount(0, 0, d1, 32, d2, 32, d3, 32)       and the rest
 * Each digest is the MD5 of its range as 32 lower-case hexadecimal characters followed by a
 * NUL (module-owned, valid for the call). 0 and -1 mean the content is not cleared (the
 * file is forbidden and no further question is asked); every other count clears it.
 */
typedef int32_t(HIX_C_CALL* GetSendCountFn)(int32_t, int32_t, const char* digest1, int32_t length1,
                                            const char* digest2, int32_t length2, const char* digest3,
                                            int32_t length3);
HIX_TEXT(char) kGetSendCountExport = "GetSendCount";
HIX_TEXT(wchar_t) kEngineRelativePath = L"dlp\\x86\\Kestrum.dll";

#ifdef __cplusplus
}  /* namespace NSFRAMEWORK */
#endif

#pragma pack(pop)

#endif /* HIXSDK_HIXFRAMEWORK_H */
