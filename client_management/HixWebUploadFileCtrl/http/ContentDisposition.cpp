#include "http/ContentDisposition.h"

#include <vector>

#include "http/HeaderParameters.h"
#include "http/RequestText.h"
#include "util/StringUtil.h"

namespace hix {

namespace {

// One numbered section of a continued name.
struct Section {
    const HeaderParameter* parameter = nullptr;
    bool encoded = false;  // "filename*N*": percent-encoded, the first one with its charset
};

unsigned char Lower(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + 32) : u;
}

bool StartsWithNoCase(const std::string& text, const char* prefix, size_t length) {
    if (text.size() < length) return false;
    for (size_t i = 0; i < length; ++i)
        if (Lower(text[i]) != static_cast<unsigned char>(prefix[i])) return false;
    return true;
}

// The section number of "filename*N" or "filename*N*" (N decimal without leading zeros,
// below kMaxNameSections); false for any other name.
bool SectionNumber(const std::string& name, size_t& number, bool& encoded) {
    static const char kPrefix[] = "filename*";
    const size_t prefix = sizeof kPrefix - 1;
    if (name.size() <= prefix || !StartsWithNoCase(name, kPrefix, prefix)) return false;
    size_t end = name.size();
    encoded = name[end - 1] == '*';
    if (encoded) --end;
    if (end == prefix || end - prefix > 3) return false;
    if (name[prefix] == '0' && end - prefix > 1) return false;
    number = 0;
    for (size_t i = prefix; i < end; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        number = number * 10 + static_cast<size_t>(name[i] - '0');
    }
    return number < kMaxNameSections;
}

// charset'language'text: the charset and where the text begins; false without both
// apostrophes.
bool SplitExtendedValue(const std::string& value, std::string& charset, size_t& textStart) {
    const size_t first = value.find('\'');
    if (first == std::string::npos) return false;
    const size_t second = value.find('\'', first + 1);
    if (second == std::string::npos) return false;
    charset = value.substr(0, first);
    textStart = second + 1;
    return true;
}

// Decoded bytes of a charset to UTF-8: UTF-8 repaired, ISO-8859-1 (and US-ASCII) converted;
// other charsets keep their bytes, for the name cleaning to read as UTF-8 or the system
// code page.
std::string InCharset(const std::string& charset, const std::string& bytes) {
    if (EqualsNoCase(charset, "UTF-8") || EqualsNoCase(charset, "UTF8")) return ValidUtf8(bytes);
    if (EqualsNoCase(charset, "ISO-8859-1") || EqualsNoCase(charset, "latin1") || EqualsNoCase(charset, "US-ASCII")) {
        std::string utf8;
        utf8.reserve(bytes.size() * 2);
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

// A decoded name written so that the name cleaning gives it back as it is: in quotes (the
// cleaning removes just those), with "%", "+" and "&" in the forms its percent and
// character-reference decoding turn back into them.
std::string ForCleaning(const std::string& name) {
    std::string out;
    out.reserve(name.size() + 8);
    out.push_back('"');
    for (char c : name) {
        if (c == '%') {
            out.append("%25");
        } else if (c == '+') {
            out.append("%2B");
        } else if (c == '&') {
            out.append("&amp;");
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

std::string AsWritten(const HeaderParameter& parameter) {
    return parameter.quoted ? "\"" + parameter.value + "\"" : parameter.value;
}

// The extended "filename*" value decoded; false when it has no charset and language part or
// names nothing.
bool ExtendedName(const HeaderParameter& parameter, std::string& name) {
    std::string charset;
    size_t textStart = 0;
    if (!SplitExtendedValue(parameter.value, charset, textStart)) return false;
    std::string bytes;
    AppendPercentDecoded(parameter.value, textStart, kMaxNameBytes, PercentRules::Rfc5987, bytes);
    if (bytes.empty()) return false;
    name = ForCleaning(InCharset(charset, bytes));
    return true;
}

// Sections 0, 1, ... up to the first one missing, joined; false when there is no section 0
// or they name nothing. When any section is encoded the whole is decoded (in the charset of
// section 0); plain sections alone are given as written, like a "filename" value.
bool ContinuedName(const Section* sections, std::string& name) {
    if (!sections[0].parameter) return false;
    std::string charset, bytes;
    bool anyEncoded = false;
    for (size_t n = 0; n < kMaxNameSections && sections[n].parameter && bytes.size() < kMaxNameBytes; ++n) {
        const std::string& value = sections[n].parameter->value;
        size_t textStart = 0;
        if (sections[n].encoded) {
            anyEncoded = true;
            // Only the first section carries charset'language'; without it the bytes are
            // taken in no particular charset.
            if (n == 0 && !SplitExtendedValue(value, charset, textStart)) textStart = 0;
            AppendPercentDecoded(value, textStart, kMaxNameBytes, PercentRules::Rfc5987, bytes);
        } else {
            bytes.append(value, 0, kMaxNameBytes - bytes.size());
        }
    }
    if (bytes.empty()) return false;
    if (anyEncoded) {
        name = ForCleaning(InCharset(charset, bytes));
    } else {
        name = sections[0].parameter->quoted ? "\"" + bytes + "\"" : bytes;
    }
    return true;
}

}  // namespace

std::string DispositionFileName(const std::string& value) {
    // Every ";"-separated piece is read as a parameter, the first one too: a value that
    // begins with its file name ("filename=x; name=f") still names the part.
    std::string none;
    std::vector<HeaderParameter> parameters;
    ParseHeaderParameters(";" + value, none, parameters);

    const HeaderParameter* plain = nullptr;
    const HeaderParameter* extended = nullptr;
    Section sections[kMaxNameSections];
    for (const HeaderParameter& parameter : parameters) {
        size_t number = 0;
        bool encoded = false;
        if (EqualsNoCase(parameter.name, "filename")) {
            if (!plain) plain = &parameter;
        } else if (EqualsNoCase(parameter.name, "filename*")) {
            if (!extended) extended = &parameter;
        } else if (SectionNumber(parameter.name, number, encoded) && !sections[number].parameter) {
            sections[number].parameter = &parameter;
            sections[number].encoded = encoded;
        }
    }

    std::string name;
    if (extended && ExtendedName(*extended, name)) return name;
    if (ContinuedName(sections, name)) return name;
    // A quoted name keeps its quotes: the name cleaning removes exactly those, so a name
    // that itself begins with a slash, backslash or quote keeps that character.
    if (plain) return AsWritten(*plain);
    return std::string();
}

}  // namespace hix
