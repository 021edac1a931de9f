#include "http/CLenientRequestHead.h"

#include <cstring>

#include <http_parser.h>

namespace hix {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNoCase(const std::string& a, const char* b) {
    const size_t n = strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

// Token characters (RFC 7230), the bytes a method may hold.
bool IsTokenChar(unsigned char c) {
    if (c <= 32 || c >= 127) return false;
    return strchr("\"(),/:;<=>?@[\\]{}", c) == nullptr;
}

std::string Trim(const char* begin, const char* end) {
    while (begin < end && IsBlank(*begin)) ++begin;
    while (end > begin && IsBlank(end[-1])) --end;
    return std::string(begin, end);
}

// A header value as http-parser takes it: control bytes other than tab become a space.
std::string ValueBytes(const std::string& value) {
    std::string out = value;
    for (char& c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u < 32 && u != '\t') || u == 127) c = ' ';
    }
    return out;
}

// The request target as http-parser takes it: control bytes, blanks and DEL percent-encoded
// (the target is percent-decoded later, so its meaning is kept).
std::string TargetBytes(const std::string& target) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (char c : target) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 32 || u == 127) {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// Splits a coding list at commas; each coding's name without parameters, blanks and case.
void SplitCodings(const std::string& value, std::vector<std::string>& names) {
    size_t start = 0;
    while (start <= value.size()) {
        size_t comma = value.find(',', start);
        if (comma == std::string::npos) comma = value.size();
        size_t end = value.find(';', start);
        if (end == std::string::npos || end > comma) end = comma;
        std::string name = Trim(value.data() + start, value.data() + end);
        for (char& c : name) c = Lower(c);
        if (!name.empty()) names.push_back(name);
        start = comma + 1;
    }
}

// A Content-Length value lenient servers take: digits, or a list of one repeated number.
bool ReadLength(const std::string& value, std::string& digits) {
    std::vector<std::string> items;
    SplitCodings(value, items);
    if (items.empty()) return false;
    for (const std::string& item : items) {
        if (item.size() > 19 || item.find_first_not_of("0123456789") != std::string::npos) return false;
        if (item != items.front()) return false;
    }
    // Leading zeros do not make a different length.
    const size_t first = items.front().find_first_not_of('0');
    digits = first == std::string::npos ? "0" : items.front().substr(first);
    return true;
}

// The method as http-parser takes it: a method it knows, in upper case ("post" is POST, as
// servers that compare methods without case read it); any other token carries a body the
// way POST does, so it is framed and read as POST.
std::string MethodBytes(const std::string& method) {
    std::string upper = method;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    for (unsigned m = 0;; ++m) {
        const char* known = http_method_str(static_cast<enum http_method>(m));
        if (std::strcmp(known, "<unknown>") == 0) break;
        if (upper == known) return upper;
    }
    return "POST";
}

}  // namespace

