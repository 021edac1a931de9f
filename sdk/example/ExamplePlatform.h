/*
 * The few operating-system calls of the example host and its libraries: loading a library,
 * resolving an export, finding an already loaded library, and the running program's folder.
 */
#ifndef HIX_EXAMPLE_PLATFORM_H
#define HIX_EXAMPLE_PLATFORM_H

#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#ifdef _WIN32
#include <windows.h>
#define EXAMPLE_SEPARATOR "\\"
#define EXAMPLE_MODULE_FILE "HixWebUploadFileCtrl.dll"
#else
#include <dlfcn.h>
#include <unistd.h>
#define EXAMPLE_SEPARATOR "/"
#define EXAMPLE_MODULE_FILE "libHixWebUploadFileCtrl.so"
#endif

#if defined(__GNUC__) || defined(__clang__)
#define EXAMPLE_HELPER static __attribute__((unused))
#else
#define EXAMPLE_HELPER static
#endif

/* Loads the library at path (kept for the process); null when it cannot be loaded. */
EXAMPLE_HELPER void* ExampleLoadLibrary(const char* path) {
#ifdef _WIN32
    return (void*)LoadLibraryA(path);
#else
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
}

/* The handle of a library already in the process, found by its file name (on Linux, its
 * soname), without loading it; null when it is not loaded. */
EXAMPLE_HELPER void* ExampleFindLoaded(const char* name) {
#ifdef _WIN32
    return (void*)GetModuleHandleA(name);
#else
    void* handle = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle;
#endif
}

/* Any exported function; cast it to its own type before calling it. */
typedef void (*ExampleProc)(void);

EXAMPLE_HELPER ExampleProc ExampleFindExport(void* library, const char* name) {
    ExampleProc proc = NULL;
    if (!library) return NULL;
#ifdef _WIN32
    proc = (ExampleProc)GetProcAddress((HMODULE)library, name);
#else
    {
        /* ISO C has no conversion from an object pointer to a function pointer. */
        void* symbol = dlsym(library, name);
        if (symbol) memcpy(&proc, &symbol, sizeof proc);
    }
#endif
    return proc;
}

/* The folder of the running program, without a trailing separator; 0 when unknown. */
EXAMPLE_HELPER int ExampleProgramFolder(char* folder, size_t capacity) {
    char* cut;
#ifdef _WIN32
    DWORD n = GetModuleFileNameA(NULL, folder, (DWORD)capacity);
    if (n == 0 || n >= capacity) return 0;
    cut = strrchr(folder, '\\');
#else
    ssize_t n = readlink("/proc/self/exe", folder, capacity - 1);
    if (n <= 0 || (size_t)n >= capacity - 1) return 0;
    folder[n] = '\0';
    cut = strrchr(folder, '/');
#endif
    if (!cut) return 0;
    *cut = '\0';
    return 1;
}

#endif /* HIX_EXAMPLE_PLATFORM_H */
