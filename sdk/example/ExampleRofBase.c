/*
 * "RofBase.dll" of the example host: the framework root, and the two services the module
 * needs to load and ask its content engine. Its CreateRofObject answers
 *
 *   IID_ServiceRegistry    the registry: "module.core" and "module.tervo" are served by
 *                          this same library (FindService answers its own handle)
 *   IID_PathService        "module.core": the program folder set by the host
 *   IID_TrustQuery         "module.tervo": signature checking waived
 *   IID_SignatureVerifier  "module.tervo": accepts no signature (not asked while waived)
 *
 * and kRofNoInterface for everything else (the kernel, the event bus, the utility, log and
 * memory services): the module then goes without text conversions for its records and
 * without its log, which a real host would provide.
 *
 * The objects are static and live as long as the process; their counts are kept for form.
 */
#include <string.h>

#include "ExamplePlatform.h"
#include "hixsdk/HixFramework.h"

static int SameIid(const RofIid* a, const RofIid* b) { return memcmp(a, b, sizeof(RofIid)) == 0; }

/* The generic object id or the object's own: one more reference; anything else: none. */
static int32_t Answer(void* object, const RofIid* own, const RofIid* iid, void** out, uint32_t* count) {
    if (!out) return kRofFail;
    *out = NULL;
    if (!iid || !(SameIid(iid, &IID_RofObject) || SameIid(iid, own))) return kRofNoInterface;
    ++*count;
    *out = object;
    return kRofOk;
}

/* ---- the registry ---- */
static uint32_t registryCount = 1;
static uint32_t HIX_ROF_CALL Registry_AddRef(IServiceRegistry* self) { (void)self; return ++registryCount; }
static uint32_t HIX_ROF_CALL Registry_Release(IServiceRegistry* self) { (void)self; return --registryCount; }
static int32_t HIX_ROF_CALL Registry_QueryInterface(IServiceRegistry* self, const RofIid* iid, void** out) {
    return Answer(self, &IID_ServiceRegistry, iid, out, &registryCount);
}
static void* HIX_ROF_CALL Registry_FindService(IServiceRegistry* self, const char* serviceName) {
    (void)self;
    if (!serviceName) return NULL;
    if (strcmp(serviceName, kServiceCore) == 0 || strcmp(serviceName, kServiceTervo) == 0)
        return ExampleFindLoaded("RofBase.dll");
    return NULL; /* no pop-up manager ("module.notifier"), no report channel ("module.relay") */
}
static const IServiceRegistryVtbl registryTable = {Registry_AddRef, Registry_Release, Registry_QueryInterface,
                                                   Registry_FindService};
static IServiceRegistry registry = {&registryTable};

/* ---- module.core: PathService ---- */
static wchar_t programFolder[1024];
static uint32_t pathCount = 1;
static uint32_t HIX_ROF_CALL Path_AddRef(IPathService* self) { (void)self; return ++pathCount; }
static uint32_t HIX_ROF_CALL Path_Release(IPathService* self) { (void)self; return --pathCount; }
static int32_t HIX_ROF_CALL Path_QueryInterface(IPathService* self, const RofIid* iid, void** out) {
    return Answer(self, &IID_PathService, iid, out, &pathCount);
}
static uint32_t HIX_ROF_CALL Path_GetFolderCount(IPathService* self) { (void)self; return 1; }
/* The text is static: it outlives every interface the module holds. */
static const wchar_t* HIX_ROF_CALL Path_GetPath(IPathService* self, uint32_t folderId, uint32_t reserved) {
    (void)self;
    (void)reserved;
    return folderId == kFolderProgram ? programFolder : L"";
}
static const IPathServiceVtbl pathTable = {Path_AddRef, Path_Release, Path_QueryInterface, Path_GetFolderCount,
                                           Path_GetPath};
static IPathService pathService = {&pathTable};

