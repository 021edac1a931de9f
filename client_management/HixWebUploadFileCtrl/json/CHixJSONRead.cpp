#include "json/CHixJSONRead.h"

#include <cstdio>

#include "json/internal/JsonLookup.h"
#include "platform/Platform.h"
#include "util/StringUtil.h"

using hix::json::FindMember;

namespace {

// The whole file as bytes; false when it cannot be opened or read.
bool ReadWholeFile(const wchar_t* path, std::string& out) {
    std::wstring ansiPath = hix::AnsiToWide(hix::WideToAnsi(path, -1).c_str(), -1);
    if (ansiPath.empty()) return false;
    FILE* file = hix::platform::OpenFile(ansiPath.c_str(), L"rb", hix::platform::FileShare::ReadWrite);
    if (!file) return false;
    bool ok = true;
    try {
        char chunk[8192];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) out.append(chunk, got);
        ok = !std::ferror(file);
    } catch (...) {
        ok = false;
    }
    std::fclose(file);
    if (!ok) out.clear();
    return ok;
}

}  // namespace

CHixJSONRead::CHixJSONRead(std::string& text) { prepared_ = hix::json::ParseText(document_, text.c_str()); }

CHixJSONRead::CHixJSONRead(const wchar_t* path) {
    if (!ReadWholeFile(path, text_)) return;
    prepared_ = hix::json::ParseText(document_, text_.c_str());
}

// Swapping with a fresh document leaves the source a usable null document with its own pool.
CHixJSONRead::CHixJSONRead(CHixJSONRead&& other) noexcept : prepared_(other.prepared_) {
    document_.Swap(other.document_);
    text_.swap(other.text_);
    other.prepared_ = false;
}

CHixJSONRead& CHixJSONRead::operator=(CHixJSONRead&& other) noexcept {
    if (this != &other) {
        document_.Swap(other.document_);
        {
            HixJsonDocument released;
            other.document_.Swap(released);
        }
        text_.swap(other.text_);
        std::string().swap(other.text_);
        prepared_ = other.prepared_;
        other.prepared_ = false;
    }
    return *this;
}

CHixJSONRead::~CHixJSONRead() = default;

bool CHixJSONRead::Parse(std::string& text) {
    hix::json::ParseText(document_, text.c_str());
    prepared_ = true;
    return true;
}

bool CHixJSONRead::IsPrepared() const { return prepared_; }

bool CHixJSONRead::HasMember(const char* key) const { return FindMember(document_, key) != nullptr; }

bool CHixJSONRead::ReadBool(const char* key, bool def) const {
    if (!prepared_) return def;
    return hix::json::BoolOr(FindMember(document_, key), def);
}

int CHixJSONRead::ReadInt(const char* key, int def) const {
    if (!prepared_) return def;
    return hix::json::IntOr(FindMember(document_, key), def);
}

int CHixJSONRead::ReadInt(const wchar_t* key, int def) const { return ReadInt(hix::WideToAnsi(key, -1).c_str(), def); }

long long CHixJSONRead::ReadInt64(const char* key, long long def) const {
    if (!prepared_) return def;
    return hix::json::Int64Or(FindMember(document_, key), def);
}

long long CHixJSONRead::ReadInt64(const wchar_t* key, long long def) const {
    return ReadInt64(hix::WideToAnsi(key, -1).c_str(), def);
}

std::string CHixJSONRead::ReadString(const char* key) const {
    if (!prepared_) return std::string();
    return hix::json::StringOf(FindMember(document_, key));
}

std::string CHixJSONRead::ReadString(const wchar_t* key) const { return ReadString(hix::WideToAnsi(key, -1).c_str()); }

const HixJsonValue& CHixJSONRead::GetArray(const char* key) const {
    return hix::json::ArrayOr(FindMember(document_, key), nullValue_);
}

const HixJsonValue& CHixJSONRead::GetObjectW(const char* key) const {
    return hix::json::ObjectOr(FindMember(document_, key), nullValue_);
}
