// What the command learned about one delivered request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DecisionLog.h"

namespace hixcli {

struct Decision {
    std::string source;          // file name, or "METHOD target" for a live request
    bool delivered = true;       // false: no module object could take the request
    int32_t verdict = 0;         // 0 not handled, 1 allowed, 2 forbidden
    std::vector<FoundFile> files;
    std::vector<std::string> reasons;
    std::string popupText;       // text the module asked the pop-up manager to show, if any
    std::vector<std::string> logMessages;
};

// "not handled", "allowed", "forbidden" (or "verdict N" for any other answer).
std::string VerdictText(int32_t verdict);

}  // namespace hixcli
