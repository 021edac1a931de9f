#include "framework/trust/SignatureVerifier.h"

#include <algorithm>
#include <string>

#if defined(_WIN32)
#include <windows.h>

#include <map>
#include <mutex>
#endif

#include "framework/common/ConfigStore.h"
#include "framework/common/RecordFile.h"
#include "framework/common/Sha256.h"

namespace hixfw {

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
        if (!RecordFile::ReadWide(path, bytes)) return false;
        std::string digest = Sha256::HexOf(bytes);
        const auto& pins = config->pinnedSha256;
        return std::find(pins.begin(), pins.end(), digest) != pins.end();
#endif
    } catch (...) {
        return false;
    }
}

}  // namespace hixfw
