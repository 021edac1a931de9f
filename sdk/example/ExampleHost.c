/*
 * An example host in plain C, written against the SDK headers alone.
 *
 * It does what an agent does with the module: loads its framework libraries (the example's
 * own "RofBase.dll" and "talvex.ext", beside this program), loads the module library, and
 * drives it through the module kit's faces:
 *
 *   CreateDlpModuleService(host)  -> the module hands its timer face to the host object
 *   ModuleInit                    -> protection off: flag word 1, uploads not handled
 *   policy notification           -> protection on: flag word 0x3013
 *   upload events (kind 1)        -> a public file allowed, the payroll file forbidden by
 *                                    the engine, the payroll file to a white-listed site
 *                                    allowed, a file above the size limit forbidden, a
 *                                    request of another sub-kind not handled
 *   Release
 *
 * Every step is checked; the program prints one line per check and exits with 0 when all
 * passed. Usage: c-host [module library] (default: ../<module library> beside this folder).
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ExamplePlatform.h"
#include "hixsdk/HixFramework.h"
#include "hixsdk/HixModuleKit.h"

#if defined(__GNUC__) || defined(__clang__)
/* The host object's slot is __thiscall (HIX_KIT_CALL); GCC warns that this is meant for C++. */
#pragma GCC diagnostic ignored "-Wattributes"
#endif

static int failures = 0;

static void Check(int passed, const char* what) {
    printf("%s  %s\n", passed ? "ok  " : "FAIL", what);
    if (!passed) ++failures;
}

/* ---- the host object of CreateDlpModuleService ---- */
static ITimerOutHandler* timerFace = NULL;
static int32_t HIX_KIT_CALL Host_RegisterTimerHandler(IDlpModuleHost* self, ITimerOutHandler* handler) {
    (void)self;
    timerFace = handler;
    return 0;
}
static const IDlpModuleHostVtbl hostTable = {Host_RegisterTimerHandler};
static IDlpModuleHost hostObject = {&hostTable};

/* ---- upload events ---- */
static const char kPublicText[] = "hello, world\n";
static const char kPayrollText[] = "name,salary\nalice,91000\nbob,87000\n";

/* A multipart form post of one file; the caller frees the answer. */
static char* MultipartRequest(const char* host, const char* fileName, const char* content, size_t contentLength,
                              uint32_t* length) {
    static const char boundary[] = "ExampleBoundary7MA4YWxkTrZu0gW";
    char head[512];
    char partHead[512];
    char tail[64];
    size_t headLength, partLength, tailLength, bodyLength;
    char* request;
    partLength = (size_t)sprintf(partHead,
                                 "--%s\r\nContent-Disposition: form-data; name=\"file\"; filename=\"%s\"\r\n"
                                 "Content-Type: application/octet-stream\r\n\r\n",
                                 boundary, fileName);
    tailLength = (size_t)sprintf(tail, "\r\n--%s--\r\n", boundary);
    bodyLength = partLength + contentLength + tailLength;
    headLength = (size_t)sprintf(head,
                                 "POST /upload HTTP/1.1\r\nHost: %s\r\n"
                                 "Content-Type: multipart/form-data; boundary=%s\r\nContent-Length: %lu\r\n\r\n",
                                 host, boundary, (unsigned long)bodyLength);
    request = (char*)malloc(headLength + bodyLength);
    if (!request) return NULL;
    memcpy(request, head, headLength);
    memcpy(request + headLength, partHead, partLength);
    memcpy(request + headLength + partLength, content, contentLength);
    memcpy(request + headLength + partLength + contentLength, tail, tailLength);
    *length = (uint32_t)(headLength + bodyLength);
    return request;
}

/* Hands one captured request to the module as the network filter does; answers the verdict
 * (or -1 when the request could not be built). */
static int32_t Deliver(INetFilterHandler* filter, uint32_t subKind, const char* host, const char* fileName,
                       const char* content, size_t contentLength) {
    static NetFilterEvent event; /* 1 KiB: kept off the stack */
    HttpRequestPayload payload;
    int32_t verdict;
    uint32_t length = 0;
    char* request = MultipartRequest(host, fileName, content, contentLength, &length);
    if (!request) return -1;
    memset(&event, 0, sizeof event);
    memset(&payload, 0, sizeof payload);
    strcpy(event.remoteAddress, "203.0.113.7");
    event.remotePort = 80;
    event.subKind = subKind;
    event.kind = kEventHttpRequest;
    event.payload = &payload;
    payload.length = length;
    payload.data = request;
    verdict = filter->vtbl->OnNetFilterEvent(filter, &event);
    free(request); /* the module keeps nothing of the event */
    return verdict;
}

typedef void(HIX_C_CALL* SetProgramFolderFn)(const wchar_t* folder);
typedef void(HIX_C_CALL* SetProtectionFn)(int on);
typedef int32_t(HIX_C_CALL* QuestionCountFn)(void);

