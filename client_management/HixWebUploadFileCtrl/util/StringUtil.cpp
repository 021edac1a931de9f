#include "util/StringUtil.h"

#include <cstdlib>
#include <cstring>

#include "platform/Platform.h"

namespace hix {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// The well-formed UTF-8 sequence that starts at p (left bytes available): its length and
// value. For an ill-formed one, 0, and in `bad` the length of its maximal ill-formed part
// (the bytes that could still begin a well-formed sequence, at least one).
size_t ReadUtf8(const unsigned char* p, size_t left, uint32_t& codePoint, size_t& bad) {
    const unsigned char c = p[0];
    if (c < 0x80) {
        codePoint = c;
        return 1;
    }
    size_t need;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
        codePoint = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        codePoint = c & 0x0Fu;
        if (c == 0xE0) lo = 0xA0;       // no overlong form
        if (c == 0xED) hi = 0x9F;       // no surrogate
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        codePoint = c & 0x07u;
        if (c == 0xF0) lo = 0x90;       // no overlong form
        if (c == 0xF4) hi = 0x8F;       // nothing above U+10FFFF
    } else {
        bad = 1;
        return 0;
    }
    for (size_t k = 1; k <= need; ++k) {
        if (k >= left || p[k] < lo || p[k] > hi) {
            bad = k;
            return 0;
        }
        codePoint = (codePoint << 6) | (p[k] & 0x3Fu);
        lo = 0x80;
        hi = 0xBF;
    }
    return need + 1;
}

