// Linux stand-in for the Windows calls of platform/Platform.h. Each function keeps the
// conventions of the Windows call it replaces (named in the header), so that the module
// code above it reads the same on both builds. Choices where Linux has no direct
// counterpart are written down beside the function.
#include "platform/Platform.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace hix {
namespace platform {

namespace {

// Windows error codes the stand-ins set where the real calls would.
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorFileExists = 80;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorInsufficientBuffer = 122;

constexpr uint32_t kFileAttributeArchive = 0x20u;
constexpr uint32_t kFileAttributeNormal = 0x80u;

constexpr wchar_t kReplacementChar = 0xFFFD;

thread_local uint32_t t_lastError = 0;

// ---- UTF-8 <-> UTF-32 -----------------------------------------------------------------

// Decodes UTF-8 the way MultiByteToWideChar(CP_UTF8, 0, ...) does: every ill-formed
// sequence (stray continuation byte, truncated sequence, overlong form, surrogate code
// point, value above U+10FFFF) becomes one U+FFFD per maximal ill-formed subpart, and
// decoding resumes at the first byte that could not belong to it.
bool DecodeUtf8(const unsigned char* s, size_t n, std::wstring& out) {
    bool wellFormed = true;
    size_t i = 0;
    while (i < n) {
        unsigned char b0 = s[i];
        if (b0 < 0x80) {
            out.push_back(static_cast<wchar_t>(b0));
            ++i;
            continue;
        }
        size_t need;
        uint32_t cp;
        unsigned char lo = 0x80, hi = 0xBF;  // valid range of the second byte
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            need = 1;
            cp = b0 & 0x1Fu;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            need = 2;
            cp = b0 & 0x0Fu;
            if (b0 == 0xE0) lo = 0xA0;
            if (b0 == 0xED) hi = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            need = 3;
            cp = b0 & 0x07u;
            if (b0 == 0xF0) lo = 0x90;
            if (b0 == 0xF4) hi = 0x8F;
        } else {
            out.push_back(kReplacementChar);
            wellFormed = false;
            ++i;
            continue;
        }
        size_t j = 1;
        for (; j <= need; ++j) {
            if (i + j >= n) break;
            unsigned char b = s[i + j];
            unsigned char l = (j == 1) ? lo : 0x80, h = (j == 1) ? hi : 0xBF;
            if (b < l || b > h) break;
            cp = (cp << 6) | (b & 0x3Fu);
        }
        if (j <= need) {
            out.push_back(kReplacementChar);
            wellFormed = false;
            i += j;
            continue;
        }
        out.push_back(static_cast<wchar_t>(cp));
        i += need + 1;
    }
    return wellFormed;
}

// Encodes UTF-32 as UTF-8 the way WideCharToMultiByte(CP_UTF8, 0, ...) does: a value that
// is no Unicode scalar value (a surrogate, or above U+10FFFF) becomes U+FFFD.
void EncodeUtf8(const wchar_t* s, size_t n, std::string& out) {
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = static_cast<uint32_t>(s[i]);
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacementChar;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}

bool IsWellFormedUtf8(const std::string& s) {
    std::wstring probe;
    return DecodeUtf8(reinterpret_cast<const unsigned char*>(s.data()), s.size(), probe);
}

// ---- other code pages through iconv -----------------------------------------------------

uint32_t ResolveCodePage(uint32_t codePage) { return codePage == kCodePageAnsi ? AnsiCodePage() : codePage; }

// The iconv name of a Windows code page: 936 is GBK with the euro sign at 0x80, which is
// glibc's "CP936"; the others are tried under glibc's "CP<n>" names (1252, 932, 950, ...).
std::string IconvName(uint32_t codePage) { return "CP" + std::to_string(codePage); }

constexpr wchar_t kCp936Byte0xFF = 0xF8F5;

// Lead bytes of the double-byte code pages (936 GBK, 932 Shift-JIS, 949 UHC, 950 Big5).
bool IsLeadByte(uint32_t codePage, unsigned char b) {
    switch (codePage) {
        case 932:
            return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        case 936:
        case 949:
        case 950:
            return b >= 0x81 && b <= 0xFE;
        default:
            return false;
    }
}

class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Bytes of a code page to UTF-32, with the outcome of MultiByteToWideChar for bytes the
// code page does not map: the default character '?'. In a double-byte code page a lead
// byte takes the byte after it along (the pair gives one '?', whatever the second byte
// is); a lead byte at the end gives '?'. Code page 936 maps 0xFF to U+F8F5, as Windows'
// table does.
bool DecodeCodePage(uint32_t codePage, const char* src, size_t n, std::wstring& out) {
    Iconv cv("WCHAR_T", IconvName(codePage).c_str());
    if (!cv.ok()) return false;
    char* in = const_cast<char*>(src);
    size_t inLeft = n;
    std::vector<wchar_t> chunk(256);
    while (inLeft > 0) {
        char* o = reinterpret_cast<char*>(chunk.data());
        size_t oLeft = chunk.size() * sizeof(wchar_t);
        size_t r = iconv(cv.get(), &in, &inLeft, &o, &oLeft);
        int err = errno;
        out.append(chunk.data(), (chunk.size() * sizeof(wchar_t) - oLeft) / sizeof(wchar_t));
        if (r == static_cast<size_t>(-1)) {
            if (err == E2BIG) continue;
            unsigned char b = static_cast<unsigned char>(*in);
            size_t skip = 1;
            if (codePage == kCodePage936 && b == 0xFF) {
                out.push_back(kCp936Byte0xFF);
            } else {
                out.push_back(L'?');
                if (IsLeadByte(codePage, b) && inLeft >= 2) skip = 2;
            }
            in += skip;
            inLeft -= skip;
            iconv(cv.get(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    return true;
}

// UTF-32 to a code page. A character the code page cannot express becomes '?', the code
// page's default character (no best-fit mapping); U+F8F5 is 0xFF in code page 936.
bool EncodeCodePage(uint32_t codePage, const wchar_t* src, size_t n, std::string& out) {
    Iconv cv(IconvName(codePage).c_str(), "WCHAR_T");
    if (!cv.ok()) return false;
    char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(src));
    size_t inLeft = n * sizeof(wchar_t);
    std::vector<char> chunk(512);
    while (inLeft > 0) {
        char* o = chunk.data();
        size_t oLeft = chunk.size();
        size_t r = iconv(cv.get(), &in, &inLeft, &o, &oLeft);
        int err = errno;
        out.append(chunk.data(), chunk.size() - oLeft);
        if (r == static_cast<size_t>(-1)) {
            if (err == E2BIG) continue;
            wchar_t c = *reinterpret_cast<const wchar_t*>(in);
            out.push_back(codePage == kCodePage936 && c == kCp936Byte0xFF ? '\xFF' : '?');
            in += sizeof(wchar_t);
            inLeft = inLeft >= sizeof(wchar_t) ? inLeft - sizeof(wchar_t) : 0;
            iconv(cv.get(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    return true;
}

bool ToWide(uint32_t codePage, const char* src, size_t n, std::wstring& out) {
    codePage = ResolveCodePage(codePage);
    if (codePage == kCodePageUtf8) {
        DecodeUtf8(reinterpret_cast<const unsigned char*>(src), n, out);
        return true;
    }
    return DecodeCodePage(codePage, src, n, out);
}

bool FromWide(uint32_t codePage, const wchar_t* src, size_t n, std::string& out) {
    codePage = ResolveCodePage(codePage);
    if (codePage == kCodePageUtf8) {
        EncodeUtf8(src, n, out);
        return true;
    }
    return EncodeCodePage(codePage, src, n, out);
}

// ---- paths ------------------------------------------------------------------------------

// A wide path as the system wants it: UTF-8, backslashes read as slashes, and the Windows
// long-path prefix "\\?\" dropped (it has no meaning here).
std::string ToSystemPath(const wchar_t* path) {
    size_t n = std::wcslen(path);
    if (n >= 4 && path[0] == L'\\' && path[1] == L'\\' && path[2] == L'?' && path[3] == L'\\') {
        path += 4;
        n -= 4;
    }
    std::string out;
    EncodeUtf8(path, n, out);
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

uint32_t ErrnoToWindowsError(int err) {
    switch (err) {
        case ENOENT:
            return kErrorFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
            return kErrorPathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
            return kErrorAccessDenied;
        case EEXIST:
            return kErrorFileExists;
        default:
            return kErrorInvalidParameter;
    }
}

// ---- private-profile files --------------------------------------------------------------

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f'; }

std::wstring Trim(const std::wstring& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

bool EqualsNoCaseAscii(const std::wstring& a, const wchar_t* b) {
    size_t n = std::wcslen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= L'a' && x <= L'z') x = static_cast<wchar_t>(x - L'a' + L'A');
        if (y >= L'a' && y <= L'z') y = static_cast<wchar_t>(y - L'a' + L'A');
        if (x != y) return false;
    }
    return true;
}

// Finds the value of key in section, with the rules of the Windows profile reader:
//  - the file's bytes are UTF-8 when they begin with a UTF-8 BOM (skipped) or are well-formed
//    UTF-8, otherwise text in the ANSI code page;
//  - a line "[name]" opens a section (the name is what lies between the brackets, or the
//    rest of the line without a closing bracket); "name=value" is a key; a line whose first
//    non-blank character is ';' is a comment; a line without '=' names a key without value;
//  - section and key names are compared without regard to ASCII case, with blanks around
//    names and values removed; the first matching section and the first matching key in it
//    win (later duplicates are ignored);
//  - a value enclosed in a matching pair of double or single quotes loses them.
// Returns false when the file, the section or the key (with a value) is missing.
bool FindProfileValue(const wchar_t* section, const wchar_t* key, const wchar_t* path, std::wstring& value) {
    if (!section || !key || !path) return false;
    FILE* f = std::fopen(ToSystemPath(path).c_str(), "rb");
    if (!f) {
        SetLastErrorCode(ErrnoToWindowsError(errno));
        return false;
    }
    std::string bytes;
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, got);
    std::fclose(f);

    std::wstring text;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        bytes.erase(0, 3);
        ToWide(kCodePageUtf8, bytes.data(), bytes.size(), text);
    } else if (IsWellFormedUtf8(bytes)) {
        ToWide(kCodePageUtf8, bytes.data(), bytes.size(), text);
    } else if (!ToWide(kCodePageAnsi, bytes.data(), bytes.size(), text)) {
        return false;
    }

    bool inSection = false;
    bool sectionSeen = false;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t eol = text.find_first_of(L"\r\n", pos);
        if (eol == std::wstring::npos) eol = text.size();
        std::wstring line = Trim(text.substr(pos, eol - pos));
        pos = eol + 1;
        if (line.empty() || line[0] == L';') continue;
        if (line[0] == L'[') {
            size_t close = line.find(L']');
            std::wstring name = Trim(line.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
            if (inSection) return false;  // the first matching section ended without the key
            inSection = !sectionSeen && EqualsNoCaseAscii(name, section);
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection) continue;
        size_t eq = line.find(L'=');
        std::wstring name = Trim(line.substr(0, eq));
        if (!EqualsNoCaseAscii(name, key)) continue;
        if (eq == std::wstring::npos) return false;
        value = Trim(line.substr(eq + 1));
        if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return true;
    }
    return false;
}

// ---- the Windows wide printf dialect ----------------------------------------------------

// Longest piece one conversion may produce; a width or precision beyond it fails the call.
constexpr size_t kMaxPiece = size_t{1} << 24;

template <typename T>
bool AppendPiece(std::wstring& out, const std::wstring& spec, T value) {
    std::vector<wchar_t> buf(64);
    for (;;) {
        int n = std::swprintf(buf.data(), buf.size(), spec.c_str(), value);
        if (n >= 0) {
            out.append(buf.data(), static_cast<size_t>(n));
            return true;
        }
        if (buf.size() >= kMaxPiece) return false;
        buf.resize(buf.size() * 4);
    }
}

enum class Size { None, Char, Short, Long, LongLong, Int32, Pointer, SizeT, IntMax, PtrDiff, LongDouble, Wide };

// Formats format/args in the Windows (msvcrt) wide dialect into out. Each conversion is read
// and its argument fetched here with the Windows meaning of the directive, then the single
// conversion is handed to swprintf in glibc's spelling:
//  - %s and %ls/%ws take wide text, %hs and %S narrow text (bytes widened one to one, as in
//    the "C" locale of msvcrt), a null pointer prints "(null)";
//  - %c and %lc/%wc take a wide character, %hc and %C a narrow one;
//  - %I64 is a 64-bit, %I32 a 32-bit and %I alone a pointer-sized integer size; h, hh, l,
//    ll, j, z, t and L keep their C meaning;
//  - %p prints the pointer as upper-case hexadecimal digits, two per byte, without "0x";
//  - a '%' followed by a character that is no conversion prints that character;
//  - %n is refused (the call fails).
// Flags (- + space # 0), width, precision and '*' are kept. Returns false when the format or
// an argument cannot be formatted.
bool FormatDialect(std::wstring& out, const wchar_t* format, va_list args) {
    if (!format) return false;
    va_list ap;
    va_copy(ap, args);
    bool ok = true;
    const wchar_t* p = format;
    while (ok && *p) {
        if (*p != L'%') {
            const wchar_t* q = p;
            while (*q && *q != L'%') ++q;
            out.append(p, static_cast<size_t>(q - p));
            p = q;
            continue;
        }
        ++p;
        if (*p == L'%') {
            out.push_back(L'%');
            ++p;
            continue;
        }
        std::wstring flags;
        while (*p && std::wcschr(L"-+ #0", *p)) flags.push_back(*p++);
        long long width = -1, precision = -1;
        if (*p == L'*') {
            width = va_arg(ap, int);
            if (width < 0) {
                flags.push_back(L'-');
                width = -width;
            }
            ++p;
        } else if (*p >= L'0' && *p <= L'9') {
            width = 0;
            while (*p >= L'0' && *p <= L'9') {
                if (width < INT_MAX) width = width * 10 + (*p - L'0');
                ++p;
            }
        }
        if (*p == L'.') {
            ++p;
            if (*p == L'*') {
                int v = va_arg(ap, int);
                precision = v < 0 ? -1 : v;
                ++p;
            } else {
                precision = 0;
                while (*p >= L'0' && *p <= L'9') {
                    if (precision < INT_MAX) precision = precision * 10 + (*p - L'0');
                    ++p;
                }
            }
        }
        if (width > static_cast<long long>(kMaxPiece) || precision > static_cast<long long>(kMaxPiece)) {
            ok = false;
            break;
        }
        Size size = Size::None;
        if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') {
            size = Size::LongLong;
            p += 3;
        } else if (p[0] == L'I' && p[1] == L'3' && p[2] == L'2') {
            size = Size::Int32;
            p += 3;
        } else if (*p == L'I') {
            size = Size::Pointer;
            ++p;
        } else if (p[0] == L'h' && p[1] == L'h') {
            size = Size::Char;
            p += 2;
        } else if (*p == L'h') {
            size = Size::Short;
            ++p;
        } else if (p[0] == L'l' && p[1] == L'l') {
            size = Size::LongLong;
            p += 2;
        } else if (*p == L'l') {
            size = Size::Long;
            ++p;
        } else if (*p == L'w') {
            size = Size::Wide;
            ++p;
        } else if (*p == L'L') {
            size = Size::LongDouble;
            ++p;
        } else if (*p == L'j') {
            size = Size::IntMax;
            ++p;
        } else if (*p == L'z') {
            size = Size::SizeT;
            ++p;
        } else if (*p == L't') {
            size = Size::PtrDiff;
            ++p;
        }
        wchar_t conv = *p;
        if (!conv) break;  // a lone '%' at the end prints nothing
        ++p;

        std::wstring spec = L"%" + flags;
        if (width >= 0) spec += std::to_wstring(width);
        if (precision >= 0) spec += L"." + std::to_wstring(precision);

        switch (conv) {
            case L'd':
            case L'i': {
                long long v;
                switch (size) {
                    case Size::Char: v = static_cast<signed char>(va_arg(ap, int)); break;
                    case Size::Short: v = static_cast<short>(va_arg(ap, int)); break;
                    case Size::Long: v = va_arg(ap, long); break;
                    case Size::LongLong: v = va_arg(ap, long long); break;
                    case Size::Pointer:
                    case Size::PtrDiff: v = va_arg(ap, ptrdiff_t); break;
                    case Size::SizeT: v = static_cast<long long>(va_arg(ap, size_t)); break;
                    case Size::IntMax: v = va_arg(ap, intmax_t); break;
                    default: v = va_arg(ap, int); break;
                }
                ok = AppendPiece(out, spec + L"lld", v);
                break;
            }
            case L'u':
            case L'o':
            case L'x':
            case L'X': {
                unsigned long long v;
                switch (size) {
                    case Size::Char: v = static_cast<unsigned char>(va_arg(ap, unsigned)); break;
                    case Size::Short: v = static_cast<unsigned short>(va_arg(ap, unsigned)); break;
                    case Size::Long: v = va_arg(ap, unsigned long); break;
                    case Size::LongLong: v = va_arg(ap, unsigned long long); break;
                    case Size::Pointer:
                    case Size::SizeT: v = va_arg(ap, size_t); break;
                    case Size::PtrDiff: v = static_cast<unsigned long long>(va_arg(ap, ptrdiff_t)); break;
                    case Size::IntMax: v = va_arg(ap, uintmax_t); break;
                    default: v = va_arg(ap, unsigned); break;
                }
                ok = AppendPiece(out, spec + L"ll" + conv, v);
                break;
            }
            case L'e':
            case L'E':
            case L'f':
            case L'F':
            case L'g':
            case L'G':
            case L'a':
            case L'A':
                if (size == Size::LongDouble) {
                    ok = AppendPiece(out, spec + L"L" + conv, va_arg(ap, long double));
                } else {
                    ok = AppendPiece(out, spec + conv, va_arg(ap, double));
                }
                break;
            case L'c':
            case L'C': {
                bool narrow = size == Size::Short || (conv == L'C' && size != Size::Long && size != Size::Wide);
                wint_t c = narrow ? static_cast<wint_t>(static_cast<unsigned char>(va_arg(ap, int)))
                                  : static_cast<wint_t>(va_arg(ap, wint_t));
                ok = AppendPiece(out, spec + L"lc", c);
                break;
            }
            case L's':
            case L'S': {
                bool narrow = size == Size::Short || (conv == L'S' && size != Size::Long && size != Size::Wide);
                std::wstring text;
                if (narrow) {
                    const char* s = va_arg(ap, const char*);
                    if (!s) s = "(null)";
                    for (; *s; ++s) text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*s)));
                } else {
                    const wchar_t* s = va_arg(ap, const wchar_t*);
                    text = s ? s : L"(null)";
                }
                ok = AppendPiece(out, spec + L"ls", text.c_str());
                break;
            }
            case L'p': {
                void* v = va_arg(ap, void*);
                std::wstring pspec = L"%" + flags;
                if (width >= 0) pspec += std::to_wstring(width);
                pspec += L"." + std::to_wstring(sizeof(void*) * 2) + L"llX";
                ok = AppendPiece(out, pspec, static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(v)));
                break;
            }
            case L'n':
                ok = false;
                break;
            default:
                out.push_back(conv);
                break;
        }
    }
    va_end(ap);
    return ok;
}

}  // namespace

