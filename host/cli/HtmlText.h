// Text put into the HTML pages that `serve` and the gateway answer with.
#pragma once

#include <string>

namespace hixcli {

// text with the characters that HTML gives a meaning (& < > " ') written as references, so
// that it reads as text in an element or an attribute value.
std::string EscapeHtml(const std::string& text);

}  // namespace hixcli
