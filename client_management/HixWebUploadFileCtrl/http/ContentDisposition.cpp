#include "http/ContentDisposition.h"

#include <vector>

#include "http/HeaderParameters.h"
#include "http/StringUtil.h"

namespace {

// Decodes an RFC 5987 value (charset'language'percent-encoded) to UTF-8 bytes, which the
// name cleaning later brings into the system code page. Charsets other than UTF-8 and
// ISO-8859-1 keep their decoded bytes.
std::string DecodeExtendedValue(const std::string& value) {
    const size_t first = value.find('\'');
    if (first == std::string::npos) return std::string();
    const size_t second = value.find('\'', first + 1);
    if (second == std::string::npos) return std::string();
    const std::string charset = value.substr(0, first);
    std::string bytes;
    const std::string encoded = value.substr(second + 1);
    for (size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '%' && i + 2 < encoded.size()) {
            const int hi = HexDigitValue(static_cast<unsigned char>(encoded[i + 1]));
            const int lo = HexDigitValue(static_cast<unsigned char>(encoded[i + 2]));
            if (hi >= 0 && lo >= 0) {
                bytes.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        bytes.push_back(encoded[i]);
    }
    if (EqualsNoCase(charset, "ISO-8859-1")) {
        std::string utf8;
        for (char c : bytes) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (u < 0x80) {
                utf8.push_back(c);
            } else {
                utf8.push_back(static_cast<char>(0xC0 | (u >> 6)));
                utf8.push_back(static_cast<char>(0x80 | (u & 0x3F)));
            }
        }
        return utf8;
    }
    return bytes;
}

}  // namespace

std::string DispositionFileName(const std::string& value) {
    // Every ";"-separated piece is read as a parameter, the first one too: a value that
    // begins with its file name ("filename=x; name=f") still names the part.
    std::string none;
    std::vector<HeaderParameter> parameters;
    ParseHeaderParameters(";" + value, none, parameters);
    // A quoted name keeps its quotes: the name cleaning removes exactly those, so a name
    // that itself begins with a slash, backslash or quote keeps that character.
    if (const HeaderParameter* name = FindHeaderParameter(parameters, "filename")) {
        return name->quoted ? "\"" + name->value + "\"" : name->value;
    }
    std::string extended;
    if (FindHeaderParameter(parameters, "filename*", extended)) return DecodeExtendedValue(extended);
    return std::string();
}