// ---- libraries --------------------------------------------------------------------------

LibraryHandle FindLoadedLibrary(const wchar_t* name) {
    if (!name || !*name) return nullptr;
    std::string utf8;
    EncodeUtf8(name, std::wcslen(name), utf8);
    // RTLD_NOLOAD finds an object already in the process (by file name or soname) and
    // takes a reference, which is dropped at once: like GetModuleHandleW, a lookup holds none.
    void* handle = dlopen(utf8.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) {
        SetLastErrorCode(126);  // ERROR_MOD_NOT_FOUND
        return nullptr;
    }
    dlclose(handle);
    return handle;
}

LibraryHandle LoadLibraryFile(const wchar_t* path) {
    if (!path || !*path) {
        SetLastErrorCode(kErrorInvalidParameter);
        return nullptr;
    }
    void* handle = dlopen(ToSystemPath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) SetLastErrorCode(126);  // ERROR_MOD_NOT_FOUND
    return handle;
}

void FreeLibraryHandle(LibraryHandle library) {
    if (library) dlclose(library);
}

bool HoldFile(const wchar_t* path, HeldFile& held) {
    held.handle = -1;
    held.path[0] = L'\0';
    if (!path || !*path) {
        SetLastErrorCode(kErrorInvalidParameter);
        return false;
    }
    const int fd = open(ToSystemPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetLastErrorCode(2);  // ERROR_FILE_NOT_FOUND
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        SetLastErrorCode(2);
        return false;
    }
    std::swprintf(held.path, kMaxPath, L"/proc/self/fd/%d", fd);
    held.handle = fd;
    return true;
}

