// Texts as requests carry them: percent-encoded targets, character references, and the
// file names of uploads.
#pragma once

#include <cstddef>
#include <string>

namespace hix {

// Which percent-encoding rules apply: a request target's (see UrlDecode) or those of an
// RFC 5987 parameter value ("%XY" is the byte for every XY, "+" is itself).
enum class PercentRules { Target, Rfc5987 };
// Appends text from `from` on, percent-decoded by rules, until out holds limit bytes.
void AppendPercentDecoded(const std::string& text, size_t from, size_t limit, PercentRules rules, std::string& out);
// Percent decoding: "%XY" with two hexadecimal digits becomes the byte (except 0xFF, which
// stays as text), "+" becomes a space, everything else is copied.
std::string UrlDecode(const std::string& text);
// UrlDecode, then, when the decoded text is well-formed UTF-8 (IsValidUtf8) and not plain
// ASCII, each character converted to the system code page (a character beyond U+FFFF
// through its surrogate pair; one the code page cannot express becomes its default
// character). Any other text keeps its decoded bytes. A NUL byte stays in the text: it
// never ends it.
std::string UrlDecodeToAnsi(const std::string& text);
// Replaces the character references "&gt;" "&lt;" "&amp;" "&yen;" "&reg;" "&quot;" "&apos;"
// "&nbsp;" "&frasl;" "&times;" "&divide;" and the eight-byte numeric form "&#NNNNN;" in
// UTF-8 text: each becomes its character in UTF-8 ("&nbsp;" a plain space; a numeric
// value 0 nothing, a lone surrogate U+FFFD).
std::string HtmlEntityDecode(const std::string& text);
// In place, to the UTF-8 name the user sent: percent decoding; then a name that is
// well-formed UTF-8 is kept, any other is read as the system code page and converted to
// UTF-8 (bytes it cannot read become U+FFFD); character references decoded; every NUL
// replaced by U+FFFD (a NUL never shortens a name); then one leading backslash, slash or
// double quote and one trailing double quote removed.
void CleanFileName(std::string& name);

}  // namespace hix
