// Parameters of a structured header value such as Content-Type or Content-Disposition:
// "type; name=value; name="quoted value"".
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace hix {

struct HeaderParameter {
    std::string name;   // as written (compare without regard to ASCII case)
    std::string value;  // unquoted; inside quotes, \" stands for a quote
    bool quoted = false;  // the value was written as a quoted string
};

// The leading token (up to the first ';', blanks trimmed) and the parameters after it.
// A ';' inside a quoted value does not end it; an unclosed quote runs to the end.
void ParseHeaderParameters(const std::string& text, std::string& leading, std::vector<HeaderParameter>& parameters);
// The first parameter whose name equals `name` ignoring ASCII case; null when there is none.
const HeaderParameter* FindHeaderParameter(const std::vector<HeaderParameter>& parameters, const char* name);
// Its value, when there is one.
bool FindHeaderParameter(const std::vector<HeaderParameter>& parameters, const char* name, std::string& value);

}  // namespace hix