void ReleaseHeldFile(HeldFile& held) {
    if (held.handle >= 0) close(static_cast<int>(held.handle));
    held.handle = -1;
    held.path[0] = L'\0';
}

void* FindExport(LibraryHandle library, const char* name) {
    if (!library || !name) return nullptr;
    void* symbol = dlsym(library, name);
    if (!symbol) SetLastErrorCode(127);  // ERROR_PROC_NOT_FOUND
    return symbol;
}

// ---- code pages -------------------------------------------------------------------------

uint32_t AnsiCodePage() {
    static const uint32_t codePage = [] {
        const char* v = std::getenv("HIX_ANSI_CODEPAGE");
        if (v && *v) {
            char* end = nullptr;
            unsigned long n = std::strtoul(v, &end, 10);
            if (end && *end == '\0' && n > 0 && n < 65536) return static_cast<uint32_t>(n);
        }
        return kCodePage936;
    }();
    return codePage;
}

int MultiByteToWide(uint32_t codePage, const char* src, int srcLength, wchar_t* dst, int dstCapacity) {
    if (!src || srcLength == 0 || srcLength < -1 || dstCapacity < 0 || (dstCapacity > 0 && !dst)) {
        SetLastErrorCode(kErrorInvalidParameter);
        return 0;
    }
    size_t n = srcLength == -1 ? std::strlen(src) + 1 : static_cast<size_t>(srcLength);
    std::wstring wide;
    if (!ToWide(codePage, src, n, wide)) {
        SetLastErrorCode(kErrorInvalidParameter);
        return 0;
    }
    if (wide.size() > static_cast<size_t>(INT_MAX)) {
        SetLastErrorCode(kErrorInsufficientBuffer);
        return 0;
    }
    int need = static_cast<int>(wide.size());
    if (dstCapacity == 0) return need;
    if (need > dstCapacity) {
        SetLastErrorCode(kErrorInsufficientBuffer);
        return 0;
    }
    std::wmemcpy(dst, wide.data(), wide.size());
    return need;
}

