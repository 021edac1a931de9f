#include "json/CHixJsonWrite.h"

#include <cstdio>

#include "platform/Platform.h"
#include "util/StringUtil.h"

namespace {

constexpr size_t kOutputCapacity = 256;
constexpr size_t kWriterLevels = 32;

const char* OrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

CHixJsonWrite::CHixJsonWrite()
    : document_(rapidjson::kObjectType),
      allocator_(document_.GetAllocator()),
      output_(nullptr, kOutputCapacity),
      writer_(output_, nullptr, kWriterLevels) {}

CHixJsonWrite::CHixJsonWrite(const wchar_t* path) : CHixJsonWrite() {
    try {
        filePath_ = hix::WideToAnsi(path, -1);
    } catch (...) {
        filePath_.clear();
    }
}

CHixJsonWrite::~CHixJsonWrite() { WriteFile(); }

bool CHixJsonWrite::AddMember(const char* key, HixJsonValue& value) {
    HixJsonValue name(OrEmpty(key), allocator_);
    document_.AddMember(name, value, allocator_);
    return true;
}

bool CHixJsonWrite::WriteString(const char* key, const char* value) {
    HixJsonValue v(OrEmpty(value), allocator_);
    return AddMember(key, v);
}

bool CHixJsonWrite::WriteString(const char* key, const wchar_t* value) {
    std::string utf8 = hix::WideToCodePage(hix::platform::kCodePageUtf8, value, -1);
    HixJsonValue v(utf8.c_str(), static_cast<rapidjson::SizeType>(utf8.size()), allocator_);
    return AddMember(key, v);
}

bool CHixJsonWrite::WriteString(const wchar_t* key, const char* value) {
    return WriteString(hix::WideToAnsi(key, -1).c_str(), value);
}

bool CHixJsonWrite::WriteString(const wchar_t* key, const wchar_t* value) {
    return WriteString(hix::WideToAnsi(key, -1).c_str(), value);
}

bool CHixJsonWrite::WriteInt(const char* key, int value) {
    HixJsonValue v(value);
    return AddMember(key, v);
}

bool CHixJsonWrite::WriteInt(const wchar_t* key, int value) { return WriteInt(hix::WideToAnsi(key, -1).c_str(), value); }

bool CHixJsonWrite::WriteInt64(const char* key, long long value) {
    HixJsonValue v(static_cast<int64_t>(value));
    return AddMember(key, v);
}

bool CHixJsonWrite::WriteInt64(const wchar_t* key, long long value) {
    return WriteInt64(hix::WideToAnsi(key, -1).c_str(), value);
}

bool CHixJsonWrite::WriteFloat(const char* key, float value) {
    HixJsonValue v(static_cast<double>(value));
    return AddMember(key, v);
}

bool CHixJsonWrite::WriteIntArray(const char* key, int* values, unsigned count) {
    HixJsonValue array(rapidjson::kArrayType);
    if (values) {
        array.Reserve(count, allocator_);
        for (unsigned i = 0; i < count; ++i) array.PushBack(HixJsonValue(values[i]).Move(), allocator_);
    }
    return AddMember(key, array);
}

bool CHixJsonWrite::WriteIntArray(const wchar_t* key, int* values, unsigned count) {
    return WriteIntArray(hix::WideToAnsi(key, -1).c_str(), values, count);
}

bool CHixJsonWrite::WriteStrArray(const char* key, const char** values, unsigned count) {
    HixJsonValue array(rapidjson::kArrayType);
    if (values) {
        array.Reserve(count, allocator_);
        for (unsigned i = 0; i < count; ++i) array.PushBack(HixJsonValue(OrEmpty(values[i]), allocator_).Move(), allocator_);
    }
    return AddMember(key, array);
}

bool CHixJsonWrite::WriteStrArray(const wchar_t* key, const char** values, unsigned count) {
    return WriteStrArray(hix::WideToAnsi(key, -1).c_str(), values, count);
}

bool CHixJsonWrite::WriteStrArray(const char* key, const wchar_t** values, unsigned count) {
    HixJsonValue array(rapidjson::kArrayType);
    if (values) {
        array.Reserve(count, allocator_);
        for (unsigned i = 0; i < count; ++i) {
            std::string utf8 = hix::WideToCodePage(hix::platform::kCodePageUtf8, values[i], -1);
            array.PushBack(
                HixJsonValue(utf8.c_str(), static_cast<rapidjson::SizeType>(utf8.size()), allocator_).Move(),
                allocator_);
        }
    }
    return AddMember(key, array);
}

bool CHixJsonWrite::WriteStrArray(const wchar_t* key, const wchar_t** values, unsigned count) {
    return WriteStrArray(hix::WideToAnsi(key, -1).c_str(), values, count);
}

bool CHixJsonWrite::AddObject(const char* key, HixJsonValue& value) { return AddMember(key, value); }

bool CHixJsonWrite::AddObject(const char* key, CHixJsonArray& value) { return AddMember(key, value.GetValue()); }

HixJsonAllocator& CHixJsonWrite::GetMyAllocator() { return allocator_; }

// Serialises into an emptied buffer with a reset writer, so every call answers the current
// document alone. A NaN or infinite number stops the writer there: the text up to it is
// answered.
std::string CHixJsonWrite::GetJson() {
    output_.Clear();
    writer_.Reset(output_);
    document_.Accept(writer_);
    try {
        return std::string(output_.GetString());
    } catch (...) {
        return std::string();
    }
}

bool CHixJsonWrite::WriteFile() {
    if (filePath_.empty()) return false;
    std::string text = GetJson();
    std::wstring path = hix::AnsiToWide(filePath_.c_str(), -1);
    if (path.empty()) return false;
    FILE* file = hix::platform::OpenFile(path.c_str(), L"w", hix::platform::FileShare::ReadWrite);
    if (!file) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    return ok;
}
