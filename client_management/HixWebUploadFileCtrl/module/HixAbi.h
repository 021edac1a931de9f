// Calling conventions and export markers of the module's binary boundary.
//
// Two families of host-facing tables exist:
//  - the host's module kit (DLPSUBMODULE: IDlpModule and its handler faces) is a plain
//    C++ class table, called with the member-function convention of the host compiler
//    (__thiscall on 32-bit Windows);
//  - the host framework's reference-counted interfaces (ISmartUnknown and everything
//    derived from it) are COM-style tables, called __stdcall on 32-bit Windows.
// C exports (factories, CreateRofObject, GetServiceInterface, GetSendCount) are __cdecl,
// which keeps their names undecorated in the export table.
//
// On other targets all three expand to nothing: the platform's one convention applies.
#pragma once

#if defined(_WIN32) && !defined(_WIN64)
#define HIX_KIT_CALL __thiscall
#define HIX_ROF_CALL __stdcall
#define HIX_C_CALL __cdecl
#else
#define HIX_KIT_CALL
#define HIX_ROF_CALL
#define HIX_C_CALL
#endif

#if defined(_WIN32)
#define HIX_DLL_EXPORT __declspec(dllexport)
#define HIX_DLL_IMPORT __declspec(dllimport)
#else
#define HIX_DLL_EXPORT __attribute__((visibility("default")))
#define HIX_DLL_IMPORT __attribute__((visibility("default")))
#endif

// Marks what the module library exports for other modules (the JSON toolkit).
#if defined(HIX_BUILDING_MODULE)
#define HIX_MODULE_API HIX_DLL_EXPORT
#else
#define HIX_MODULE_API HIX_DLL_IMPORT
#endif