int WideToMultiByte(uint32_t codePage, const wchar_t* src, int srcLength, char* dst, int dstCapacity) {
    if (!src || srcLength == 0 || srcLength < -1 || dstCapacity < 0 || (dstCapacity > 0 && !dst)) {
        SetLastErrorCode(kErrorInvalidParameter);
        return 0;
    }
    size_t n = srcLength == -1 ? std::wcslen(src) + 1 : static_cast<size_t>(srcLength);
    std::string bytes;
    if (!FromWide(codePage, src, n, bytes)) {
        SetLastErrorCode(kErrorInvalidParameter);
        return 0;
    }
    if (bytes.size() > static_cast<size_t>(INT_MAX)) {
        SetLastErrorCode(kErrorInsufficientBuffer);
        return 0;
    }
    int need = static_cast<int>(bytes.size());
    if (dstCapacity == 0) return need;
    if (need > dstCapacity) {
        SetLastErrorCode(kErrorInsufficientBuffer);
        return 0;
    }
    std::memcpy(dst, bytes.data(), bytes.size());
    return need;
}

// ---- private-profile files --------------------------------------------------------------

// GetPrivateProfileIntW: an empty value reads as the default, as on Windows; otherwise an
// optional '-' and the leading decimal digits (wrapping on overflow), 0 without a digit.
// GetPrivateProfileIntW reads the value as RtlUnicodeStringToInteger does with base 0:
// leading units up to the blank (<= U+0020) skipped, one sign, a prefix "0b", "0o" or "0x"
// (lower case) for base 2, 8 or 16, else base 10, then the digits of that base up to the
// first other unit, in 32-bit arithmetic that wraps; a minus sign negates modulo 2^32 (so
// "-1" is 0xFFFFFFFF). No digits give 0; an empty value or none gives the default.
uint32_t GetPrivateProfileInt(const wchar_t* section, const wchar_t* key, int32_t defaultValue,
                              const wchar_t* path) {
    std::wstring value;
    if (!FindProfileValue(section, key, path, value) || value.empty()) return static_cast<uint32_t>(defaultValue);
    size_t i = 0;
    while (i < value.size() && static_cast<uint32_t>(value[i]) <= 0x20u) ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == L'-' || value[i] == L'+')) {
        negative = value[i] == L'-';
        ++i;
    }
    uint32_t base = 10;
    if (i + 1 < value.size() && value[i] == L'0') {
        const wchar_t prefix = value[i + 1];
        if (prefix == L'b') base = 2;
        if (prefix == L'o') base = 8;
        if (prefix == L'x') base = 16;
        if (base != 10) i += 2;
    }
    uint32_t n = 0;
    for (; i < value.size(); ++i) {
        const wchar_t c = value[i];
        uint32_t digit;
        if (c >= L'0' && c <= L'9') {
            digit = static_cast<uint32_t>(c - L'0');
        } else if (c >= L'a' && c <= L'f') {
            digit = static_cast<uint32_t>(c - L'a') + 10u;
        } else if (c >= L'A' && c <= L'F') {
            digit = static_cast<uint32_t>(c - L'A') + 10u;
        } else {
            break;
        }
        if (digit >= base) break;
        n = n * base + digit;
    }
    return negative ? 0u - n : n;
}

