#include "framework/common/RecordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "framework/common/CodePageConverter.h"

namespace hixfw {
namespace {

FILE* OpenUtf8(const std::string& path, const char* mode) {
#if defined(_WIN32)
    std::wstring wide = CodePageConverter::Utf8ToWide(path);
    std::wstring wideMode = CodePageConverter::Utf8ToWide(mode);
    return _wfopen(wide.c_str(), wideMode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

#if defined(_WIN32)

// Whether the open file ends in something other than a line feed.
bool EndsTorn(HANDLE h) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size) || size.QuadPart <= 0) return false;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>((size.QuadPart - 1) & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>((size.QuadPart - 1) >> 32);
    char last = 0;
    DWORD got = 0;
    return ReadFile(h, &last, 1, &got, &at) && got == 1 && last != '\n';
}

std::mutex& AppendLock() {
    static std::mutex lock;
    return lock;
}

bool AppendWhole(const std::string& path, const std::string& text) {
    std::wstring wide = CodePageConverter::Utf8ToWide(path);
    // Append access alone: the system puts every write at the end of the file, also when
    // other processes append at the same time.
    std::lock_guard<std::mutex> guard(AppendLock());
    HANDLE h = CreateFileW(wide.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    std::string line;
    line.reserve(text.size() + 2);
    if (EndsTorn(h)) line += '\n';
    line += text;
    line += '\n';
    DWORD written = 0;
    bool ok = WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) && written == line.size();
    ok = CloseHandle(h) && ok;
    return ok;
}

#else

// One open record file: its descriptor, the file it is (device and inode), and whether its
// last line is torn. The descriptor is closed when the last writer using it is done.
struct OpenRecord {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    std::atomic<bool> torn{false};
    ~OpenRecord() {
        if (fd >= 0) close(fd);
    }
};

struct OpenRecords {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<OpenRecord>> files;
};

OpenRecords& Records() {
    static OpenRecords records;
    return records;
}

bool EndsTorn(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size <= 0) return false;
    char last = 0;
    return pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n';
}

bool Names(const std::string& path, const OpenRecord& r) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && st.st_dev == r.device && st.st_ino == r.inode;
}

// The open record of the file the path names now: the one already open, or a new one.
std::shared_ptr<OpenRecord> Ready(const std::string& path) {
    OpenRecords& records = Records();
    std::shared_ptr<OpenRecord> r;
    {
        std::lock_guard<std::mutex> guard(records.lock);
        auto it = records.files.find(path);
        if (it != records.files.end()) r = it->second;
    }
    if (r && Names(path, *r)) return r;
    std::lock_guard<std::mutex> guard(records.lock);
    auto& slot = records.files[path];
    if (slot && slot != r && Names(path, *slot)) return slot;  // another thread opened it again
    auto fresh = std::make_shared<OpenRecord>();
    fresh->fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    struct stat st {};
    if (fresh->fd < 0 || fstat(fresh->fd, &st) != 0) {
        records.files.erase(path);
        return nullptr;
    }
    fresh->device = st.st_dev;
    fresh->inode = st.st_ino;
    fresh->torn = EndsTorn(fresh->fd);
    slot = fresh;
    return fresh;
}

bool AppendWhole(const std::string& path, const std::string& text) {
    std::shared_ptr<OpenRecord> r = Ready(path);
    if (!r) return false;
    // A file emptied since the last line has nothing torn in it any more.
    bool torn = r->torn.load() && EndsTorn(r->fd);
    std::string line;
    line.reserve(text.size() + 2);
    if (torn) line += '\n';
    line += text;
    line += '\n';
    // One write to a descriptor opened for appending: the line lands whole after every
    // line before it, whichever thread or process wrote those.
    ssize_t n;
    do {
        n = write(r->fd, line.data(), line.size());
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(line.size())) {
        if (torn) r->torn = false;
        return true;
    }
    // Nothing or a part went out: a part is a torn line that the next line must not join.
    if (n > 0) r->torn = true;
    return false;
}

#endif

// Lines held back for the calling thread while it batches, per file, in order.
struct Batch {
    bool on = false;
    std::size_t bytes = 0;
    std::vector<std::pair<std::string, std::string>> files;
};

Batch& ThreadBatch() {
    static thread_local Batch batch;
    return batch;
}

// A batch this large goes out before it ends.
constexpr std::size_t kBatchBytes = 64 * 1024;

bool FlushBatch(Batch& batch) {
    bool ok = true;
    for (auto& file : batch.files)
        if (!file.second.empty()) ok = AppendWhole(file.first, file.second) && ok;
    batch.files.clear();
    batch.bytes = 0;
    return ok;
}

}  // namespace

bool RecordFile::AppendLine(const std::string& utf8Path, const std::string& text) {
    if (utf8Path.empty()) return false;
    Batch& batch = ThreadBatch();
    if (!batch.on) return AppendWhole(utf8Path, text);
    std::string* bytes = nullptr;
    for (auto& file : batch.files)
        if (file.first == utf8Path) bytes = &file.second;
    if (!bytes) {
        batch.files.emplace_back(utf8Path, std::string());
        bytes = &batch.files.back().second;
    }
    if (!bytes->empty()) *bytes += '\n';
    *bytes += text;
    batch.bytes += text.size() + 1;
    return batch.bytes < kBatchBytes || FlushBatch(batch);
}

void RecordFile::BeginThreadBatch() { ThreadBatch().on = true; }

bool RecordFile::EndThreadBatch() {
    Batch& batch = ThreadBatch();
    batch.on = false;
    return FlushBatch(batch);
}

bool RecordFile::ReadWide(const wchar_t* path, std::string& bytes) {
    bytes.clear();
    if (!path || !*path) return false;
    std::wstring wide(path);
#if !defined(_WIN32)
    for (wchar_t& c : wide)
        if (c == L'\\') c = L'/';
#endif
    FILE* f = OpenUtf8(CodePageConverter::WideToUtf8(wide), "rb");
    if (!f) return false;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace hixfw
