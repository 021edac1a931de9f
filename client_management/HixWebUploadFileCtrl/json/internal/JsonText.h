// Text conversions of the JSON toolkit: wide keys and paths go to the system ANSI code page,
// wide values to UTF-8. Every failure (null text, conversion error, no memory) gives empty
// text; nothing throws.
#pragma once

#include <string>

namespace hix {
namespace json {

// UTF-16 (wide) text converted to the system ANSI code page; "" when it cannot be.
std::string WideToAnsi(const wchar_t* text);
// Wide text converted to UTF-8; "" for null or empty text.
std::string WideToUtf8(const wchar_t* text);
// ANSI-code-page bytes back to wide text (for handing a path to the file functions).
std::wstring AnsiToWide(const std::string& text);

}  // namespace json
}  // namespace hix
