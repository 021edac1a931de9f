#include "http/StringUtil.h"

#include <cstdlib>
#include <cstring>

#include "platform/Platform.h"

namespace {

int LeadingOnes(unsigned char c) {
    int n = 0;
    while (n < 8 && (c & (0x80u >> n)) != 0) ++n;
    return n;
}

// True when every byte of 0x80 or above begins a sequence of at least three bytes whose
// continuation bytes are all present.
bool QualifiesAsUtf8(const std::string& text) {
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        const int ones = LeadingOnes(c);
        if (ones < 3) return false;
        for (int k = 1; k < ones; ++k) {
            if (i + k >= n) return false;
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += static_cast<size_t>(ones);
    }
    return true;
}

// One character to the system code page, at most two bytes.
void AppendAnsiChar(uint32_t codePoint, std::string& out) {
    wchar_t units[2];
    int count = 1;
    if (codePoint > 0x10FFFF) codePoint = 0xFFFD;
    if (codePoint > 0xFFFF && sizeof(wchar_t) == 2) {
        const uint32_t v = codePoint - 0x10000;
        units[0] = static_cast<wchar_t>(0xD800 + (v >> 10));
        units[1] = static_cast<wchar_t>(0xDC00 + (v & 0x3FF));
        count = 2;
    } else {
        units[0] = static_cast<wchar_t>(codePoint);
    }
    char bytes[2];
    const int written = hix::platform::WideToMultiByte(hix::platform::kCodePageAnsi, units, count, bytes, 2);
    if (written > 0) out.append(bytes, static_cast<size_t>(written));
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

int HexDigitValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string UrlDecode(const std::string& text) {
    std::string out;
    const size_t n = text.size();
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < n) {
            const int hi = HexDigitValue(static_cast<unsigned char>(text[i + 1]));
            const int lo = HexDigitValue(static_cast<unsigned char>(text[i + 2]));
            if (hi >= 0 && lo >= 0 && !(hi == 15 && lo == 15)) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
            out.push_back('%');
        } else if (c == '+') {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string UrlDecodeToAnsi(const std::string& text) {
    std::string decoded = UrlDecode(text);
    if (!QualifiesAsUtf8(decoded)) return decoded;
    std::string out;
    out.reserve(decoded.size() / 4 + decoded.size() + 2);
    const size_t n = decoded.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(decoded[i]);
        if (c == 0) break;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // The qualification test guarantees the continuation bytes are there.
        const int ones = LeadingOnes(c);
        uint32_t codePoint;
        if (ones == 3) {
            codePoint = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(decoded[i + 1]) & 0x3Fu) << 6) |
                        (static_cast<unsigned char>(decoded[i + 2]) & 0x3Fu);
        } else if (ones == 4) {
            codePoint = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(decoded[i + 1]) & 0x3Fu) << 12) |
                        ((static_cast<unsigned char>(decoded[i + 2]) & 0x3Fu) << 6) |
                        (static_cast<unsigned char>(decoded[i + 3]) & 0x3Fu);
        } else {
            codePoint = 0xFFFD;  // five or more leading one-bits: no character of Unicode
        }
        AppendAnsiChar(codePoint, out);
        i += static_cast<size_t>(ones);
    }
    return out;
}

