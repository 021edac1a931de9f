// A parsed JSON document (from a text or a file) with keyed lookups on its root object.
//
// Every lookup that finds nothing, or a value of another kind, answers a fixed default
// (the caller's `def`, "" or a reference to a null value); nothing throws or logs. The
// Read... operations answer their default without looking while the reader is not prepared.
// Wide keys and the path are converted to the system ANSI code page.
#pragma once

#include <string>

#include "json/HixJsonTypes.h"

class HIX_MODULE_API CHixJSONRead {
public:
    // Parses text; prepared when the parse succeeded.
    explicit CHixJSONRead(std::string& text);
    // Reads the whole file (binary, shared) and parses it; prepared when both succeeded.
    explicit CHixJSONRead(const wchar_t* path);
    // The source is left with an empty text and a null document.
    CHixJSONRead(CHixJSONRead&& other) noexcept;
    CHixJSONRead& operator=(CHixJSONRead&& other) noexcept;
    CHixJSONRead(const CHixJSONRead&) = delete;
    CHixJSONRead& operator=(const CHixJSONRead&) = delete;
    ~CHixJSONRead();

    // Parses text in place of the current document. Always true, and the reader is prepared
    // afterwards; text that is no JSON leaves a null document (every lookup its default).
    bool Parse(std::string& text);
    bool IsPrepared() const;

    // The root object has a member named key.
    bool HasMember(const char* key) const;
    bool ReadBool(const char* key, bool def) const;
    // An integer within the 32-bit range, else def.
    int ReadInt(const char* key, int def) const;
    int ReadInt(const wchar_t* key, int def) const;
    // An integer within the signed 64-bit range, else def.
    long long ReadInt64(const char* key, long long def) const;
    long long ReadInt64(const wchar_t* key, long long def) const;
    // A string's bytes up to its first NUL, else "".
    std::string ReadString(const char* key) const;
    std::string ReadString(const wchar_t* key) const;

    // The member when it is an array, else a null value.
    const HixJsonValue& GetArray(const char* key) const;
    // The member when it is an object, else a null value.
    const HixJsonValue& GetObjectW(const char* key) const;

private:
    HixJsonDocument document_;
    std::string text_;  // the file's bytes (path constructor only)
    bool prepared_ = false;
    HixJsonValue nullValue_;
};