bool CLenientRequestHead::Parse(const char* data, size_t length) {
    complete_ = false;
    headLength_ = 0;
    method_.clear();
    target_.clear();
    version_.clear();
    headers_.clear();
    if (data == nullptr) return false;

    const char* const begin = data;
    const char* const end = data + (length < kMaxHeadLength ? length : kMaxHeadLength);
    const char* p = begin;
    // Empty lines before the request line are skipped, as servers do.
    while (p < end && (*p == '\r' || *p == '\n')) ++p;

    // The request line: method, target and version separated by blanks, then a line end.
    const char* lineEnd = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
    if (lineEnd == nullptr) return false;
    const char* q = p;
    while (q < lineEnd && IsTokenChar(static_cast<unsigned char>(*q))) ++q;
    if (q == p || q - p > 32 || q == lineEnd || !IsBlank(*q)) return false;
    method_.assign(p, q);
    while (q < lineEnd && IsBlank(*q)) ++q;
    const char* targetStart = q;
    while (q < lineEnd && !IsBlank(*q) && *q != '\r') ++q;
    if (q == targetStart) return false;
    target_.assign(targetStart, q);
    while (q < lineEnd && IsBlank(*q)) ++q;
    std::string version = Trim(q, lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd);
    if (version.size() != 8 || !SameNoCase(version.substr(0, 5), "HTTP/") || version[5] != '1' || version[6] != '.' ||
        version[7] < '0' || version[7] > '9') {
        return false;
    }
    version_ = version[7] == '0' ? "1.0" : "1.1";
    p = lineEnd + 1;

    // Header lines up to the empty line. A line end is LF, with or without CR before it.
    size_t lines = 0;
    while (p < end) {
        lineEnd = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
        if (lineEnd == nullptr) break;
        const char* lineStop = lineEnd > p && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd;
        const char* next = lineEnd + 1;
        if (lineStop == p) {
            complete_ = true;
            headLength_ = static_cast<size_t>(next - begin);
            return true;
        }
        if (++lines > kMaxHeaderLines) return false;
        if (IsBlank(*p)) {
            // A folded line continues the value of the header before it.
            std::string more = Trim(p, lineStop);
            if (!headers_.empty() && !more.empty()) {
                std::string& value = headers_.back().value;
                if (!value.empty()) value += ' ';
                value += more;
            }
        } else {
            const char* colon = static_cast<const char*>(memchr(p, ':', static_cast<size_t>(lineStop - p)));
            // A line without a colon, or with an empty name, is not a header: skipped.
            if (colon != nullptr) {
                LenientHeader header;
                header.name = Trim(p, colon);
                header.value = Trim(colon + 1, lineStop);
                if (!header.name.empty()) headers_.push_back(std::move(header));
            }
        }
        p = next;
    }
    // No empty line within the bounds: incomplete when data ended, refused when the head is
    // longer than the bound.
    if (length >= kMaxHeadLength) return false;
    headLength_ = length;
    return true;
}

std::string CLenientRequestHead::Value(const char* name) const {
    for (auto it = headers_.rbegin(); it != headers_.rend(); ++it) {
        if (!it->value.empty() && SameNoCase(it->name, name)) return it->value;
    }
    return std::string();
}

std::string CLenientRequestHead::CanonicalHead() const {
    std::string head = MethodBytes(method_) + " " + TargetBytes(target_) + " HTTP/" + (version_.empty() ? "1.1" : version_) + "\r\n";

    // Framing: chunked anywhere in the transfer codings makes the body chunked; the other
    // transfer codings were applied after the content codings, so they follow them.
    std::vector<std::string> contentCodings;
    std::vector<std::string> transferCodings;
    std::vector<std::string> lengths;
    bool chunked = false;
    for (const LenientHeader& header : headers_) {
        if (SameNoCase(header.name, "Transfer-Encoding")) {
            std::vector<std::string> names;
            SplitCodings(header.value, names);
            for (const std::string& name : names) {
                if (name == "chunked") {
                    chunked = true;
                } else if (name != "identity") {
                    transferCodings.push_back(name);
                }
            }
        } else if (SameNoCase(header.name, "Content-Encoding")) {
            SplitCodings(header.value, contentCodings);
        } else if (SameNoCase(header.name, "Content-Length")) {
            std::string digits;
            const std::string length = ReadLength(header.value, digits) ? digits : ValueBytes(header.value);
            bool seen = false;
            for (const std::string& l : lengths) seen = seen || l == length;
            if (!seen) lengths.push_back(length);
        }
    }
    for (const char* name : {"Host", "Content-Type", "Mail-Upload-name"}) {
        const std::string value = Value(name);
        if (!value.empty()) head += std::string(name) + ": " + ValueBytes(value) + "\r\n";
    }
    if (chunked) head += "Transfer-Encoding: chunked\r\n";
    // Lengths that differ stay: http-parser refuses them, as servers refuse such requests. So
    // does it refuse a length beside chunked: Go reads the length of an HTTP/1.0 request and
    // ignores its Transfer-Encoding, other receivers take the chunks (llhttp refuses both).
    for (const std::string& length : lengths) head += "Content-Length: " + length + "\r\n";
    contentCodings.insert(contentCodings.end(), transferCodings.begin(), transferCodings.end());
    if (!contentCodings.empty()) {
        std::string list;
        for (const std::string& coding : contentCodings) {
            if (!list.empty()) list += ", ";
            list += coding;
        }
        head += "Content-Encoding: " + ValueBytes(list) + "\r\n";
    }
    if (complete_) head += "\r\n";
    return head;
}

}  // namespace hix
