// Builds one JSON object member by member and serialises it as compact JSON text; with a
// path, writes that text to the file (WriteFile, and once more when the writer ends).
//
// Members keep the order in which they were added; a key added twice gives two members
// (a reader finds the first). Keys and texts are copied into the writer's pool. Wide keys
// are converted to the system ANSI code page (as the reader converts them), wide values to
// UTF-8. Every Write... and AddObject answers true.
#pragma once

#include <string>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "json/CHixJsonArray.h"
#include "json/HixJsonTypes.h"

class HIX_MODULE_API CHixJsonWrite {
public:
    using Buffer = rapidjson::GenericStringBuffer<rapidjson::UTF8<char>, rapidjson::CrtAllocator>;
    using CompactWriter = rapidjson::Writer<Buffer, rapidjson::UTF8<char>, rapidjson::UTF8<char>, rapidjson::CrtAllocator>;

    // A writer without a file.
    CHixJsonWrite();
    // A writer for the file at path (converted to the ANSI code page); the file is not
    // touched before WriteFile or the end of the writer.
    explicit CHixJsonWrite(const wchar_t* path);
    CHixJsonWrite(const CHixJsonWrite&) = delete;
    CHixJsonWrite& operator=(const CHixJsonWrite&) = delete;
    // Writes the file when there is a path (WriteFile).
    ~CHixJsonWrite();

    bool WriteString(const char* key, const char* value);
    bool WriteString(const char* key, const wchar_t* value);  // null or empty value: ""
    bool WriteString(const wchar_t* key, const char* value);
    bool WriteString(const wchar_t* key, const wchar_t* value);
    bool WriteInt(const char* key, int value);
    bool WriteInt(const wchar_t* key, int value);
    bool WriteInt64(const char* key, long long value);
    bool WriteInt64(const wchar_t* key, long long value);
    // The float widened to double.
    bool WriteFloat(const char* key, float value);
    bool WriteIntArray(const char* key, int* values, unsigned count);
    bool WriteIntArray(const wchar_t* key, int* values, unsigned count);
    bool WriteStrArray(const char* key, const char** values, unsigned count);
    bool WriteStrArray(const wchar_t* key, const char** values, unsigned count);
    // Null or empty elements give "".
    bool WriteStrArray(const char* key, const wchar_t** values, unsigned count);
    bool WriteStrArray(const wchar_t* key, const wchar_t** values, unsigned count);
    // Moves value in (it is null afterwards). Build it with GetMyAllocator(), or with an
    // allocator that outlives the writer.
    bool AddObject(const char* key, HixJsonValue& value);
    bool AddObject(const char* key, CHixJsonArray& value);

    HixJsonAllocator& GetMyAllocator();
    // The compact text of the document as it is now.
    std::string GetJson();
    // Writes GetJson() to the file; false without a path or when the file could not be
    // opened, written or closed.
    bool WriteFile();

private:
    bool AddMember(const char* key, HixJsonValue& value);

    HixJsonDocument document_;
    HixJsonAllocator& allocator_;
    Buffer output_;
    CompactWriter writer_;
    std::string filePath_;  // ANSI code page; empty: no file
};
