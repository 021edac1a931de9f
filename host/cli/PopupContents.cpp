#include "PopupContents.h"

#include <rapidjson/document.h>

namespace hixcli {

namespace {

void CollectContents(const rapidjson::Value& v, std::vector<std::string>& out, int depth) {
    if (depth > 8) return;
    if (v.IsObject()) {
        for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it) {
            if (it->value.IsString() && std::string(it->name.GetString()) == "content")
                out.emplace_back(it->value.GetString(), it->value.GetStringLength());
            else
                CollectContents(it->value, out, depth + 1);
        }
    } else if (v.IsArray()) {
        for (const auto& e : v.GetArray()) CollectContents(e, out, depth + 1);
    } else if (v.IsString() && v.GetStringLength() > 1 && v.GetString()[0] == '{') {
        // A record that carries the window description as text.
        rapidjson::Document inner;
        inner.Parse(v.GetString(), v.GetStringLength());
        if (!inner.HasParseError()) CollectContents(inner, out, depth + 1);
    }
}

}  // namespace

std::vector<std::string> PopupContents(const std::string& text) {
    std::vector<std::string> out;
    rapidjson::Document whole;
    whole.Parse(text.c_str(), text.size());
    if (!whole.HasParseError()) {
        CollectContents(whole, out, 0);
        return out;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        rapidjson::Document line;
        line.Parse(text.c_str() + start, end - start);
        if (!line.HasParseError()) CollectContents(line, out, 0);
        start = end + 1;
    }
    return out;
}

}  // namespace hixcli