void AppendWide(uint32_t codePoint, std::wstring& out) {
    if (codePoint > 0xFFFF && sizeof(wchar_t) == 2) {
        const uint32_t v = codePoint - 0x10000;
        out.push_back(static_cast<wchar_t>(0xD800 + (v >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (v & 0x3FF)));
    } else {
        out.push_back(static_cast<wchar_t>(codePoint));
    }
}

// bytes[0, length) of the system code page to wide text, every byte (NUL included); false
// when the system refuses.
bool AnsiBytesToWide(const char* bytes, size_t length, std::wstring& out) {
    out.clear();
    if (length == 0) return true;
    if (length > 0x7FFFFFFF) return false;
    const int n = static_cast<int>(length);
    using platform::kCodePageAnsi;
    const int need = platform::MultiByteToWide(kCodePageAnsi, bytes, n, nullptr, 0);
    if (need <= 0) return false;
    out.resize(static_cast<size_t>(need));
    const int written = platform::MultiByteToWide(kCodePageAnsi, bytes, n, &out[0], need);
    if (written <= 0) return false;
    out.resize(static_cast<size_t>(written));
    return true;
}

// One character of the system code page made of `length` bytes (1 or 2), when the code
// page reads them as exactly one character other than its default character '?'.
bool AnsiCharacter(const char* bytes, int length, uint32_t& codePoint) {
    wchar_t units[4];
    const int n = platform::MultiByteToWide(platform::kCodePageAnsi, bytes, length, units, 4);
    if (n == 1) {
        codePoint = static_cast<uint32_t>(units[0]);
    } else if (n == 2 && sizeof(wchar_t) == 2 && units[0] >= 0xD800 && units[0] <= 0xDBFF && units[1] >= 0xDC00 &&
               units[1] <= 0xDFFF) {
        codePoint = 0x10000 + ((static_cast<uint32_t>(units[0]) - 0xD800) << 10) + (static_cast<uint32_t>(units[1]) - 0xDC00);
    } else {
        return false;
    }
    return codePoint != '?';
}

size_t Count(const std::string& text, char c) {
    size_t n = 0;
    for (char x : text) n += x == c;
    return n;
}

size_t Count(const std::wstring& text, wchar_t c) {
    size_t n = 0;
    for (wchar_t x : text) n += x == c;
    return n;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool EqualsNoCaseBytes(const std::string& a, const char* b, size_t length) {
    if (a.size() != length) return false;
    for (size_t i = 0; i < length; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

bool HasNonAscii(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

void AppendUtf8(uint32_t codePoint, std::string& out) {
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) codePoint = kReplacement;
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

int HexDigitValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsValidUtf8(const std::string& text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        uint32_t codePoint;
        size_t bad;
        const size_t length = ReadUtf8(p + i, n - i, codePoint, bad);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string ValidUtf8(const std::string& text) {
    if (IsValidUtf8(text)) return text;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    std::string out;
    out.reserve(n + n / 2);
    for (size_t i = 0; i < n;) {
        uint32_t codePoint;
        size_t bad = 1;
        const size_t length = ReadUtf8(p + i, n - i, codePoint, bad);
        if (length == 0) {
            AppendUtf8(kReplacement, out);
            i += bad;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

std::string Utf8FromAnsi(const std::string& bytes) {
    size_t first = 0;
    while (first < bytes.size() && static_cast<unsigned char>(bytes[first]) < 0x80) ++first;
    if (first == bytes.size()) return bytes;  // ASCII reads the same in every code page
    std::string out(bytes, 0, first);
    const std::string rest(bytes, first);
    // The whole text at once, when the code page read every byte: no default character
    // appeared that the text did not hold.
    std::wstring wide;
    if (AnsiBytesToWide(rest.data(), rest.size(), wide) && Count(wide, L'?') == Count(rest, '?')) {
        out += Utf8FromWide(wide);
        return out;
    }
    // Otherwise character by character: a byte pair that the code page reads as one
    // character, else a single byte that it reads, else U+FFFD for that one byte. An ASCII
    // byte after a byte that begins no character stays itself.
    const size_t n = rest.size();
    for (size_t i = 0; i < n;) {
        const char* at = rest.data() + i;
        uint32_t codePoint;
        if (static_cast<unsigned char>(*at) < 0x80) {
            out.push_back(*at);
            ++i;
        } else if (i + 1 < n && AnsiCharacter(at, 2, codePoint)) {
            AppendUtf8(codePoint, out);
            i += 2;
        } else if (AnsiCharacter(at, 1, codePoint)) {
            AppendUtf8(codePoint, out);
            ++i;
        } else {
            AppendUtf8(kReplacement, out);
            ++i;
        }
    }
    return out;
}

std::wstring WideFromUtf8(const std::string& text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    std::wstring out;
    out.reserve(n);
    for (size_t i = 0; i < n;) {
        uint32_t codePoint;
        size_t bad = 1;
        const size_t length = ReadUtf8(p + i, n - i, codePoint, bad);
        if (length == 0) {
            AppendWide(kReplacement, out);
            i += bad;
        } else {
            AppendWide(codePoint, out);
            i += length;
        }
    }
    return out;
}

std::string Utf8FromWide(const std::wstring& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        uint32_t unit = static_cast<uint32_t>(text[i]);
        if (sizeof(wchar_t) == 2) unit &= 0xFFFFu;
        if (sizeof(wchar_t) == 2 && unit >= 0xD800 && unit <= 0xDBFF && i + 1 < n) {
            const uint32_t low = static_cast<uint32_t>(text[i + 1]) & 0xFFFFu;
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), out);
                ++i;
                continue;
            }
        }
        AppendUtf8(unit, out);  // a lone surrogate becomes U+FFFD
    }
    return out;
}

int32_t ReadLeadingDecimal(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 2147483648LL) value = 2147483648LL;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) value = 2147483647LL;
    return static_cast<int32_t>(value);
}

void TrimWhitespace(std::string& text) {
    auto isSpace = [](char c) { return c == ' ' || c == '\r' || c == '\t' || c == '\n' || c == '\0'; };
    size_t begin = 0;
    while (begin < text.size() && isSpace(text[begin])) ++begin;
    size_t end = text.size();
    while (end > begin && isSpace(text[end - 1])) --end;
    text = text.substr(begin, end - begin);
}

void SplitString(const std::string& text, char separator, std::vector<std::string>& list) {
    if (text.empty()) return;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == separator) {
            list.emplace_back(text, start, i - start);
            start = i + 1;
        }
    }
    if (text.back() != separator) list.emplace_back(text, start, std::string::npos);
}

bool EqualsNoCase(const char* a, const char* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
        if (x == 0) return true;
    }
}

bool EqualsNoCase(const std::string& a, const std::string& b) { return EqualsNoCaseBytes(a, b.c_str(), b.size()); }

bool EqualsNoCase(const std::string& a, const char* b) { return b && EqualsNoCaseBytes(a, b, std::strlen(b)); }

