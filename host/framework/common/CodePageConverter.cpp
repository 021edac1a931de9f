#include "framework/common/CodePageConverter.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <cstdlib>
#include <iconv.h>
#endif

namespace hixfw {

#if defined(_WIN32)

bool CodePageConverter::FromWide(uint32_t codePage, const wchar_t* src, size_t length, std::string& out) {
    out.clear();
    if (length == 0) return IsValidCodePage(codePage) || codePage == CP_ACP || codePage == CP_UTF8;
    int n = WideCharToMultiByte(codePage, 0, src, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return false;
    out.resize(static_cast<size_t>(n));
    WideCharToMultiByte(codePage, 0, src, static_cast<int>(length), &out[0], n, nullptr, nullptr);
    return true;
}

bool CodePageConverter::ToWide(uint32_t codePage, const char* src, size_t length, std::wstring& out) {
    out.clear();
    if (length == 0) return IsValidCodePage(codePage) || codePage == CP_ACP || codePage == CP_UTF8;
    int n = MultiByteToWideChar(codePage, 0, src, static_cast<int>(length), nullptr, 0);
    if (n <= 0) return false;
    out.resize(static_cast<size_t>(n));
    MultiByteToWideChar(codePage, 0, src, static_cast<int>(length), &out[0], n);
    return true;
}

#else

namespace {

std::string CharsetOf(uint32_t codePage) {
    if (codePage == 0) {
        const char* setting = std::getenv("HIX_ANSI_CODEPAGE");
        codePage = setting && *setting ? static_cast<uint32_t>(std::strtoul(setting, nullptr, 10)) : 936;
    }
    if (codePage == 65001) return "UTF-8";
    if (codePage == 20127) return "ASCII";
    if (codePage == 28591) return "ISO-8859-1";
    return "CP" + std::to_string(codePage);
}

// Converts with iconv; on a unit that does not convert, appends `replacement` and skips
// `skip` input bytes.
template <class Out>
bool Convert(const char* to, const char* from, const char* src, size_t bytes, size_t skip,
             const Out& replacement, std::basic_string<typename Out::value_type>& out) {
    using Unit = typename Out::value_type;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // Closed however the conversion ends, also when appending to `out` throws.
    struct Closer {
        iconv_t cd;
        ~Closer() { iconv_close(cd); }
    } closer{cd};
    char* in = const_cast<char*>(src);
    size_t inLeft = bytes;
    Unit chunk[256];
    while (inLeft > 0) {
        char* dst = reinterpret_cast<char*>(chunk);
        size_t dstLeft = sizeof(chunk);
        size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        out.append(chunk, static_cast<size_t>(reinterpret_cast<Unit*>(dst) - chunk));
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            out.append(replacement);
            if (errno == EINVAL || inLeft <= skip) break;  // incomplete sequence at the end
            in += skip;
            inLeft -= skip;
        }
    }
    return true;
}

}  // namespace

bool CodePageConverter::FromWide(uint32_t codePage, const wchar_t* src, size_t length, std::string& out) {
    out.clear();
    return Convert(CharsetOf(codePage).c_str(), "WCHAR_T", reinterpret_cast<const char*>(src),
                   length * sizeof(wchar_t), sizeof(wchar_t), std::string("?"), out);
}

bool CodePageConverter::ToWide(uint32_t codePage, const char* src, size_t length, std::wstring& out) {
    out.clear();
    return Convert("WCHAR_T", CharsetOf(codePage).c_str(), src, length, 1, std::wstring(1, L'\xFFFD'), out);
}

#endif

std::wstring CodePageConverter::Utf8ToWide(const std::string& text) {
    std::wstring out;
    ToWide(65001, text.data(), text.size(), out);
    return out;
}

std::string CodePageConverter::WideToUtf8(const std::wstring& text) {
    std::string out;
    FromWide(65001, text.data(), text.size(), out);
    return out;
}

}  // namespace hixfw