// GetPrivateProfileStringW: the value, or the default (blanks around it removed; empty when
// null); cut to capacity - 1 units when it does not fit. Listing sections or keys (a null
// section or key) is not offered: it gives the default.
uint32_t GetPrivateProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                                 wchar_t* out, uint32_t capacity, const wchar_t* path) {
    if (!out || capacity == 0) return 0;
    std::wstring value;
    if (!FindProfileValue(section, key, path, value)) value = Trim(defaultValue ? defaultValue : L"");
    size_t n = value.size() < capacity - 1 ? value.size() : capacity - 1;
    std::wmemcpy(out, value.data(), n);
    out[n] = L'\0';
    return static_cast<uint32_t>(n);
}

// ---- folders and paths ------------------------------------------------------------------

// SHGetSpecialFolderPathW(CSIDL_COMMON_APPDATA): the folder named by HIX_COMMON_APPDATA
// (default /var/tmp/ProgramData), created with its parents when create is true.
bool GetCommonAppDataFolder(wchar_t* out, bool create) {
    if (!out) return false;
    out[0] = L'\0';
    const char* v = std::getenv("HIX_COMMON_APPDATA");
    std::string folder = (v && *v) ? v : "/var/tmp/ProgramData";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) {
        if (!create) {
            SetLastErrorCode(kErrorFileNotFound);
            return false;
        }
        for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
            std::string part = folder.substr(0, slash);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
                SetLastErrorCode(ErrnoToWindowsError(errno));
                return false;
            }
            if (slash == std::string::npos) break;
        }
    } else if (!S_ISDIR(st.st_mode)) {
        SetLastErrorCode(kErrorPathNotFound);
        return false;
    }
    std::wstring wide;
    DecodeUtf8(reinterpret_cast<const unsigned char*>(folder.data()), folder.size(), wide);
    if (wide.size() >= kMaxPath) return false;
    std::wmemcpy(out, wide.c_str(), wide.size() + 1);
    return true;
}

