#include "http/HeaderParameters.h"

#include "util/StringUtil.h"

namespace hix {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trimmed(const std::string& text, size_t begin, size_t end) {
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

}  // namespace

void ParseHeaderParameters(const std::string& text, std::string& leading, std::vector<HeaderParameter>& parameters) {
    const size_t n = text.size();
    size_t semicolon = text.find(';');
    if (semicolon == std::string::npos) semicolon = n;
    leading = Trimmed(text, 0, semicolon);
    size_t i = semicolon;
    while (i < n) {
        while (i < n && (text[i] == ';' || IsBlank(text[i]))) ++i;
        if (i >= n) break;
        const size_t nameStart = i;
        while (i < n && text[i] != '=' && text[i] != ';') ++i;
        HeaderParameter parameter;
        parameter.name = Trimmed(text, nameStart, i);
        if (i < n && text[i] == '=') {
            ++i;
            while (i < n && IsBlank(text[i])) ++i;
            if (i < n && text[i] == '"') {
                parameter.quoted = true;
                ++i;
                while (i < n && text[i] != '"') {
                    if (text[i] == '\\' && i + 1 < n && text[i + 1] == '"') ++i;
                    parameter.value.push_back(text[i]);
                    ++i;
                }
                if (i < n) ++i;  // closing quote
                while (i < n && text[i] != ';') ++i;
            } else {
                const size_t valueStart = i;
                while (i < n && text[i] != ';') ++i;
                parameter.value = Trimmed(text, valueStart, i);
            }
        }
        if (!parameter.name.empty()) parameters.push_back(std::move(parameter));
    }
}

const HeaderParameter* FindHeaderParameter(const std::vector<HeaderParameter>& parameters, const char* name) {
    for (const HeaderParameter& parameter : parameters) {
        if (EqualsNoCase(parameter.name, name)) return &parameter;
    }
    return nullptr;
}

bool FindHeaderParameter(const std::vector<HeaderParameter>& parameters, const char* name, std::string& value) {
    const HeaderParameter* parameter = FindHeaderParameter(parameters, name);
    if (!parameter) return false;
    value = parameter->value;
    return true;
}

}  // namespace hix
