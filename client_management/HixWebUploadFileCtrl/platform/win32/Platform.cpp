// Windows implementation of platform/Platform.h: each function forwards to the system call
// of the same meaning.
#include "platform/Platform.h"

#include <windows.h>

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <sddl.h>
#include <share.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstdio>
#include <cwchar>

// The system headers map these names to their A/W variants; here they name our functions.
#undef GetPrivateProfileInt
#undef GetPrivateProfileString
#undef GetFileAttributes
#undef PathCombine

namespace hix {
namespace platform {

LibraryHandle FindLoadedLibrary(const wchar_t* name) {
    if (!name || !*name) return nullptr;
    return reinterpret_cast<LibraryHandle>(GetModuleHandleW(name));
}

LibraryHandle LoadLibraryFile(const wchar_t* path) {
    if (!path || !*path) return nullptr;
    return reinterpret_cast<LibraryHandle>(LoadLibraryW(path));
}

void FreeLibraryHandle(LibraryHandle library) {
    if (library) FreeLibrary(reinterpret_cast<HMODULE>(library));
}

bool HoldFile(const wchar_t* path, HeldFile& held) {
    held.handle = -1;
    held.path[0] = L'\0';
    if (!path || !*path || std::wcslen(path) >= kMaxPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Read sharing only: the loader may map it, nobody may write, replace or rename it.
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    held.handle = reinterpret_cast<intptr_t>(file);
    std::wmemcpy(held.path, path, std::wcslen(path) + 1);
    return true;
}

void ReleaseHeldFile(HeldFile& held) {
    if (held.handle != -1) CloseHandle(reinterpret_cast<HANDLE>(held.handle));
    held.handle = -1;
    held.path[0] = L'\0';
}

void* FindExport(LibraryHandle library, const char* name) {
    if (!library || !name) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
}

uint32_t AnsiCodePage() { return GetACP(); }

int MultiByteToWide(uint32_t codePage, const char* src, int srcLength, wchar_t* dst, int dstCapacity) {
    return MultiByteToWideChar(codePage, 0, src, srcLength, dst, dstCapacity);
}

int WideToMultiByte(uint32_t codePage, const wchar_t* src, int srcLength, char* dst, int dstCapacity) {
    return WideCharToMultiByte(codePage, 0, src, srcLength, dst, dstCapacity, nullptr, nullptr);
}

uint32_t GetPrivateProfileInt(const wchar_t* section, const wchar_t* key, int32_t defaultValue,
                              const wchar_t* path) {
    return GetPrivateProfileIntW(section, key, defaultValue, path);
}

uint32_t GetPrivateProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                                 wchar_t* out, uint32_t capacity, const wchar_t* path) {
    if (!out || capacity == 0) return 0;
    return GetPrivateProfileStringW(section, key, defaultValue, out, capacity, path);
}

bool GetCommonAppDataFolder(wchar_t* out, bool create) {
    if (!out) return false;
    out[0] = L'\0';
    if (!SHGetSpecialFolderPathW(nullptr, out, CSIDL_COMMON_APPDATA, create ? TRUE : FALSE)) {
        out[0] = L'\0';
        return false;
    }
    return out[0] != L'\0';
}

bool PathCombine(wchar_t* out, const wchar_t* directory, const wchar_t* file) {
    if (!out) return false;
    out[0] = L'\0';
    if (!PathCombineW(out, directory, file)) {
        out[0] = L'\0';
        return false;
    }
    return true;
}

uint32_t GetFileAttributes(const wchar_t* path) { return GetFileAttributesW(path); }

uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

void OutputDebugText(const wchar_t* text) {
    if (text) OutputDebugStringW(text);
}

uint32_t GetLastErrorCode() { return GetLastError(); }

void SetLastErrorCode(uint32_t code) { SetLastError(code); }

FILE* OpenFile(const wchar_t* path, const wchar_t* mode, FileShare share) {
    if (!path || !mode) return nullptr;
    return _wfsopen(path, mode, share == FileShare::Read ? _SH_DENYWR : _SH_DENYNO);
}

FILE* CreateNewPrivateFile(const wchar_t* path, bool* nameTaken) {
    if (nameTaken) *nameTaken = false;
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;GA;;;SY)(A;;GA;;;BA)", SDDL_REVISION_1,
                                                              &sd, nullptr)) {
        return nullptr;
    }
    SECURITY_ATTRIBUTES sa{};
    sa.nLength = sizeof sa;
    sa.lpSecurityDescriptor = sd;
    sa.bInheritHandle = FALSE;
    // CREATE_NEW never opens an existing file; FILE_FLAG_OPEN_REPARSE_POINT makes a symbolic
    // link or junction at the name count as existing instead of creating its target. The
    // DACL is the new file's from its creation.
    HANDLE h = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    const DWORD error = GetLastError();
    LocalFree(sd);
    if (h == INVALID_HANDLE_VALUE) {
        if (nameTaken) {
            *nameTaken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
                         GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
        }
        SetLastError(error);
        return nullptr;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        DeleteFileW(path);
        return nullptr;
    }
    FILE* f = _fdopen(fd, "wb");
    if (!f) _close(fd);
    return f;
}

bool IsLinkOrReparsePoint(const wchar_t* path) {
    if (!path || !*path) return false;
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// msvcrt's own _vscwprintf and _vsnwprintf, whatever the compiler's printf choice
// (mingw's C99 printf, selected by __USE_MINGW_ANSI_STDIO, reads "%s" as narrow text):
// in msvcrt's wide functions "%s" takes wide text and "%I64d" a 64-bit value.
int FormatWide(wchar_t* buffer, size_t capacity, const wchar_t* format, va_list args) {
    if (!format) {
        if (buffer && capacity > 0) buffer[0] = L'\0';
        return -1;
    }
    va_list counting;
    va_copy(counting, args);
    int need = _vscwprintf(format, counting);
    va_end(counting);
    if (need < 0) {
        if (buffer && capacity > 0) buffer[0] = L'\0';
        return -1;
    }
    if (buffer && capacity > 0) {
        size_t n = static_cast<size_t>(need) < capacity - 1 ? static_cast<size_t>(need) : capacity - 1;
        va_list writing;
        va_copy(writing, args);
        _vsnwprintf(buffer, n, format, writing);
        va_end(writing);
        buffer[n] = L'\0';
    }
    return need;
}

int CountWide(const wchar_t* format, va_list args) {
    if (!format) return -1;
    va_list counting;
    va_copy(counting, args);
    int need = _vscwprintf(format, counting);
    va_end(counting);
    return need;
}

}  // namespace platform
}  // namespace hix
