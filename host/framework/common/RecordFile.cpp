#include "framework/common/RecordFile.h"

#include <cstdio>
#include <mutex>

#include "framework/common/CodePageConverter.h"

namespace hixfw {
namespace {

std::mutex& FileLock() {
    static std::mutex lock;
    return lock;
}

FILE* OpenUtf8(const std::string& path, const char* mode) {
#if defined(_WIN32)
    std::wstring wide = CodePageConverter::Utf8ToWide(path);
    std::wstring wideMode = CodePageConverter::Utf8ToWide(mode);
    return _wfopen(wide.c_str(), wideMode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

}  // namespace

bool RecordFile::AppendLine(const std::string& utf8Path, const std::string& text) {
    if (utf8Path.empty()) return false;
    std::lock_guard<std::mutex> guard(FileLock());
    FILE* f = OpenUtf8(utf8Path, "ab");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fputc('\n', f) != EOF;
    ok = std::fclose(f) == 0 && ok;
    return ok;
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
