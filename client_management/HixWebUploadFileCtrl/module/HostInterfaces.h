// The host agent's framework interfaces, as this module relies on them.
//
// Every table here is called by slot position; the order of the virtual functions is the
// contract with the host and must not change. The tables have no virtual destructors (their
// place in a table differs between compilers); objects are destroyed through Release.
// All framework interfaces use the HIX_ROF_CALL convention (__stdcall on 32-bit Windows).
//
// Lookup path (see HostServices.h):
//   "Tervo.dll"!CreateRofObject(IID_TervoRoot)              -> ITervoRoot
//   "RofBase.dll"!CreateRofObject(IID_RofKernel, IID_ServiceRegistry,
//                                 IID_UtilityService, IID_RofEventBus)
//   IServiceRegistry::FindService(name)                      -> library handle of the service
//   <that library>!CreateRofObject(iid, out)                 -> the service interface
//   "talvex.ext"!GetServiceInterface()                       -> ISettingsService
#pragma once

#include <cstdint>

#include "HixAbi.h"

namespace Base {

// Interface identifier: 16 bytes, laid out like a Windows GUID.
struct RofIid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

inline bool operator==(const RofIid& a, const RofIid& b) {
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.data4[i] != b.data4[i]) return false;
    return true;
}
inline bool operator!=(const RofIid& a, const RofIid& b) { return !(a == b); }

constexpr int32_t kRofOk = 0;
constexpr int32_t kRofNoInterface = static_cast<int32_t>(0x80004002u);  // E_NOINTERFACE
constexpr int32_t kRofFail = static_cast<int32_t>(0x80004005u);         // E_FAIL

// Reference-counted base of every framework interface.
class ISmartUnknown {
public:
    virtual uint32_t HIX_ROF_CALL AddRef() = 0;                                    // 0
    virtual uint32_t HIX_ROF_CALL Release() = 0;                                   // 1
    virtual int32_t HIX_ROF_CALL QueryInterface(const RofIid* iid, void** out) = 0;  // 2
protected:
    ~ISmartUnknown() = default;
};

// Generic object identity: every framework object answers QueryInterface for it.
constexpr RofIid IID_RofObject = {0x292AE5EF, 0x0636, 0x4F9F, {0x94, 0x93, 0xD5, 0x80, 0x7A, 0x72, 0x2A, 0xCE}};

}  // namespace Base

