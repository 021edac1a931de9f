#pragma once

#include <cstdint>
#include <string>

namespace hix {

// Reads tokens from its own copy of a byte string.
class StringTokenizer {
public:
    explicit StringTokenizer(const std::string& text);
    // The bytes up to the first byte of `delimiters` at or after the position; the position
    // then moves past it by the length of `delimiters`. Without one, the rest of the text.
    std::string NextToken(const std::string& delimiters);
    bool AtEnd() const { return position_ >= text_.size(); }

private:
    uint32_t position_ = 0;
    std::string text_;
};

}  // namespace hix