namespace {

// The one conversion of both directions: a first try into a buffer on the stack for short
// input, and when that is too small (or the text long) the size the system asks for on the
// heap. A too small first try leaves the thread's last error as it found it, so that what
// is logged after a conversion does not depend on the text's length.
template <class From, class To, class Convert>
std::basic_string<To> ConvertCodePage(uint32_t codePage, const From* text, int length, Convert convert) noexcept {
    if (!text) return std::basic_string<To>();
    if (length < 0) length = static_cast<int>(std::char_traits<From>::length(text));
    if (length == 0) return std::basic_string<To>();
    try {
        if (length < 120) {
            To stackBuffer[256];
            const uint32_t lastError = platform::GetLastErrorCode();
            const int n = convert(codePage, text, length, stackBuffer, 255);
            if (n > 0) {
                std::basic_string<To> out(stackBuffer, static_cast<size_t>(n));
                return out.substr(0, out.find(To(0)));
            }
            platform::SetLastErrorCode(lastError);
        }
        const int need = convert(codePage, text, length, nullptr, 0);
        if (need <= 0) return std::basic_string<To>();
        std::basic_string<To> out(static_cast<size_t>(need), To(0));
        const int n = convert(codePage, text, length, &out[0], need);
        if (n <= 0) return std::basic_string<To>();
        out.resize(static_cast<size_t>(n));
        return out.substr(0, out.find(To(0)));
    } catch (...) {
        return std::basic_string<To>();
    }
}

}  // namespace

std::wstring CodePageToWide(uint32_t codePage, const char* bytes, int length) noexcept {
    return ConvertCodePage<char, wchar_t>(codePage, bytes, length, platform::MultiByteToWide);
}

std::string WideToCodePage(uint32_t codePage, const wchar_t* wide, int length) noexcept {
    return ConvertCodePage<wchar_t, char>(codePage, wide, length, platform::WideToMultiByte);
}

std::wstring AnsiToWide(const char* bytes, int length) noexcept {
    return CodePageToWide(platform::kCodePageAnsi, bytes, length);
}

std::string WideToAnsi(const wchar_t* wide, int length) noexcept {
    return WideToCodePage(platform::kCodePageAnsi, wide, length);
}

void TrimLeadingSeparators(std::wstring& path) {
    size_t i = 0;
    while (i < path.size() && IsSeparator(path[i])) ++i;
    path.erase(0, i);
}

void TrimTrailingSeparators(std::wstring& path) {
    while (!path.empty() && IsSeparator(path.back())) path.pop_back();
}

void NormalizePath(std::wstring& path, uint32_t options) {
    if (options & kPathStripQuotes) {
        if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"') path = path.substr(1, path.size() - 2);
        if (path.size() >= 2 && path.front() == L'\'' && path.back() == L'\'') path = path.substr(1, path.size() - 2);
    }
    if (options & kPathTrailingBackslash) {
        TrimTrailingSeparators(path);
        if (!path.empty()) path.push_back(L'\\');
    }
}

std::wstring JoinPath(const std::wstring& base, const std::wstring& relative) {
    std::wstring rel = relative;
    NormalizePath(rel, kPathStripQuotes);
    if (rel.size() >= 2) {
        const bool unc = rel[0] == L'\\' && rel[1] == L'\\';
        const bool drive = rel[1] == L':' && rel.size() >= 3 && IsSeparator(rel[2]);
        if (unc || drive) return rel;
    }
    std::wstring root = base;
    NormalizePath(root, kPathStripQuotes | kPathTrailingBackslash);
    TrimLeadingSeparators(rel);
    if (root.empty()) return rel;
    return root + rel;
}

int FindLastSeparator(const std::wstring& path) {
    for (size_t i = path.size(); i > 0; --i) {
        if (IsSeparator(path[i - 1])) return static_cast<int>(i - 1);
    }
    return -1;
}

std::wstring GetExtension(const std::wstring& path) {
    const int separator = FindLastSeparator(path);
    const size_t start = separator < 0 ? 0 : static_cast<size_t>(separator);
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos || dot < start) return std::wstring();
    return path.substr(dot);
}

bool ToLongPath(const std::wstring& path, std::wstring& out) {
    const bool drive = path.size() >= 3 && path[1] == L':' &&
                       ((path[0] >= L'a' && path[0] <= L'z') || (path[0] >= L'A' && path[0] <= L'Z'));
    if (drive) {
        out = L"\\\\?\\" + path;
        return true;
    }
    out = path;
    return false;
}

uint32_t GetFileAttributesLong(const std::wstring& path) {
    uint32_t attributes = platform::GetFileAttributes(path.c_str());
    if (attributes != platform::kInvalidFileAttributes) return attributes;
    std::wstring longPath;
    if (ToLongPath(path, longPath)) attributes = platform::GetFileAttributes(longPath.c_str());
    return attributes;
}

}  // namespace hix