std::string HtmlEntityDecode(const std::string& text) {
    struct Reference {
        const char* text;
        size_t length;
        const char* replacement;  // null: the system code page form of `sign`
        wchar_t sign;
    };
    static const Reference kReferences[] = {
        {"&gt;", 4, ">", 0},         {"&lt;", 4, "<", 0},         {"&amp;", 5, "&", 0},
        {"&yen;", 5, "\xA5", 0},     {"&reg;", 5, "\xAE", 0},     {"&quot;", 6, "\"", 0},
        {"&apos;", 6, "'", 0},       {"&nbsp;", 6, " ", 0},       {"&frasl;", 7, "/", 0},
        {"&times;", 7, nullptr, 0xD7}, {"&divide;", 8, nullptr, 0xF7},
    };
    std::string out;
    const size_t n = text.size();
    out.reserve(n);
    for (size_t i = 0; i < n;) {
        if (text[i] != '&') {
            const size_t next = text.find('&', i);
            const size_t end = next == std::string::npos ? n : next;
            out.append(text, i, end - i);
            i = end;
            continue;
        }
        const size_t left = n - i;
        bool matched = false;
        for (const Reference& r : kReferences) {
            if (r.length <= left && std::memcmp(text.data() + i, r.text, r.length) == 0) {
                if (r.replacement) {
                    out.append(r.replacement);
                } else {
                    out.append(WideToAnsi(&r.sign, 1));
                }
                i += r.length;
                matched = true;
                break;
            }
        }
        if (!matched && left >= 8 && text[i + 1] == '#' && text[i + 7] == ';') {
            char digits[6];
            std::memcpy(digits, text.data() + i + 2, 5);
            digits[5] = '\0';
            const wchar_t unit = static_cast<wchar_t>(static_cast<uint16_t>(std::atoi(digits)));
            if (unit != 0) out.append(WideToAnsi(&unit, 1));
            i += 8;
            matched = true;
        }
        if (!matched) {
            out.push_back('&');
            ++i;
        }
    }
    return out;
}

void CleanFileName(std::string& name) {
    if (name.empty()) return;
    name = HtmlEntityDecode(UrlDecodeToAnsi(name));
    if (!name.empty() && (name[0] == '\\' || name[0] == '/' || name[0] == '"')) name.erase(0, 1);
    if (!name.empty() && name.back() == '"') name.pop_back();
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

std::wstring AnsiToWide(const char* bytes, int length) {
    if (!bytes) return std::wstring();
    if (length < 0) length = static_cast<int>(std::strlen(bytes));
    if (length == 0) return std::wstring();
    using hix::platform::kCodePageAnsi;
    if (length < 120) {
        wchar_t stackBuffer[128];
        const int n = hix::platform::MultiByteToWide(kCodePageAnsi, bytes, length, stackBuffer, 127);
        if (n <= 0) return std::wstring();
        std::wstring out(stackBuffer, static_cast<size_t>(n));
        return out.substr(0, out.find(L'\0'));
    }
    const int need = hix::platform::MultiByteToWide(kCodePageAnsi, bytes, length, nullptr, 0);
    if (need <= 0) return std::wstring();
    std::wstring out(static_cast<size_t>(need), L'\0');
    const int n = hix::platform::MultiByteToWide(kCodePageAnsi, bytes, length, &out[0], need);
    if (n <= 0) return std::wstring();
    out.resize(static_cast<size_t>(n));
    return out.substr(0, out.find(L'\0'));
}

std::string WideToAnsi(const wchar_t* wide, int length) {
    if (!wide || length == 0 || wide[0] == 0) return std::string();
    if (length < 0) length = static_cast<int>(std::wcslen(wide));
    using hix::platform::kCodePageAnsi;
    if (length < 120) {
        char stackBuffer[256];
        const int n = hix::platform::WideToMultiByte(kCodePageAnsi, wide, length, stackBuffer, 255);
        if (n <= 0) return std::string();
        std::string out(stackBuffer, static_cast<size_t>(n));
        return out.substr(0, out.find('\0'));
    }
    const int need = hix::platform::WideToMultiByte(kCodePageAnsi, wide, length, nullptr, 0);
    if (need <= 0) return std::string();
    std::string out(static_cast<size_t>(need), '\0');
    const int n = hix::platform::WideToMultiByte(kCodePageAnsi, wide, length, &out[0], need);
    if (n <= 0) return std::string();
    out.resize(static_cast<size_t>(n));
    return out.substr(0, out.find('\0'));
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
    uint32_t attributes = hix::platform::GetFileAttributes(path.c_str());
    if (attributes != hix::platform::kInvalidFileAttributes) return attributes;
    std::wstring longPath;
    if (ToLongPath(path, longPath)) attributes = hix::platform::GetFileAttributes(longPath.c_str());
    return attributes;
}
