#include "http/RequestText.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/Platform.h"
#include "util/StringUtil.h"

namespace hix {

void AppendPercentDecoded(const std::string& text, size_t from, size_t limit, PercentRules rules, std::string& out) {
    const bool target = rules == PercentRules::Target;
    const size_t n = text.size();
    for (size_t i = from; i < n && out.size() < limit; ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < n) {
            const int hi = HexDigitValue(static_cast<unsigned char>(text[i + 1]));
            const int lo = HexDigitValue(static_cast<unsigned char>(text[i + 2]));
            if (hi >= 0 && lo >= 0 && !(target && hi == 15 && lo == 15)) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(target && c == '+' ? ' ' : c);
    }
}

std::string UrlDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    AppendPercentDecoded(text, 0, std::string::npos, PercentRules::Target, out);
    return out;
}

std::string UrlDecodeToAnsi(const std::string& text) {
    std::string decoded = UrlDecode(text);
    if (!HasNonAscii(decoded) || !IsValidUtf8(decoded)) return decoded;
    // All of the text is read as UTF-8 or none of it: code page text that happens to hold a
    // well-formed sequence among ill-formed ones is not half converted.
    const std::wstring wide = WideFromUtf8(decoded);
    if (wide.size() > 0x7FFFFFFF) return decoded;
    using platform::kCodePageAnsi;
    const int units = static_cast<int>(wide.size());
    const int need = platform::WideToMultiByte(kCodePageAnsi, wide.data(), units, nullptr, 0);
    if (need <= 0) return decoded;
    std::string out(static_cast<size_t>(need), '\0');
    const int written = platform::WideToMultiByte(kCodePageAnsi, wide.data(), units, &out[0], need);
    if (written <= 0) return decoded;
    out.resize(static_cast<size_t>(written));
    return out;
}

std::string HtmlEntityDecode(const std::string& text) {
    struct Reference {
        const char* text;
        size_t length;
        const char* replacement;  // UTF-8
    };
    static const Reference kReferences[] = {
        {"&gt;", 4, ">"},          {"&lt;", 4, "<"},          {"&amp;", 5, "&"},          {"&yen;", 5, "\xC2\xA5"},
        {"&reg;", 5, "\xC2\xAE"},  {"&quot;", 6, "\""},        {"&apos;", 6, "'"},         {"&nbsp;", 6, " "},
        {"&frasl;", 7, "/"},       {"&times;", 7, "\xC3\x97"}, {"&divide;", 8, "\xC3\xB7"},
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
                out.append(r.replacement);
                i += r.length;
                matched = true;
                break;
            }
        }
        if (!matched && left >= 8 && text[i + 1] == '#' && text[i + 7] == ';') {
            char digits[6];
            std::memcpy(digits, text.data() + i + 2, 5);
            digits[5] = '\0';
            const uint32_t unit = static_cast<uint16_t>(std::atoi(digits));
            if (unit != 0) AppendUtf8(unit, out);  // a lone surrogate becomes U+FFFD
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
    std::string text = UrlDecode(name);
    if (!IsValidUtf8(text)) text = Utf8FromAnsi(text);
    text = HtmlEntityDecode(text);
    // A NUL would end the name wherever it is read as C text: it shows as U+FFFD instead.
    if (text.find('\0') != std::string::npos) {
        std::string kept;
        kept.reserve(text.size() + 8);
        for (char c : text) {
            if (c == '\0') {
                kept.append("\xEF\xBF\xBD");
            } else {
                kept.push_back(c);
            }
        }
        text.swap(kept);
    }
    if (!text.empty() && (text[0] == '\\' || text[0] == '/' || text[0] == '"')) text.erase(0, 1);
    if (!text.empty() && text.back() == '"') text.pop_back();
    name.swap(text);
}

}  // namespace hix