// PathCombineW, on backslash-separated text (like shlwapi, a slash is an ordinary character):
//  1. No file part (null or empty): the directory alone.
//  2. A file part that is not relative (it begins with a backslash or has a drive colon at
//     its second unit): the file part alone, except that a file part with one leading
//     backslash (not "\\" UNC) and a non-empty directory is joined to the root of the
//     directory ("C:\" of "C:\a\b", "\\server\share\" of a UNC directory, "\" otherwise).
//  3. Otherwise directory, one backslash (added unless it ends in one), file part.
//  4. The result is canonicalised as PathCanonicalizeW does: the root ("\", "\\", "X:" or
//     "X:\") is kept; "." segments are dropped; ".." removes the segment before it but never
//     the root; an empty result becomes "\"; a naked "X:" gets its backslash.
//  5. Null directory and file, or a result of more than 259 units: failure, empty text.
bool PathCombine(wchar_t* out, const wchar_t* directory, const wchar_t* file) {
    if (!out) return false;
    out[0] = L'\0';
    if (!directory && !file) {
        SetLastErrorCode(kErrorInvalidParameter);
        return false;
    }
    std::wstring dir = directory ? directory : L"";
    std::wstring rel = file ? file : L"";
    auto isRelative = [](const std::wstring& s) { return !(s.size() >= 1 && s[0] == L'\\') && !(s.size() >= 2 && s[1] == L':'); };
    auto rootLength = [](const std::wstring& s) -> size_t {
        if (s.size() >= 2 && s[0] == L'\\' && s[1] == L'\\') {  // \\server\share
            size_t server = s.find(L'\\', 2);
            if (server == std::wstring::npos) return s.size();
            size_t share = s.find(L'\\', server + 1);
            return share == std::wstring::npos ? s.size() : share;
        }
        if (s.size() >= 2 && s[1] == L':') return (s.size() >= 3 && s[2] == L'\\') ? 3 : 2;
        if (!s.empty() && s[0] == L'\\') return 1;
        return 0;
    };

    std::wstring joined;
    if (rel.empty()) {
        joined = dir;
    } else if (dir.empty() || !isRelative(rel)) {
        bool uncFile = rel.size() >= 2 && rel[0] == L'\\' && rel[1] == L'\\';
        if (dir.empty() || rel[0] != L'\\' || uncFile) {
            joined = rel;
        } else {
            joined = dir.substr(0, rootLength(dir));
            if (joined.empty() || joined.back() != L'\\') joined.push_back(L'\\');
            joined += rel.substr(1);
        }
    } else {
        joined = dir;
        if (joined.empty() || joined.back() != L'\\') joined.push_back(L'\\');
        joined += rel;
    }
    if (joined.size() >= kMaxPath) {
        SetLastErrorCode(kErrorInsufficientBuffer);
        return false;
    }

    // Canonicalise: keep the root (with the backslash after a UNC share), then walk the
    // segments; an empty last segment keeps a trailing backslash.
    size_t root = rootLength(joined);
    bool unc = joined.size() >= 2 && joined[0] == L'\\' && joined[1] == L'\\';
    if (unc && root < joined.size()) ++root;
    std::wstring result = joined.substr(0, root);
    std::vector<std::wstring> segments;
    if (root < joined.size()) {
        size_t pos = root;
        for (;;) {
            size_t next = joined.find(L'\\', pos);
            std::wstring seg = joined.substr(pos, next == std::wstring::npos ? std::wstring::npos : next - pos);
            if (seg == L"..") {
                if (!segments.empty()) segments.pop_back();
                if (next == std::wstring::npos) break;
            } else if (seg != L".") {
                segments.push_back(seg);
            }
            if (next == std::wstring::npos) break;
            pos = next + 1;
            if (pos == joined.size()) {
                segments.push_back(L"");
                break;
            }
        }
    }
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) result.push_back(L'\\');
        result += segments[i];
    }
    if (result.empty()) result = L"\\";
    if (result.size() == 2 && result[1] == L':') result.push_back(L'\\');
    std::wmemcpy(out, result.c_str(), result.size() + 1);
    return true;
}

