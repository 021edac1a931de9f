// Reads the module's log lines written while one request was decided and tells what the
// module found and why it answered as it did: the files ("filename:%s, filesize:%u"), and
// the reasons ("large file upload forbidden", "... is in WhiteUrlList, upload allowed",
// the engine's "sentCount" answers, "upload allowed", "... upload forbidden").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hixcli {

struct FoundFile {
    std::string name;
    uint64_t size = 0;
};

class DecisionLog {
public:
    // One line as the module wrote it (UTF-8, "line:%d %s: %s LastError=%d errno=%d").
    void AddText(const std::string& text);

    const std::vector<FoundFile>& Files() const { return files_; }
    // The reasons, in the order logged.
    const std::vector<std::string>& Reasons() const { return reasons_; }
    // Reasons joined with ", "; empty when the module logged no decision.
    std::string Reason() const;
    // The module messages of this request (prefix and error numbers removed).
    const std::vector<std::string>& Messages() const { return messages_; }

    // "line:42 Class::Method: message LastError=0 errno=0" -> message.
    static bool ExtractMessage(const std::string& line, std::string& message);

private:
    std::vector<FoundFile> files_;
    std::vector<std::string> reasons_;
    std::vector<std::string> messages_;
};

}  // namespace hixcli
