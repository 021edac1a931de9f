// Text functions for request bytes (system ANSI code page byte strings) and for wide
// file-system paths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Value of one hexadecimal digit (either letter case), or -1 for any other byte.
int HexDigitValue(unsigned char c);

// Percent decoding: "%XY" with two hexadecimal digits becomes the byte (except 0xFF, which
// stays as text), "+" becomes a space, everything else is copied.
std::string UrlDecode(const std::string& text);
// UrlDecode, then, when the decoded bytes read as UTF-8 made of ASCII and sequences of three
// or four bytes, each character converted to the system code page (at most two bytes each;
// a character beyond U+FFFF goes through its surrogate pair). Text with a two-byte sequence
// or that is not UTF-8 keeps its decoded bytes.
std::string UrlDecodeToAnsi(const std::string& text);
// Replaces the character references "&gt;" "&lt;" "&amp;" "&yen;" "&reg;" "&quot;" "&apos;"
// "&nbsp;" "&frasl;" "&times;" "&divide;" and the eight-byte numeric form "&#NNNNN;".
// "&times;" and "&divide;" become the system code page's multiplication and division signs.
std::string HtmlEntityDecode(const std::string& text);
// In place: UrlDecodeToAnsi, HtmlEntityDecode, then one leading backslash, slash or double
// quote and one trailing double quote removed.
void CleanFileName(std::string& name);
// In place: removes leading and trailing space, CR, tab, LF (and NUL) bytes.
void TrimWhitespace(std::string& text);
// Appends the pieces of text separated by separator; a trailing separator adds no piece.
void SplitString(const std::string& text, char separator, std::vector<std::string>& list);
// Equality of two NUL-terminated strings ignoring ASCII letter case.
bool EqualsNoCase(const char* a, const char* b);
// Equality of two byte strings ignoring ASCII letter case.
bool EqualsNoCase(const std::string& a, const std::string& b);
// The same against NUL-terminated text (a null b equals nothing), without building a string.
bool EqualsNoCase(const std::string& a, const char* b);

// System ANSI code page conversions. A negative length means up to the first NUL.
std::wstring AnsiToWide(const char* bytes, int length);
std::string WideToAnsi(const wchar_t* wide, int length);

// Wide path helpers; the separators are backslash and slash.
constexpr uint32_t kPathStripQuotes = 0x4;
constexpr uint32_t kPathTrailingBackslash = 0x10;
void TrimLeadingSeparators(std::wstring& path);
void TrimTrailingSeparators(std::wstring& path);
void NormalizePath(std::wstring& path, uint32_t options);
std::wstring JoinPath(const std::wstring& base, const std::wstring& relative);
// Index of the last separator, or -1.
int FindLastSeparator(const std::wstring& path);
// Extension of the last component including its dot, or empty.
std::wstring GetExtension(const std::wstring& path);
// "\\?\" + path for a drive-rooted path (true); otherwise a copy (false).
bool ToLongPath(const std::wstring& path, std::wstring& out);
// GetFileAttributes, retried once on the long form of a drive-rooted path.
uint32_t GetFileAttributesLong(const std::wstring& path);