// GetFileAttributesW: a folder is FILE_ATTRIBUTE_DIRECTORY; a regular file is
// FILE_ATTRIBUTE_ARCHIVE (what a freshly written file carries on Windows), anything else
// FILE_ATTRIBUTE_NORMAL; a missing path is invalid with ERROR_FILE_NOT_FOUND (or
// ERROR_PATH_NOT_FOUND when a folder on the way is missing or not a folder).
uint32_t GetFileAttributes(const wchar_t* path) {
    if (!path) {
        SetLastErrorCode(kErrorInvalidParameter);
        return kInvalidFileAttributes;
    }
    if (!*path) {
        SetLastErrorCode(kErrorPathNotFound);
        return kInvalidFileAttributes;
    }
    struct stat st {};
    if (stat(ToSystemPath(path).c_str(), &st) != 0) {
        SetLastErrorCode(ErrnoToWindowsError(errno));
        return kInvalidFileAttributes;
    }
    if (S_ISDIR(st.st_mode)) return kFileAttributeDirectory;
    if (S_ISREG(st.st_mode)) return kFileAttributeArchive;
    return kFileAttributeNormal;
}

// ---- process ----------------------------------------------------------------------------

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

void OutputDebugText(const wchar_t* text) {
    if (!text) return;
    std::string utf8;
    EncodeUtf8(text, std::wcslen(text), utf8);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
}

