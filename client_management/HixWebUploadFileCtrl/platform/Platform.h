// The operating-system calls the module makes, behind one narrow interface.
//
// win32/Platform.cpp forwards to the Windows API of the same meaning (named beside each
// function). posix/Platform.cpp stands in for it on Linux:
//  - a "loaded library by name" is a shared object already in the process whose file name
//    or soname is that name (dlopen with RTLD_NOLOAD); nothing is ever loaded by a lookup;
//  - the system ANSI code page is the setting HIX_ANSI_CODEPAGE (environment, default 936);
//  - the common application-data folder is the setting HIX_COMMON_APPDATA (environment,
//    default /var/tmp/ProgramData);
//  - paths are wide text; backslashes in them are read as slashes and the text is handed
//    to the system in UTF-8.
// Wide text is wchar_t on both builds: UTF-16 on Windows, UTF-32 on Linux.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace hix {
namespace platform {

using LibraryHandle = void*;

// GetModuleHandleW: the library if it is already loaded in this process, else null.
LibraryHandle FindLoadedLibrary(const wchar_t* name);
// LoadLibraryW.
LibraryHandle LoadLibraryFile(const wchar_t* path);
// FreeLibrary.
void FreeLibraryHandle(LibraryHandle library);
// GetProcAddress.
void* FindExport(LibraryHandle library, const char* name);

constexpr uint32_t kCodePageAnsi = 0;  // CP_ACP: the system ANSI code page
constexpr uint32_t kCodePage936 = 936;
constexpr uint32_t kCodePageUtf8 = 65001;

// GetACP.
uint32_t AnsiCodePage();
// MultiByteToWideChar(codePage, 0, ...): same conventions (srcLength -1 = through the NUL,
// dstCapacity 0 = ask for the size). Returns the units written (or needed), 0 on failure.
int MultiByteToWide(uint32_t codePage, const char* src, int srcLength, wchar_t* dst, int dstCapacity);
// WideCharToMultiByte(codePage, 0, ..., nullptr, nullptr): same conventions.
int WideToMultiByte(uint32_t codePage, const wchar_t* src, int srcLength, char* dst, int dstCapacity);

// GetPrivateProfileIntW: the key's value read as RtlUnicodeStringToInteger reads it with
// base 0 (a sign; "0x", "0o", "0b" prefixes; leading digits; 32-bit wrap-around, so "-1" is
// 0xFFFFFFFF; a value that does not begin with a digit gives 0), defaultValue when the file,
// section or key is missing or the value is empty.
uint32_t GetPrivateProfileInt(const wchar_t* section, const wchar_t* key, int32_t defaultValue,
                              const wchar_t* path);

// GetPrivateProfileStringW: the key's value (blanks around it removed) into out[capacity],
// or defaultValue when the file, section or key is missing; returns the units written.
uint32_t GetPrivateProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                                 wchar_t* out, uint32_t capacity, const wchar_t* path);

constexpr size_t kMaxPath = 260;

// A file held open from its signature check to its load, so that the file checked is the
// file loaded. Windows: CreateFileW without write or delete sharing, so that nobody can
// change, replace or rename it meanwhile; `path` is its own path. Linux: `path` names the
// open descriptor (/proc/self/fd/N), which keeps naming the same file whatever is renamed
// over its name.
struct HeldFile {
    intptr_t handle;
    wchar_t path[kMaxPath];
};
// False, and nothing held, when the file cannot be opened or is not a regular file.
bool HoldFile(const wchar_t* path, HeldFile& held);
void ReleaseHeldFile(HeldFile& held);

// SHGetSpecialFolderPathW(CSIDL_COMMON_APPDATA, create) into out[kMaxPath]; false and an
// empty text when it is not available.
bool GetCommonAppDataFolder(wchar_t* out, bool create);
// PathCombineW into out[kMaxPath]; false and an empty text when the result does not fit.
bool PathCombine(wchar_t* out, const wchar_t* directory, const wchar_t* file);

constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFFu;
constexpr uint32_t kFileAttributeDirectory = 0x10u;
// GetFileAttributesW.
uint32_t GetFileAttributes(const wchar_t* path);

// GetCurrentProcessId.
uint32_t CurrentProcessId();
// OutputDebugStringW (standard error on Linux).
void OutputDebugText(const wchar_t* text);
// GetLastError / SetLastError (a thread-local stand-in on Linux).
uint32_t GetLastErrorCode();
void SetLastErrorCode(uint32_t code);

enum class FileShare {
    Read,       // others may read while the file is open
    ReadWrite,  // others may read and write
};
// _wfsopen(path, mode, share).
FILE* OpenFile(const wchar_t* path, const wchar_t* mode, FileShare share);
// Creates path as a new file for binary writing, private from its creation (Linux: open with
// O_CREAT|O_EXCL|O_NOFOLLOW and mode 0600; Windows: CreateFileW with CREATE_NEW and
// FILE_FLAG_OPEN_REPARSE_POINT, a protected DACL granting SYSTEM and Administrators alone in
// its security attributes), shared for reading while open. Whatever already stands at path (a file, a
// hard link, another user's file, a folder, a symbolic link or reparse point, dangling or
// not) is never opened, followed or changed: the call fails and *nameTaken is set. Null on
// failure, with the last error set; *nameTaken is false for every other failure.
FILE* CreateNewPrivateFile(const wchar_t* path, bool* nameTaken);
// Whether path itself is a symbolic link (Linux: lstat) or carries a reparse point (Windows:
// FILE_ATTRIBUTE_REPARSE_POINT: junctions, symbolic links, mount points). False when path
// does not exist.
bool IsLinkOrReparsePoint(const wchar_t* path);

// Formatting in the Windows wide printf dialect: "%s" takes wide text, "%hs" narrow text,
// "%c" a wide character, "%I64d"/"%I64u" 64-bit and "%I32d" 32-bit values; everything else
// as in C. Both builds produce the same text for the same call.
//
// Writes at most capacity - 1 units and a NUL (capacity > 0); returns the length the whole
// text needs, or -1 when the format or an argument cannot be formatted.
int FormatWide(wchar_t* buffer, size_t capacity, const wchar_t* format, va_list args);
// The length the formatted text needs, or -1 (_vscwprintf).
int CountWide(const wchar_t* format, va_list args);

}  // namespace platform
}  // namespace hix