/* ---- module.tervo: TrustQuery (only slot 11 is asked) ---- */
static uint32_t trustCount = 1;
static uint32_t HIX_ROF_CALL Trust_AddRef(ITrustQuery* self) { (void)self; return ++trustCount; }
static uint32_t HIX_ROF_CALL Trust_Release(ITrustQuery* self) { (void)self; return --trustCount; }
static int32_t HIX_ROF_CALL Trust_QueryInterface(ITrustQuery* self, const RofIid* iid, void** out) {
    return Answer(self, &IID_TrustQuery, iid, out, &trustCount);
}
static int32_t HIX_ROF_CALL Trust_Zero(ITrustQuery* self) { (void)self; return 0; }
static int32_t HIX_ROF_CALL Trust_IsProcessTrusted(ITrustQuery* self, uint32_t pid) { (void)self; (void)pid; return 0; }
static int32_t HIX_ROF_CALL Trust_IsPathTrusted(ITrustQuery* self, const wchar_t* path) { (void)self; (void)path; return 0; }
/* One byte, exactly 0 or 1: the module reads it as a C++ bool. */
static HixBool8 HIX_ROF_CALL Trust_IsSignatureCheckWaived(ITrustQuery* self) { (void)self; return 1; }
static const ITrustQueryVtbl trustTable = {Trust_AddRef, Trust_Release, Trust_QueryInterface, Trust_Zero,
                                           Trust_IsProcessTrusted, Trust_IsPathTrusted, Trust_Zero, Trust_Zero,
                                           Trust_Zero, Trust_Zero, Trust_Zero, Trust_IsSignatureCheckWaived};
static ITrustQuery trustQuery = {&trustTable};

/* ---- module.tervo: SignatureVerifier (must exist, even while the check is waived) ---- */
static uint32_t verifierCount = 1;
static uint32_t HIX_ROF_CALL Verifier_AddRef(ISignatureVerifier* self) { (void)self; return ++verifierCount; }
static uint32_t HIX_ROF_CALL Verifier_Release(ISignatureVerifier* self) { (void)self; return --verifierCount; }
static int32_t HIX_ROF_CALL Verifier_QueryInterface(ISignatureVerifier* self, const RofIid* iid, void** out) {
    return Answer(self, &IID_SignatureVerifier, iid, out, &verifierCount);
}
static int32_t HIX_ROF_CALL Verifier_GetVersion(ISignatureVerifier* self) { (void)self; return 1; }
static HixBool8 HIX_ROF_CALL Verifier_VerifyFile(ISignatureVerifier* self, const wchar_t* path) {
    (void)self;
    (void)path;
    return 0;
}
static const ISignatureVerifierVtbl verifierTable = {Verifier_AddRef, Verifier_Release, Verifier_QueryInterface,
                                                     Verifier_GetVersion, Verifier_VerifyFile};
static ISignatureVerifier signatureVerifier = {&verifierTable};

/* ---- exports ---- */
HIX_EXTERN_C_BEGIN

HIX_DLL_EXPORT int32_t HIX_C_CALL CreateRofObject(const RofIid* iid, void** out) {
    if (!out) return kRofFail;
    *out = NULL;
    if (!iid) return kRofFail;
    if (SameIid(iid, &IID_ServiceRegistry)) return Registry_QueryInterface(&registry, iid, out);
    if (SameIid(iid, &IID_PathService)) return Path_QueryInterface(&pathService, iid, out);
    if (SameIid(iid, &IID_TrustQuery)) return Trust_QueryInterface(&trustQuery, iid, out);
    if (SameIid(iid, &IID_SignatureVerifier)) return Verifier_QueryInterface(&signatureVerifier, iid, out);
    return kRofNoInterface;
}

/* Set by the host before the module starts: the agent's program folder, whose
 * dlp\x86\Kestrum.dll the module loads. */
HIX_DLL_EXPORT void HIX_C_CALL ExampleSetProgramFolder(const wchar_t* folder) {
    size_t n = wcslen(folder);
    if (n >= sizeof programFolder / sizeof programFolder[0]) n = sizeof programFolder / sizeof programFolder[0] - 1;
    memcpy(programFolder, folder, n * sizeof(wchar_t));
    programFolder[n] = L'\0';
}

HIX_EXTERN_C_END