namespace NSFRAMEWORK {

using Base::ISmartUnknown;
using Base::RofIid;

// Exported by "Tervo.dll", "RofBase.dll" and every service library.
using CreateRofObjectFn = int32_t(HIX_C_CALL*)(const RofIid* iid, void** out);
constexpr const char* kCreateRofObjectExport = "CreateRofObject";

constexpr RofIid IID_TervoRoot = {0x4076AF01, 0xB273, 0x4BB7, {0xA6, 0xF7, 0xAB, 0x0E, 0x62, 0x0E, 0x36, 0xBC}};
constexpr RofIid IID_RofKernel = {0x1447FD6C, 0x7575, 0x4C33, {0xAD, 0x6C, 0x42, 0xEC, 0xCC, 0xA9, 0x60, 0x58}};
constexpr RofIid IID_ServiceRegistry = {0x393C1C8E, 0xA489, 0x4DE7, {0x9A, 0x53, 0xCB, 0x6C, 0x5A, 0xBE, 0x69, 0x61}};
constexpr RofIid IID_UtilityService = {0x433AA73A, 0x325C, 0x4DAC, {0x80, 0xD4, 0xC8, 0x53, 0xE0, 0x86, 0x8B, 0x36}};
constexpr RofIid IID_RofEventBus = {0xE2F45F8C, 0x2505, 0x4256, {0x92, 0xED, 0xD5, 0x06, 0x66, 0x08, 0x14, 0x14}};
constexpr RofIid IID_PathService = {0x426B10BC, 0x399B, 0x4D20, {0x9B, 0xD2, 0xCE, 0x85, 0x84, 0x30, 0xE0, 0x52}};
constexpr RofIid IID_LogService = {0xDEB91610, 0xA7F6, 0x4D38, {0xA8, 0xD2, 0xFC, 0xE9, 0x94, 0x55, 0xF5, 0x5E}};
constexpr RofIid IID_MemoryService = {0x467E3EEB, 0x573C, 0x4C13, {0xAC, 0x5E, 0xAB, 0xFB, 0xD0, 0x00, 0xFD, 0x00}};
constexpr RofIid IID_TrustQuery = {0x4765408F, 0x3350, 0x4A2F, {0x83, 0x53, 0x9B, 0x3E, 0x30, 0xC7, 0xDD, 0xE1}};
constexpr RofIid IID_SignatureVerifier = {0x5A36A1E4, 0x2FA7, 0x4A31, {0xB1, 0x4B, 0xE3, 0x29, 0xB4, 0xF7, 0x75, 0x45}};
constexpr RofIid IID_PopupManager = {0xBCB72D00, 0x00AA, 0x4DB7, {0x8B, 0x7D, 0x3D, 0x81, 0x8E, 0x79, 0x5D, 0xC0}};
constexpr RofIid IID_ActionReciver = {0x2FE10F0D, 0x274B, 0x4408, {0x90, 0x4C, 0x33, 0xCF, 0x28, 0x01, 0xEB, 0xE6}};
constexpr RofIid IID_ReportChannel = {0x6106FB62, 0x1B4D, 0x4E02, {0xB4, 0x5D, 0xDC, 0x5B, 0xF0, 0x0F, 0x63, 0x37}};

// Names of the framework libraries and services.
constexpr const wchar_t* kTervoLibrary = L"Tervo.dll";
constexpr const wchar_t* kRofBaseLibrary = L"RofBase.dll";
constexpr const wchar_t* kSettingsHostModule = L"talvex.ext";
constexpr const char* kGetServiceInterfaceExport = "GetServiceInterface";
constexpr const char* kServiceCore = "module.core";
constexpr const char* kServiceTervo = "module.tervo";
constexpr const char* kServiceNotifier = "module.notifier";
constexpr const char* kServiceRelay = "module.relay";

// Folder ids of IPathService::GetPath.
constexpr uint32_t kFolderProgram = 0x200002;
constexpr uint32_t kFolderLogSettings = 0x200007;

// The one object of "Tervo.dll".
class ITervoRoot : public ISmartUnknown {
public:
    virtual uint32_t HIX_ROF_CALL GetFrameworkVersion() = 0;  // 3
protected:
    ~ITervoRoot() = default;
};

// Kernel object of "RofBase.dll".
class IRofKernel : public ISmartUnknown {
public:
    virtual uint32_t HIX_ROF_CALL GetProcessRole() = 0;  // 3
protected:
    ~IRofKernel() = default;
};

// Event bus of "RofBase.dll"; the module does not use it.
class IRofEventBus : public ISmartUnknown {
public:
    virtual int32_t HIX_ROF_CALL Publish(const char* topic, const char* text) = 0;  // 3
protected:
    ~IRofEventBus() = default;
};

// Maps a service name to the library that provides it.
class IServiceRegistry : public ISmartUnknown {
public:
    // Library handle of the service, or null when no such service is loaded.
    virtual void* HIX_ROF_CALL FindService(const char* serviceName) = 0;  // 3
protected:
    ~IServiceRegistry() = default;
};

// Parameters of the text-conversion commands of IUtilityService::Execute.
struct TextConversionParams {
    uint32_t codePage;             // 936, 65001, ...
    uint32_t sourceLength;         // in source units (UTF-16 units or bytes)
    uint32_t destinationCapacity;  // in bytes for 65792, in wide units for 65793
    uint32_t reserved;             // 0
    const void* source;
    void* destination;             // zeroed by the caller; NUL-terminated on return
};

constexpr uint32_t kCmdWideToCodePage = 65792;     // 0x10100: wide -> code page
constexpr uint32_t kCmdCodePageToWide = 65793;     // 0x10101: code page -> wide
constexpr uint32_t kCmdPopupPermission = 66562;    // 0x10402: parameters: int32_t* answer

class IUtilityService : public ISmartUnknown {
public:
    virtual int32_t HIX_ROF_CALL Execute(uint32_t command, void* parameters) = 0;  // 3
protected:
    ~IUtilityService() = default;
};

class IPathService : public ISmartUnknown {
public:
    virtual uint32_t HIX_ROF_CALL GetFolderCount() = 0;                            // 3
    // NUL-terminated wide path of the folder, empty text when unknown; owned by the service.
    virtual const wchar_t* HIX_ROF_CALL GetPath(uint32_t folderId, uint32_t reserved) = 0;  // 4
protected:
    ~IPathService() = default;
};

class ILogService : public ISmartUnknown {
public:
    virtual int32_t HIX_ROF_CALL SetModuleName(const wchar_t* name, uint32_t reserved) = 0;  // 3
    virtual int32_t HIX_ROF_CALL Flush() = 0;                                               // 4
    virtual int32_t HIX_ROF_CALL SetThreshold(int32_t level) = 0;                           // 5
    virtual int32_t HIX_ROF_CALL SetOptions(const uint32_t* fourValues) = 0;                 // 6
    // 0 when the line was accepted.
    virtual int32_t HIX_ROF_CALL WriteLine(const wchar_t* line, int32_t level) = 0;          // 7
protected:
    ~ILogService() = default;
};

class IMemoryService : public ISmartUnknown {
public:
    virtual void* HIX_ROF_CALL Allocate(uint32_t bytes) = 0;  // 3
    virtual void HIX_ROF_CALL Free(void* block) = 0;           // 4
protected:
    ~IMemoryService() = default;
};

class ITrustQuery : public ISmartUnknown {
public:
    virtual int32_t HIX_ROF_CALL GetTrustLevel() = 0;                  // 3
    virtual int32_t HIX_ROF_CALL IsProcessTrusted(uint32_t pid) = 0;   // 4
    virtual int32_t HIX_ROF_CALL IsPathTrusted(const wchar_t* p) = 0;  // 5
    virtual int32_t HIX_ROF_CALL GetPolicyVersion() = 0;               // 6
    virtual int32_t HIX_ROF_CALL Refresh() = 0;                        // 7
    virtual int32_t HIX_ROF_CALL IsDriverLoaded() = 0;                 // 8
    virtual int32_t HIX_ROF_CALL IsSelfProtectionOn() = 0;             // 9
    virtual int32_t HIX_ROF_CALL IsDebugBuild() = 0;                   // 10
    // True when the host waives signature checking.
    virtual bool HIX_ROF_CALL IsSignatureCheckWaived() = 0;            // 11
protected:
    ~ITrustQuery() = default;
};

class ISignatureVerifier : public ISmartUnknown {
public:
    virtual int32_t HIX_ROF_CALL GetVerifierVersion() = 0;             // 3
    // True when the signature of the file at the wide path is accepted.
    virtual bool HIX_ROF_CALL VerifyFile(const wchar_t* path) = 0;     // 4
protected:
    ~ISignatureVerifier() = default;
};

// Out-parameter of string settings: the service assigns the text through it.
class ISimpleString {
public:
    virtual void HIX_ROF_CALL Assign(const char* bytes, uint32_t length) = 0;  // 0
    virtual void HIX_ROF_CALL AssignText(const char* text) = 0;                // 1
protected:
    ~ISimpleString() = default;
};

// Failure report of the settings service: code 0 is success; otherwise message holds
// NUL-terminated UTF-8 text.
struct SettingsError {
    int32_t code;
    char message[1024];
};

// Host settings service, from "talvex.ext"!GetServiceInterface.
class ISettingsService : public ISmartUnknown {
public:
    virtual int32_t HIX_ROF_CALL GetServiceVersion() = 0;                                   // 3
    virtual int32_t HIX_ROF_CALL HasSection(const char* section) = 0;                       // 4
    virtual int32_t HIX_ROF_CALL HasKey(const char* section, const char* key) = 0;          // 5
    virtual int32_t HIX_ROF_CALL SetInt64Value(SettingsError* e, const char* s, const char* k, int64_t v, int32_t r) = 0;  // 6
    virtual int32_t HIX_ROF_CALL SetBoolValue(SettingsError* e, const char* s, const char* k, bool v, int32_t r) = 0;     // 7
    virtual int32_t HIX_ROF_CALL SetDoubleValue(SettingsError* e, const char* s, const char* k, double v, int32_t r) = 0; // 8
    virtual int32_t HIX_ROF_CALL SetStringValue(SettingsError* e, const char* s, const char* k, const char* v, int32_t r) = 0;  // 9
    virtual int32_t HIX_ROF_CALL SetJsonValue(SettingsError* e, const char* s, const char* k, const char* v, int32_t r) = 0;    // 10
    virtual int32_t HIX_ROF_CALL RemoveKey(SettingsError* e, const char* s, const char* k, int32_t r) = 0;                     // 11
    virtual int32_t HIX_ROF_CALL Subscribe(const char* section, void* callback) = 0;        // 12
    virtual int32_t HIX_ROF_CALL Unsubscribe(const char* section, void* callback) = 0;      // 13
    virtual int32_t HIX_ROF_CALL Commit() = 0;                                              // 14
    virtual int32_t HIX_ROF_CALL Reload() = 0;                                              // 15
    virtual int32_t HIX_ROF_CALL GetInt32Value(SettingsError* e, const char* s, const char* k, int32_t* out, int32_t r) = 0;   // 16
    virtual int32_t HIX_ROF_CALL GetInt64Value(SettingsError* e, const char* s, const char* k, int64_t* out, int32_t r) = 0;   // 17
    virtual int32_t HIX_ROF_CALL GetBoolValue(SettingsError* e, const char* s, const char* k, uint8_t* out, int32_t r) = 0;    // 18
    virtual int32_t HIX_ROF_CALL GetDoubleValue(SettingsError* e, const char* s, const char* k, double* out, int32_t r) = 0;   // 19
    virtual int32_t HIX_ROF_CALL GetStringValue(SettingsError* e, const char* s, const char* k, ISimpleString* out, int32_t r) = 0;  // 20
    virtual int32_t HIX_ROF_CALL GetJsonValue(SettingsError* e, const char* s, const char* k, ISimpleString* out, int32_t r) = 0;    // 21
protected:
    ~ISettingsService() = default;
};

// "talvex.ext"!GetServiceInterface: the settings service, or null. Not reference-taken.
using GetServiceInterfaceFn = ISettingsService*(HIX_C_CALL*)();

// The module's result receiver for pop-up windows.
class IActionReciver : public ISmartUnknown {
public:
    virtual void HIX_ROF_CALL OnResult(uint32_t num, int32_t actionType, uint32_t windowId, const char* key) = 0;  // 3
protected:
    ~IActionReciver() = default;
};

// Pop-up window manager of "module.notifier".
class IPopupManager : public ISmartUnknown {
public:
    // Shows the window described by the NUL-terminated UTF-8 JSON text; negative on failure.
    virtual int32_t HIX_ROF_CALL ShowWindow(const char* description) = 0;   // 3
    virtual int32_t HIX_ROF_CALL BeginWindow() = 0;                          // 4, before each description
    virtual int32_t HIX_ROF_CALL SetReceiver(IActionReciver* receiver) = 0;  // 5, null unregisters
    virtual int32_t HIX_ROF_CALL CloseAll() = 0;                             // 6
    virtual int32_t HIX_ROF_CALL EndWindow() = 0;                            // 7, after each display
protected:
    ~IPopupManager() = default;
};

// Answer of IReportChannel::Send: code 0 = accepted.
struct ReportResult {
    int32_t code;
    char message[1024];
};

// Report channel of "module.relay".
class IReportChannel : public ISmartUnknown {
public:
    virtual int32_t HIX_ROF_CALL Send(ReportResult* result, const char* typeName, const char* recordUtf8, int32_t reserved) = 0;  // 3
protected:
    ~IReportChannel() = default;
};

// The content-inspection engine "Kestrum.dll", loaded from the program folder.
// GetSendCount(0, 0, digest1, 32, digest2 or null, 0 or 32, digest3 or null, 0 or 32):
// digests are 32 lower-case hexadecimal characters followed by a NUL. 0 and -1 mean the
// content is not cleared; every other count clears it.
using GetSendCountFn = int32_t(HIX_C_CALL*)(int32_t, int32_t, const char* digest1, int32_t length1,
                                             const char* digest2, int32_t length2, const char* digest3,
                                             int32_t length3);
constexpr const char* kGetSendCountExport = "GetSendCount";
constexpr const wchar_t* kEngineRelativePath = L"dlp\\x86\\Kestrum.dll";

}  // namespace NSFRAMEWORK
