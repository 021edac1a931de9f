/*
 * HixAbi.h - the binary conventions of every table, record and export of the host contract.
 *
 * C89, C99 and C++ (from C++98) compile this header set. In C every interface is a struct
 * whose first member points to its table of slots (`obj->vtbl->Slot(obj, ...)`); in C++
 * the same declarations are abstract classes whose virtual functions are the slots, in the
 * same order. Either way the order of the slots is the contract: a table is called by
 * position, never by name.
 *
 * Three calling conventions, each with its macro:
 *
 *   HIX_ROF_CALL  the framework's reference-counted interfaces (ISmartUnknown and all that
 *                 derive from it) and the string out-parameter ISimpleString: __stdcall on
 *                 32-bit Windows. `this` is the first argument, pushed on the stack like
 *                 the others; the callee pops the arguments.
 *   HIX_KIT_CALL  the module kit's faces (IDlpModule, INetFilterHandler, IIoFilterHandler,
 *                 ITimerOutHandler) and the host object of CreateDlpModuleService:
 *                 __thiscall on 32-bit Windows, the member-function convention of the host
 *                 compiler. `this` travels in ECX, the other arguments on the stack; the
 *                 callee pops them. GCC and Clang accept it on C function pointers (GCC
 *                 warns that it is meant for C++, hence the diagnostic pragma around those
 *                 tables); MSVC does not, so an MSVC host calls the kit faces from C++.
 *   HIX_C_CALL    every exported C function (CreateDlpModule, CreateDlpModuleService,
 *                 CreateRofObject, GetServiceInterface, GetSendCount): __cdecl, which keeps
 *                 the export names undecorated; the caller pops the arguments.
 *
 * On every other target the three macros are empty: the platform has one convention.
 *
 * Answers declared HixBool8 are one byte (AL on x86): the caller reads only that byte and
 * takes it as C++ bool, so a C implementation must answer exactly 0 or 1. A 64-bit answer
 * (IDlpModule::GetFilterFlags) comes back in EDX:EAX on 32-bit x86.
 *
 * Records are laid out with `#pragma pack(push, 4)` and checked by HIX_STATIC_ASSERT on
 * their sizes and offsets: a compiler that lays one out differently stops the build.
 * Numbers are little-endian; `wchar_t` text is UTF-16 on Windows (the platform's wide
 * character elsewhere).
 */
#ifndef HIXSDK_HIXABI_H
#define HIXSDK_HIXABI_H

#include <stddef.h>

#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L) || \
    defined(__GNUC__) || defined(__clang__) || (defined(_MSC_VER) && _MSC_VER >= 1600)
#include <stdint.h>
#else
typedef signed __int8 int8_t;
typedef unsigned __int8 uint8_t;
typedef signed __int16 int16_t;
typedef unsigned __int16 uint16_t;
typedef signed __int32 int32_t;
typedef unsigned __int32 uint32_t;
typedef signed __int64 int64_t;
typedef unsigned __int64 uint64_t;
#endif

/* ---- calling conventions ---------------------------------------------------------- */
#if defined(_WIN32) && !defined(_WIN64)
#define HIX_KIT_CALL __thiscall
#define HIX_ROF_CALL __stdcall
#define HIX_C_CALL __cdecl
#else
#define HIX_KIT_CALL
#define HIX_ROF_CALL
#define HIX_C_CALL
#endif

/* ---- export markers --------------------------------------------------------------- */
#if defined(_WIN32)
#define HIX_DLL_EXPORT __declspec(dllexport)
#define HIX_DLL_IMPORT __declspec(dllimport)
#elif defined(__GNUC__) || defined(__clang__)
#define HIX_DLL_EXPORT __attribute__((visibility("default")))
#define HIX_DLL_IMPORT __attribute__((visibility("default")))
#else
#define HIX_DLL_EXPORT
#define HIX_DLL_IMPORT
#endif

/* What the module library exports: its two factories and the JSON toolkit. The module is
 * built with HIX_BUILDING_MODULE and hidden visibility, so this marker is the one way a
 * symbol leaves the library; a program or module that uses the library imports them. */
#if defined(HIX_BUILDING_MODULE)
#define HIX_MODULE_API HIX_DLL_EXPORT
#else
#define HIX_MODULE_API HIX_DLL_IMPORT
#endif

