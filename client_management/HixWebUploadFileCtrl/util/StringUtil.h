// Text functions for byte strings of the system ANSI code page, for UTF-8 and wide text,
// and for wide file-system paths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hix {

// Value of one hexadecimal digit (either letter case), or -1 for any other byte.
int HexDigitValue(unsigned char c);

// A byte of 0x80 or above.
bool HasNonAscii(const std::string& text);
// Appends the UTF-8 form of codePoint; a surrogate or a value above U+10FFFF as U+FFFD.
void AppendUtf8(uint32_t codePoint, std::string& out);

// Well-formed UTF-8: sequences of one to four bytes, no overlong form, no surrogate, no
// value above U+10FFFF.
bool IsValidUtf8(const std::string& text);
// The text with every ill-formed UTF-8 sequence replaced by U+FFFD (one for each maximal
// ill-formed part, as the Unicode standard recommends); well-formed text is unchanged.
std::string ValidUtf8(const std::string& text);
// System ANSI code page bytes (every byte, NUL included) to UTF-8; bytes that form no
// character of the code page become U+FFFD, so the answer is always well-formed UTF-8.
std::string Utf8FromAnsi(const std::string& bytes);
// UTF-8 to wide text (UTF-16 on Windows, UTF-32 elsewhere), ill-formed sequences as U+FFFD;
// and back, a lone surrogate as U+FFFD. NUL characters are kept. Neither needs a host service.
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);
// The number atoi reads (as the Windows C library does): leading blanks, an optional sign,
// the digits up to the first other character; no digits give 0, out-of-range values stop at
// the ends of the 32-bit range.
int32_t ReadLeadingDecimal(const std::string& text);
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

// Code-page conversions (the system's, no flags, no default-character override): bytes of
// codePage (platform::kCodePageAnsi, kCodePage936, kCodePageUtf8, ...) to wide text and
// back. A negative length means up to the first NUL; the answer ends at its first NUL. Null
// or empty input and every failure (text the code page cannot convert, no memory) give empty
// text; nothing throws.
std::wstring CodePageToWide(uint32_t codePage, const char* bytes, int length) noexcept;
std::string WideToCodePage(uint32_t codePage, const wchar_t* wide, int length) noexcept;
// The same for the system ANSI code page.
std::wstring AnsiToWide(const char* bytes, int length) noexcept;
std::string WideToAnsi(const wchar_t* wide, int length) noexcept;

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

}  // namespace hix