uint32_t GetLastErrorCode() { return t_lastError; }

void SetLastErrorCode(uint32_t code) { t_lastError = code; }

// ---- files ------------------------------------------------------------------------------

// _wfsopen: the mode's letters r, w, a, + and b are kept ('t' and any ",ccs=" part are
// dropped: Linux streams have no text mode); sharing is not enforced on Linux.
FILE* OpenFile(const wchar_t* path, const wchar_t* mode, FileShare share) {
    (void)share;
    if (!path || !mode || !*path) {
        errno = EINVAL;
        return nullptr;
    }
    std::string m;
    for (const wchar_t* c = mode; *c && *c != L','; ++c) {
        if (*c == L'r' || *c == L'w' || *c == L'a' || *c == L'+' || *c == L'b') m.push_back(static_cast<char>(*c));
    }
    if (m.empty() || (m[0] != 'r' && m[0] != 'w' && m[0] != 'a')) {
        errno = EINVAL;
        return nullptr;
    }
    FILE* f = std::fopen(ToSystemPath(path).c_str(), m.c_str());
    if (!f) SetLastErrorCode(ErrnoToWindowsError(errno));
    return f;
}

FILE* CreateNewPrivateFile(const wchar_t* path, bool* nameTaken) {
    if (nameTaken) *nameTaken = false;
    if (!path || !*path) {
        errno = EINVAL;
        SetLastErrorCode(kErrorInvalidParameter);
        return nullptr;
    }
    // O_EXCL with O_CREAT fails on any name that exists, a symbolic link included (dangling
    // or not); O_NOFOLLOW says the same for systems that would resolve the link first.
    int fd = open(ToSystemPath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        if (nameTaken) *nameTaken = err == EEXIST;
        SetLastErrorCode(ErrnoToWindowsError(err));
        errno = err;
        return nullptr;
    }
    // The umask can only have narrowed 0600; the file is this process's own new inode.
    if (fchmod(fd, 0600) != 0) {
        const int err = errno;
        close(fd);
        unlink(ToSystemPath(path).c_str());
        errno = err;
        SetLastErrorCode(ErrnoToWindowsError(err));
        return nullptr;
    }
    FILE* f = fdopen(fd, "wb");
    if (!f) close(fd);
    return f;
}

bool IsLinkOrReparsePoint(const wchar_t* path) {
    if (!path || !*path) return false;
    struct stat st {};
    return lstat(ToSystemPath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// ---- formatting -------------------------------------------------------------------------

int FormatWide(wchar_t* buffer, size_t capacity, const wchar_t* format, va_list args) {
    std::wstring text;
    bool ok = FormatDialect(text, format, args);
    if (!ok || text.size() > static_cast<size_t>(INT_MAX)) {
        if (buffer && capacity > 0) buffer[0] = L'\0';
        return -1;
    }
    if (buffer && capacity > 0) {
        size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
        std::wmemcpy(buffer, text.data(), n);
        buffer[n] = L'\0';
    }
    return static_cast<int>(text.size());
}

int CountWide(const wchar_t* format, va_list args) {
    std::wstring text;
    if (!FormatDialect(text, format, args) || text.size() > static_cast<size_t>(INT_MAX)) return -1;
    return static_cast<int>(text.size());
}

}  // namespace platform
}  // namespace hix
