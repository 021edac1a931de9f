// Keyed and indexed read access to one value inside a parsed document.
//
// Every lookup that finds nothing, or a value of another kind, answers a fixed default
// (the caller's `def`, false, "" or a reference to a null value); nothing throws or logs.
// The wrapped value is not owned: the document that holds it must outlive the reader. The
// `...At` forms first take element `index` of the wrapped array and look inside that element.
#pragma once

#include <string>

#include "json/HixJsonTypes.h"

class HIX_MODULE_API CHixJsonSubRead {
public:
    explicit CHixJsonSubRead(const HixJsonValue& v);
    CHixJsonSubRead(CHixJsonSubRead&& other) noexcept;
    CHixJsonSubRead& operator=(CHixJsonSubRead&& other) noexcept;
    CHixJsonSubRead(const CHixJsonSubRead&) = delete;
    CHixJsonSubRead& operator=(const CHixJsonSubRead&) = delete;
    ~CHixJsonSubRead();

    // Element count of an array, member count of an object, 0 otherwise.
    int GetSize() const;

    // true only for a member that is JSON true.
    bool GetBool(const char* key) const;
    bool GetBoolAt(unsigned index, const char* key) const;
    // An integer within the 32-bit range, else def.
    int GetInt(const char* key, int def) const;
    int GetIntAt(unsigned index, const char* key, int def) const;
    // An integer within the signed 64-bit range, else def.
    long long GetBigInt(const char* key, long long def) const;
    long long GetBigIntAt(unsigned index, const char* key, long long def) const;
    // A number written with a fraction or an exponent, within the float range, else def.
    float GetFloat(const char* key, float def) const;
    float GetFloatAt(unsigned index, const char* key, float def) const;
    // A string's bytes up to its first NUL, else "".
    std::string GetString(const char* key) const;
    std::string GetStringAt(unsigned index, const char* key) const;
    // The element itself when it is a string, else "".
    std::string GetStringAt(unsigned index) const;

    // The member when it is an object, else a null value.
    const HixJsonValue& GetObjectW(const char* key) const;
    const HixJsonValue& GetObjectAt(unsigned index, const char* key) const;
    // The member when it is an array, else a null value.
    const HixJsonValue& GetArrayAt(unsigned index, const char* key) const;
    // The element itself, whatever its kind; a null value when there is none.
    const HixJsonValue& GetObjectAt(unsigned index) const;

private:
    // Element `index` of the wrapped array, or the null value.
    const HixJsonValue& Element(unsigned index) const;

    const HixJsonValue* value_;
    HixJsonValue nullValue_;
};
