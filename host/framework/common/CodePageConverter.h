// Text conversion between wide text and a code page, as the host does it: the Windows
// code-page functions on Windows, iconv on Linux (where wide text is UTF-32 and code page 0,
// the system ANSI code page, is the setting HIX_ANSI_CODEPAGE, default 936). Bytes that do
// not convert become U+FFFD (to wide) or '?' (to a code page), as Windows does by default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hixfw {

class CodePageConverter {
public:
    // False when the code page is not known.
    static bool FromWide(uint32_t codePage, const wchar_t* src, size_t length, std::string& out);
    static bool ToWide(uint32_t codePage, const char* src, size_t length, std::wstring& out);

    static std::wstring Utf8ToWide(const std::string& text);
    static std::string WideToUtf8(const std::wstring& text);
};

}  // namespace hixfw
