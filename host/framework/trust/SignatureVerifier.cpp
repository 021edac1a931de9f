#include "framework/trust/SignatureVerifier.h"

#include <algorithm>
#include <string>

#if defined(_WIN32)
#include <windows.h>

#include <map>
#include <mutex>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "framework/common/CodePageConverter.h"
#endif

#include "framework/common/ConfigStore.h"
#include "framework/common/RecordFile.h"
#include "framework/common/Sha256.h"

namespace hixfw {

#if !defined(_WIN32)
namespace {

// The files accepted so far, by device and inode: the host checks that the files loaded
// are these (Linux cannot keep a checked file from being replaced before it is loaded).
class AcceptedFiles {
public:
    void Add(uint64_t device, uint64_t inode) {
        std::lock_guard<std::mutex> guard(lock_);
        for (const auto& f : files_)
            if (f.first == device && f.second == inode) return;
        if (files_.size() < 64) files_.emplace_back(device, inode);
    }
    int32_t Copy(uint64_t* pairs, int32_t capacity) {
        std::lock_guard<std::mutex> guard(lock_);
        int32_t n = 0;
        for (const auto& f : files_) {
            if (pairs && n < capacity) {
                pairs[2 * n] = f.first;
                pairs[2 * n + 1] = f.second;
            }
            ++n;
        }
        return n;
    }

private:
    std::mutex lock_;
    std::vector<std::pair<uint64_t, uint64_t>> files_;
};

AcceptedFiles& Accepted() {
    static AcceptedFiles files;
    return files;
}

}  // namespace

extern "C" HIX_DLL_EXPORT int32_t HIX_C_CALL HixHostAcceptedFiles(uint64_t* pairs, int32_t capacity) {
    try {
        return Accepted().Copy(pairs, capacity);
    } catch (...) {
        return 0;
    }
}
#endif

#if defined(_WIN32)
namespace {

// The files accepted so far, each held open without write or delete sharing: between the
// check and the caller's loading of the file, nobody can write it or put another file in
// its place. One handle per path, kept until the process ends (the file is loaded anyway).
struct HeldFiles {
    std::mutex lock;
    std::map<std::wstring, HANDLE> handles;
};

HeldFiles& Held() {
    static HeldFiles held;
    return held;
}

bool ReadHeld(const wchar_t* path, std::string& bytes, HANDLE& handle) {
    handle = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    char chunk[65536];
    DWORD got = 0;
    bytes.clear();
    while (ReadFile(handle, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
    return true;
}

}  // namespace
#endif

bool HIX_ROF_CALL SignatureVerifier::VerifyFile(const wchar_t* path) {
    try {
        auto config = ConfigStore::Instance().Current();
        if (config->pinnedSha256.empty()) return false;
        std::string bytes;
#if defined(_WIN32)
        if (!path || !*path) return false;
        HANDLE handle = INVALID_HANDLE_VALUE;
        if (!ReadHeld(path, bytes, handle)) return false;
        const auto& pinned = config->pinnedSha256;
        if (std::find(pinned.begin(), pinned.end(), Sha256::HexOf(bytes)) == pinned.end()) {
            CloseHandle(handle);
            return false;
        }
        HeldFiles& held = Held();
        std::lock_guard<std::mutex> guard(held.lock);
        HANDLE& slot = held.handles[path];
        if (slot && slot != INVALID_HANDLE_VALUE) CloseHandle(slot);
        slot = handle;
        return true;
#else
        // The bytes checked and the file's identity come from one descriptor.
        if (!path || !*path) return false;
        std::wstring wide(path);
        for (wchar_t& c : wide)
            if (c == L'\\') c = L'/';
        const std::string utf8 = CodePageConverter::WideToUtf8(wide);
        int fd = open(utf8.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat st {};
        bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        char chunk[65536];
        ssize_t n;
        while (ok && (n = read(fd, chunk, sizeof chunk)) != 0) {
            if (n < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            bytes.append(chunk, static_cast<std::size_t>(n));
        }
        close(fd);
        const auto& pins = config->pinnedSha256;
        if (!ok || std::find(pins.begin(), pins.end(), Sha256::HexOf(bytes)) == pins.end()) return false;
        Accepted().Add(static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
        // Test hook: another file put in the place of the one just accepted, as a process
        // racing the check would.
        if (!config->replaceAfterCheck.empty()) {
            // The name the file goes by in its folder, also when it was checked through the
            // name of a descriptor (/proc/self/fd/N).
            char real[PATH_MAX];
            const std::string target = realpath(utf8.c_str(), real) ? std::string(real) : utf8;
            std::rename(config->replaceAfterCheck.c_str(), target.c_str());
        }
        return true;
#endif
    } catch (...) {
        return false;
    }
}

}  // namespace hixfw
