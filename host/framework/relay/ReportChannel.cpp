#include "framework/relay/ReportChannel.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/common/ConfigStore.h"
#include "framework/common/HostClock.h"
#include "framework/common/JsonText.h"
#include "framework/common/RecordFile.h"

namespace hixfw {

int32_t HIX_ROF_CALL ReportChannel::Send(NSFRAMEWORK::ReportResult* result, const char* typeName,
                                         const char* recordUtf8, int32_t) {
    if (!result || !typeName || !recordUtf8) return Base::kRofFail;
    try {
        auto config = ConfigStore::Instance().Current();
        std::string line = "{\"type\":" + JsonText::Quote(typeName) +
                           ",\"received\":" + std::to_string(HostClock::UnixSeconds()) +
                           ",\"record\":" + JsonText::Quote(recordUtf8) + "}";
        // A record that cannot be kept is not taken: the answer says so.
        const bool kept = config->reportFile.empty() || RecordFile::AppendLine(config->reportFile, line);
        int32_t code = config->reportCode;
        std::string message = config->reportMessage.empty() && code == 0 ? "accepted" : config->reportMessage;
        if (!kept && code == 0) {
            code = kNotKept;
            message = "cannot write the report file " + config->reportFile;
        }
        result->code = code;
        std::memset(result->message, 0, sizeof result->message);
        std::memcpy(result->message, message.data(), std::min(message.size(), sizeof result->message - 1));
        return code;
    } catch (...) {
        return Base::kRofFail;
    }
}

}  // namespace hixfw
