#include "DatabaseCache.h"

#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kestrum {

namespace {

#ifndef _WIN32
DatabaseCache::Identity IdentityOf(const struct stat& st) {
    DatabaseCache::Identity id;
    id.exists = true;
    id.device = static_cast<uint64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
    id.size = static_cast<uint64_t>(st.st_size);
    id.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.changed = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return id;
}
#else
int64_t FileTimeValue(const FILETIME& t) {
    return static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}
#endif

}  // namespace

#ifndef _WIN32

bool DatabaseCache::Look(Identity& identity) const {
    struct stat st {};
    if (stat(path_.c_str(), &st) == 0) {
        identity = IdentityOf(st);
        return true;
    }
    identity = Identity();
    return errno == ENOENT;
}

bool DatabaseCache::ReadWhole(const Identity& identity, std::string& text) const {
    int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && IdentityOf(st) == identity;
    if (ok) {
        text.resize(static_cast<size_t>(identity.size));
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = read(fd, &text[done], text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        char extra;
        // The whole file and nothing more, and it did not change while it was read.
        ok = done == text.size() && read(fd, &extra, 1) == 0 && fstat(fd, &st) == 0 && IdentityOf(st) == identity;
    }
    close(fd);
    return ok;
}

#else

bool DatabaseCache::Look(Identity& identity) const {
    identity = Identity();
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path_.c_str(), GetFileExInfoStandard, &data)) {
        DWORD e = GetLastError();
        return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
    }
    identity.exists = true;
    identity.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    identity.modified = FileTimeValue(data.ftLastWriteTime);
    identity.changed = FileTimeValue(data.ftCreationTime);
    return true;
}

bool DatabaseCache::ReadWhole(const Identity& identity, std::string& text) const {
    // Opened without write or delete sharing: nobody changes or replaces the file while it
    // is read.
    HANDLE h = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    Identity now;
    bool ok = Look(now) && now == identity && identity.size < 0x7FFFFFFF;
    if (ok) {
        text.resize(static_cast<size_t>(identity.size));
        DWORD got = 0;
        ok = text.empty() || (ReadFile(h, &text[0], static_cast<DWORD>(text.size()), &got, nullptr) &&
                              got == text.size());
    }
    CloseHandle(h);
    return ok;
}

#endif

std::shared_ptr<const FingerprintDatabase> DatabaseCache::Current() {
    std::lock_guard<std::mutex> guard(lock_);
    Identity now;
    if (!Look(now)) return database_;
    if (loaded_ && now == identity_) return database_;
    auto db = std::make_shared<FingerprintDatabase>();
    if (now.exists) {
        std::string text;
        // A file being replaced or written just now: answer from the last whole reading.
        if (!ReadWhole(now, text)) return database_;
        db->Parse(text);
    }
    identity_ = now;
    loaded_ = true;
    database_ = std::move(db);
    return database_;
}

}  // namespace kestrum
