#include "DecisionPrinter.h"

#include <cstdio>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace hixcli {

namespace {

constexpr std::size_t kVerdictWidth = 12;
constexpr std::size_t kFilesWidth = 28;

// Counts UTF-8 characters, so that names in any script line up.
std::size_t Columns(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string Pad(const std::string& text, std::size_t width) {
    std::size_t cols = Columns(text);
    return cols >= width ? text + " " : text + std::string(width - cols, ' ');
}

std::string SizeText(uint64_t size) {
    if (size < 10 * 1024) return std::to_string(size) + " B";
    if (size < 10 * 1024 * 1024) return std::to_string((size + 512) / 1024) + " KiB";
    return std::to_string((size + (1 << 19)) >> 20) + " MiB";
}

}  // namespace

std::string DecisionPrinter::Printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char escape[8];
        if (c < 0x20 || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned char>(text[i + 1]));
            out += escape;
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

DecisionPrinter::DecisionPrinter(std::ostream& out, bool json, std::size_t sourceWidth)
    : out_(out), json_(json), sourceWidth_(sourceWidth < 8 ? 8 : sourceWidth) {}

std::string DecisionPrinter::FilesText(const Decision& decision) {
    std::string text;
    for (const auto& f : decision.files) {
        if (!text.empty()) text += " + ";
        text += f.name.empty() ? std::string("(no name)") : Printable(f.name);
        text += " (" + SizeText(f.size) + ")";
    }
    return text.empty() ? std::string("-") : text;
}

void DecisionPrinter::Header() {
    if (json_) return;
    out_ << Pad("REQUEST", sourceWidth_ + 2) << Pad("VERDICT", kVerdictWidth) << Pad("FILES", kFilesWidth)
         << "REASON\n";
}

void DecisionPrinter::Print(const Decision& decision) {
    if (json_) {
        out_ << Json(decision) << "\n";
        return;
    }
    // The module's reasons, a little shorter: the files column already names the file of
    // "filename:NAME upload forbidden"; one "engine" heads a run of the engine's answers;
    // a closing "upload allowed" after a white-list line says nothing new.
    std::string reason;
    bool afterEngine = false;
    for (std::string r : decision.reasons) {
        const std::string forbidden = " upload forbidden";
        bool engine = r.compare(0, 7, "engine ") == 0;
        if (r.compare(0, 9, "filename:") == 0 && r.size() > forbidden.size() &&
            r.compare(r.size() - forbidden.size(), forbidden.size(), forbidden) == 0)
            r = "upload forbidden";
        else if (engine && afterEngine)
            r.erase(0, 7);
        else if (r == "upload allowed" && reason.size() >= r.size() &&
                 reason.compare(reason.size() - r.size(), r.size(), r) == 0)
            continue;
        afterEngine = engine;
        reason += (reason.empty() ? "" : ", ") + Printable(r);
    }
    if (reason.empty()) reason = decision.verdict == 0 ? "not a multipart or octet-stream upload" : "-";
    out_ << Pad(Printable(decision.source), sourceWidth_ + 2) << Pad(VerdictText(decision.verdict), kVerdictWidth)
         << Pad(FilesText(decision), kFilesWidth) << reason << "\n";
    if (!decision.popupText.empty()) {
        std::string text = decision.popupText;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        out_ << std::string(sourceWidth_ + 2, ' ') << "pop-up: \"" << Printable(text) << "\"\n";
    }
}

std::string DecisionPrinter::Json(const Decision& decision) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    w.Key("request");
    w.String(decision.source.c_str(), static_cast<rapidjson::SizeType>(decision.source.size()));
    w.Key("verdict");
    w.Int(decision.verdict);
    w.Key("verdict_text");
    std::string vt = VerdictText(decision.verdict);
    w.String(vt.c_str());
    w.Key("files");
    w.StartArray();
    for (const auto& f : decision.files) {
        w.StartObject();
        w.Key("name");
        w.String(f.name.c_str(), static_cast<rapidjson::SizeType>(f.name.size()));
        w.Key("size");
        w.Uint64(f.size);
        w.EndObject();
    }
    w.EndArray();
    w.Key("reasons");
    w.StartArray();
    for (const auto& r : decision.reasons) w.String(r.c_str(), static_cast<rapidjson::SizeType>(r.size()));
    w.EndArray();
    if (!decision.popupText.empty()) {
        w.Key("popup");
        w.String(decision.popupText.c_str(), static_cast<rapidjson::SizeType>(decision.popupText.size()));
    }
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace hixcli