#ifdef __cplusplus
#define HIX_EXTERN_C_BEGIN extern "C" {
#define HIX_EXTERN_C_END }
#else
#define HIX_EXTERN_C_BEGIN
#define HIX_EXTERN_C_END
#endif

/* ---- one-byte truth values -------------------------------------------------------- */
#ifdef __cplusplus
typedef bool HixBool8;
#else
typedef unsigned char HixBool8;
#endif

/* ---- compile-time checks ---------------------------------------------------------- */
#define HIX_CONCAT_(a, b) a##b
#define HIX_CONCAT(a, b) HIX_CONCAT_(a, b)
#if defined(__cplusplus) && __cplusplus >= 201103L
#define HIX_STATIC_ASSERT(condition, name) static_assert(condition, #name)
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define HIX_STATIC_ASSERT(condition, name) _Static_assert(condition, #name)
#else
/* C89, C99 and C++98: an array of negative size stops the build. */
#define HIX_STATIC_ASSERT(condition, name) typedef char HIX_CONCAT(hix_assert_, name)[(condition) ? 1 : -1]
#endif

/* ---- constants -------------------------------------------------------------------- */
/* HIX_CONSTANT(type) name = value; declares a constant once for both languages: constexpr
 * in C++11, a static const object in C (marked unused so that a C file that does not use
 * all of them compiles without warnings). HIX_TEXT(char type) declares a constant text. */
#if defined(__GNUC__) || defined(__clang__)
#define HIX_UNUSED_ __attribute__((unused))
#else
#define HIX_UNUSED_
#endif
#if defined(__cplusplus) && __cplusplus >= 201103L
#define HIX_CONSTANT(type) constexpr type
#define HIX_TEXT(chartype) constexpr const chartype*
#elif defined(__cplusplus)
#define HIX_CONSTANT(type) static const type
#define HIX_TEXT(chartype) static const chartype* const
#else
#define HIX_CONSTANT(type) HIX_UNUSED_ static const type
#define HIX_TEXT(chartype) HIX_UNUSED_ static const chartype* const
#endif

/* ---- interface declarations -------------------------------------------------------- */
/*
 * Before each interface, HIX_SELF names it; then
 *
 *   HIX_INTERFACE(IName)            or  HIX_INTERFACE_(IName, IBase)
 *   {
 *       HIX_ROF_METHOD(result, Slot)(HIX_THIS_ type argument) HIX_PURE;
 *       ...
 *   HIX_END_INTERFACE
 *
 * C:   struct IName { const INameVtbl* vtbl; };  struct INameVtbl { result (CALL* Slot)(IName* self, ...); };
 *      A derived interface repeats the base's slots first (HIX_SMART_UNKNOWN_SLOTS).
 * C++: struct IName : IBase { virtual result CALL Slot(...) = 0; protected: ~IName() {} };
 *      The tables have no virtual destructor: objects end through their Release slot.
 */
#ifdef __cplusplus
#define HIX_INTERFACE(name) struct name
#define HIX_INTERFACE_(name, base) struct name : public base
#define HIX_END_INTERFACE \
protected:                \
    ~HIX_SELF() {}        \
    };
#define HIX_ROF_METHOD(result, slot) virtual result HIX_ROF_CALL slot
#define HIX_KIT_METHOD(result, slot) virtual result HIX_KIT_CALL slot
#define HIX_THIS void
#define HIX_THIS_
#define HIX_PURE = 0
#define HIX_INHERITED(slots)
#else
#define HIX_INTERFACE(name)              \
    typedef struct name##Vtbl name##Vtbl; \
    typedef struct name name;            \
    struct name {                        \
        const name##Vtbl* vtbl;          \
    };                                   \
    struct name##Vtbl
#define HIX_INTERFACE_(name, base) HIX_INTERFACE(name)
#define HIX_END_INTERFACE \
    }                     \
    ;
#define HIX_ROF_METHOD(result, slot) result(HIX_ROF_CALL* slot)
#define HIX_KIT_METHOD(result, slot) result(HIX_KIT_CALL* slot)
#define HIX_THIS HIX_SELF* self
#define HIX_THIS_ HIX_SELF* self,
#define HIX_PURE
#define HIX_INHERITED(slots) slots
#endif

#endif /* HIXSDK_HIXABI_H */
