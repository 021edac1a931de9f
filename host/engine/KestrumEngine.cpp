// The stand-alone content engine "Kestrum.dll": answers GetSendCount from the fingerprint
// database "Kestrum.db" kept beside the library. Every question looks at the file's status
// and reads the database again when it changed, so that documents registered while a host
// runs take effect at once; a database being replaced is never answered from half-read.
//
// When a file "Kestrum.journal" exists beside the library, every question and its answer
// are appended to it as one line:
//   <digest1> <length1> <digest2|-> <length2> <digest3|-> <length3> <count>
#include <cstdint>
#include <cstdio>
#include <string>

#include "DatabaseCache.h"
#include "FingerprintDatabase.h"
#include "hixsdk/HixAbi.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#include <climits>
#include <cstdlib>
#endif

extern "C" HIX_DLL_EXPORT int32_t HIX_C_CALL GetSendCount(int32_t, int32_t, const char* digest1, int32_t length1,
                                                        const char* digest2, int32_t length2,
                                                        const char* digest3, int32_t length3);

namespace {

constexpr int32_t kNotCleared = -1;

#ifdef _WIN32
using PathText = std::wstring;
#define KESTRUM_TEXT(s) L##s

PathText LibraryFolder() {
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&GetSendCount), &self))
        return PathText();
    wchar_t buffer[MAX_PATH * 4];
    DWORD n = GetModuleFileNameW(self, buffer, static_cast<DWORD>(sizeof buffer / sizeof buffer[0]));
    if (n == 0 || n >= sizeof buffer / sizeof buffer[0]) return PathText();
    PathText path(buffer, n);
    size_t slash = path.find_last_of(L"\\/");
    return slash == PathText::npos ? PathText() : path.substr(0, slash + 1);
}

FILE* OpenExisting(const PathText& path) { return _wfopen(path.c_str(), L"r+b"); }
#else
using PathText = std::string;
#define KESTRUM_TEXT(s) s

// The folder of the library's own file. A library loaded through the name of an open
// descriptor (/proc/self/fd/N, as the module loads the file it checked) is known by that
// name only while the descriptor is open, so the folder is resolved while it is loaded.
PathText ResolveLibraryFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&GetSendCount), &info) == 0 || !info.dli_fname) return PathText();
    char real[PATH_MAX];
    PathText path(realpath(info.dli_fname, real) ? real : info.dli_fname);
    if (path.compare(0, 14, "/proc/self/fd/") == 0) {
        // The descriptor's file has lost its name (another file was renamed over it): the
        // kernel still tells the name it had, followed by " (deleted)".
        const ssize_t n = readlink(info.dli_fname, real, sizeof real - 1);
        if (n > 0) {
            path.assign(real, static_cast<size_t>(n));
            const PathText deleted = " (deleted)";
            if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
                path.resize(path.size() - deleted.size());
        }
    }
    size_t slash = path.find_last_of('/');
    return slash == PathText::npos ? PathText("./") : path.substr(0, slash + 1);
}

const PathText kLibraryFolder = ResolveLibraryFolder();

PathText LibraryFolder() { return kLibraryFolder; }

FILE* OpenExisting(const PathText& path) { return std::fopen(path.c_str(), "r+b"); }
#endif

bool ValidDigest(const char* digest, int32_t length) { return digest != nullptr && length == 32; }

void Journal(const PathText& folder, const char* d1, int32_t l1, const char* d2, int32_t l2, const char* d3,
             int32_t l3, int32_t count) {
    FILE* f = OpenExisting(folder + KESTRUM_TEXT("Kestrum.journal"));
    if (!f) return;
    std::fseek(f, 0, SEEK_END);
    auto text = [](const char* d, int32_t l) {
        return d ? (l == 32 ? std::string(d, 32) : std::string("?")) : std::string("-");
    };
    std::fprintf(f, "%s %d %s %d %s %d %d\n", text(d1, l1).c_str(), l1, text(d2, l2).c_str(), l2,
                 text(d3, l3).c_str(), l3, count);
    std::fclose(f);
}

}  // namespace

extern "C" HIX_DLL_EXPORT int32_t HIX_C_CALL GetSendCount(int32_t, int32_t, const char* digest1, int32_t length1,
                                                        const char* digest2, int32_t length2,
                                                        const char* digest3, int32_t length3) {
    // The library does not move while it is loaded: its folder and database are found once.
    static const PathText folder = LibraryFolder();
    static kestrum::DatabaseCache database(folder + KESTRUM_TEXT("Kestrum.db"));
    int32_t count = kNotCleared;
    // A question the engine cannot read is not cleared: the first digest is required, the
    // third only comes with the second, and every digest given is 32 characters long.
    bool wellFormed = ValidDigest(digest1, length1) && (digest2 ? length2 == 32 : length2 == 0) &&
                      (digest3 ? length3 == 32 && digest2 != nullptr : length3 == 0);
    if (wellFormed && !folder.empty()) {
        std::string d1(digest1, 32), d2(digest2 ? digest2 : "", digest2 ? 32 : 0),
            d3(digest3 ? digest3 : "", digest3 ? 32 : 0);
        if (auto db = database.Current())
            count = db->Answer(d1.c_str(), digest2 ? d2.c_str() : nullptr, digest3 ? d3.c_str() : nullptr);
    }
    if (!folder.empty()) Journal(folder, digest1, length1, digest2, length2, digest3, length3, count);
    return count;
}