int main(int argc, char** argv) {
    char folder[1024];
    char path[1200];
    wchar_t programFolder[1200];
    void* rofBase;
    void* settings;
    void* moduleLibrary;
    void* engine;
    SetProgramFolderFn setProgramFolder;
    SetProtectionFn setProtection;
    QuestionCountFn questionCount;
    CreateDlpModuleServiceFn createModule;
    IDlpModule* module;
    INetFilterHandler* filter;
    IIoFilterHandler* io;
    char* large;
    static const char policyText[] = "{\"net_protection\":\"changed\"}";
    const size_t largeLength = 1024 * 1024 + 1; /* one byte above the 1 MiB limit */

    if (!ExampleProgramFolder(folder, sizeof folder)) {
        fprintf(stderr, "c-host: cannot tell the program's folder\n");
        return 2;
    }

    /* 1. The framework, before the module: it is found among the loaded libraries. */
    sprintf(path, "%s" EXAMPLE_SEPARATOR "RofBase.dll", folder);
    rofBase = ExampleLoadLibrary(path);
    sprintf(path, "%s" EXAMPLE_SEPARATOR "talvex.ext", folder);
    settings = ExampleLoadLibrary(path);
    setProgramFolder = (SetProgramFolderFn)ExampleFindExport(rofBase, "ExampleSetProgramFolder");
    setProtection = (SetProtectionFn)ExampleFindExport(settings, "ExampleSetProtection");
    if (!setProgramFolder || !setProtection) {
        fprintf(stderr, "c-host: cannot load the example framework from %s\n", folder);
        return 2;
    }
    sprintf(path, "%s" EXAMPLE_SEPARATOR "agent", folder);
    mbstowcs(programFolder, path, sizeof programFolder / sizeof programFolder[0]);
    setProgramFolder(programFolder);

    /* 2. The module. */
    if (argc > 1) {
        strncpy(path, argv[1], sizeof path - 1);
        path[sizeof path - 1] = '\0';
    } else {
        sprintf(path, "%s" EXAMPLE_SEPARATOR ".." EXAMPLE_SEPARATOR EXAMPLE_MODULE_FILE, folder);
    }
    moduleLibrary = ExampleLoadLibrary(path);
    createModule = (CreateDlpModuleServiceFn)ExampleFindExport(moduleLibrary, kCreateDlpModuleServiceExport);
    if (!createModule) {
        fprintf(stderr, "c-host: cannot load the module %s\n", path);
        return 2;
    }
    module = createModule(&hostObject);
    Check(module != NULL, "CreateDlpModuleService answers a module");
    if (!module) return 1;
    Check(timerFace != NULL, "the module handed its timer face to the host object");
    if (timerFace) Check(timerFace->vtbl->OnTimerOut(timerFace, NULL) == 0, "OnTimerOut answers 0");
    Check(module->vtbl->GetFilterFlags(module) == 0, "flag word 0 before initialisation");

    /* 3. Initialisation, with protection off. */
    Check(module->vtbl->ModuleInit(module) == 1, "ModuleInit answers 1");
    Check(module->vtbl->GetFilterFlags(module) == kFilterFlagsReset, "flag word 1 with protection off");
    filter = module->vtbl->GetNetFilterHandler(module);
    io = module->vtbl->GetIoFilterHandler(module);
    Check(filter != NULL && io != NULL, "the module has its two handler faces");
    if (!filter || !io) return 1;
    Check(filter->vtbl->AcceptsEvents(filter) == 1, "AcceptsEvents answers 1");
    Check(io->vtbl->OnIoFilter(io, NULL) == 0, "OnIoFilter answers 0");
    filter->vtbl->OnNetFilterNotify(filter, NULL);
    Check(Deliver(filter, kSubKindUpload, "files.example.net", "payroll.csv", kPayrollText, strlen(kPayrollText)) ==
              kVerdictNotHandled,
          "protection off: an upload is not handled (0)");

    /* 4. A policy notification: the module reads every key again. */
    setProtection(1);
    Check(module->vtbl->OnModulePolicyData(module, 1, policyText, (uint32_t)strlen(policyText)) == 0,
          "OnModulePolicyData answers 0");
    Check(module->vtbl->GetFilterFlags(module) == kFilterFlagsProtecting, "flag word 0x3013 with protection on");

    /* 5. Uploads. */
    Check(Deliver(filter, kSubKindUpload, "files.example.net", "notes.txt", kPublicText, strlen(kPublicText)) ==
              kVerdictAllowed,
          "a file the engine clears is allowed (1)");
    Check(Deliver(filter, kSubKindUpload, "files.example.net", "payroll.csv", kPayrollText, strlen(kPayrollText)) ==
              kVerdictForbidden,
          "the payroll file is forbidden by the engine (2)");
    Check(Deliver(filter, kSubKindUpload, "intranet.example.com", "payroll.csv", kPayrollText,
                  strlen(kPayrollText)) == kVerdictAllowed,
          "the payroll file to the white-listed site is allowed (1)");
    large = (char*)malloc(largeLength);
    if (large) {
        memset(large, 'x', largeLength);
        Check(Deliver(filter, kSubKindUpload, "files.example.net", "big.bin", large, largeLength) == kVerdictForbidden,
              "a file above the 1 MiB limit is forbidden (2)");
        free(large);
    }
    Check(Deliver(filter, 1, "files.example.net", "payroll.csv", kPayrollText, strlen(kPayrollText)) ==
              kVerdictNotHandled,
          "a request of another sub-kind is not handled (0)");

    engine = ExampleFindLoaded("Kestrum.dll");
    questionCount = (QuestionCountFn)ExampleFindExport(engine, "ExampleQuestionCount");
    Check(questionCount && questionCount() == 2, "the module loaded the engine and asked it twice");

    /* 6. The end: Uninit, and the object is freed. */
    module->vtbl->Release(module);

    printf("%s\n", failures == 0 ? "c-host: all checks passed" : "c-host: some checks failed");
    return failures == 0 ? 0 : 1;
}
