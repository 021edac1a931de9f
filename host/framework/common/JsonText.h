// JSON string literals for the host's record lines.
#pragma once

#include <string>

namespace hixfw {

class JsonText {
public:
    // text as a quoted JSON string: the quotation mark, the backslash and control
    // characters are escaped; other bytes pass unchanged.
    static std::string Quote(const std::string& text);
};

}  // namespace hixfw
