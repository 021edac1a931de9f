// The module's string out-parameter: a host service hands a text back by assigning it through
// the ISimpleString slots (0: bytes and length, 1: NUL-terminated text). The text is kept as
// a byte string; embedded NUL bytes given through slot 0 are kept.
#pragma once

#include <cstdint>
#include <string>

#include "hixsdk/HixFramework.h"

namespace NSFRAMEWORK {

class SimpleString final : public ISimpleString {
public:
    SimpleString() = default;
    SimpleString(const SimpleString&) = delete;
    SimpleString& operator=(const SimpleString&) = delete;
    ~SimpleString() = default;

    // ISimpleString
    // A null pointer assigns the empty text (whatever the length); so does a failed allocation.
    void HIX_ROF_CALL Assign(const char* bytes, uint32_t length) override;  // 0
    void HIX_ROF_CALL AssignText(const char* text) override;                // 1

    // The text assigned last; empty before the first assignment.
    std::string& String() { return text_; }
    const std::string& String() const { return text_; }

private:
    std::string text_;
};

}  // namespace NSFRAMEWORK
