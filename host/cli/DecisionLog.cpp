#include "DecisionLog.h"

#include <cstdlib>

#include "log/DecisionWording.h"

namespace hixcli {

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool EndsWith(const std::string& text, const char* suffix) {
    std::size_t n = std::char_traits<char>::length(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

}  // namespace

bool DecisionLog::ExtractMessage(const std::string& line, std::string& message) {
    std::size_t start = line.find("line:");
    if (start == std::string::npos) return false;
    std::size_t space = line.find(' ', start);
    if (space == std::string::npos) return false;
    // The function name holds "::" but never ": ".
    std::size_t colon = line.find(": ", space + 1);
    if (colon == std::string::npos) return false;
    std::size_t end = line.rfind(" LastError=");
    if (end == std::string::npos || end < colon + 2) end = line.size();
    message = line.substr(colon + 2, end - colon - 2);
    return true;
}

void DecisionLog::AddText(const std::string& text) {
    std::string message;
    if (!ExtractMessage(text, message)) return;
    messages_.push_back(message);

    if (StartsWith(message, HIX_DECISION_FILE)) {
        std::size_t sizeAt = message.rfind(HIX_DECISION_FILE_SIZE);
        if (sizeAt != std::string::npos) {
            FoundFile file;
            const std::size_t nameAt = sizeof(HIX_DECISION_FILE) - 1;
            file.name = message.substr(nameAt, sizeAt - nameAt);
            file.size = std::strtoull(message.c_str() + sizeAt + sizeof(HIX_DECISION_FILE_SIZE) - 1, nullptr, 10);
            files_.push_back(file);
            return;
        }
        if (EndsWith(message, HIX_DECISION_WHITE_LISTED) || EndsWith(message, HIX_DECISION_FORBIDDEN))
            reasons_.push_back(message);
        return;
    }
    if (StartsWith(message, HIX_DECISION_ENGINE_FILE)) {
        // The engine's answer: "fileName:%s, fileMd5_1K:%s, sentCount_1K:%d" and the like.
        std::size_t count = message.rfind(HIX_DECISION_ENGINE_COUNT);
        if (count != std::string::npos) reasons_.push_back("engine " + message.substr(count + 2));
        return;
    }
    // An unreadable request: "anomaly:<name>, upload forbidden" (or ", decided on the files found").
    if (StartsWith(message, HIX_DECISION_ANOMALY)) {
        reasons_.push_back(message);
        return;
    }
    if (message == HIX_DECISION_LARGE_FORBIDDEN || message == HIX_DECISION_LARGE_ALLOWED ||
        message == HIX_DECISION_ALLOWED)
        reasons_.push_back(message);
}

std::string DecisionLog::Reason() const {
    std::string out;
    for (const auto& r : reasons_) {
        if (!out.empty()) out += ", ";
        out += r;
    }
    return out;
}

}  // namespace hixcli
