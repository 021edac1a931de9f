// ILogService of "module.core".
//
// Every call is appended to the configured log file ("files.log") as one line of five
// tab-separated fields:
//   <UTC time stamp> <kind> <level> <module name> <text>
// kind LINE: an accepted WriteLine (level = the line's level, text = the line);
// NAME: SetModuleName (text = the name); THRESHOLD: SetThreshold (level = the threshold);
// OPTIONS: SetOptions (text = the four values, comma-separated); FLUSH: Flush.
// Texts are UTF-8 with backslash, tab, line feed and carriage return written as \\ \t \n \r.
// WriteLine answers "log.writeAnswer" of the configuration (default 0); a line answered
// with anything but 0 is refused and not written; a line the log file does not take is
// answered with kRofFail.
#pragma once

#include <mutex>
#include <string>

#include "framework/common/RofObject.h"

namespace hixfw {

class LogService final : public RofObject<NSFRAMEWORK::ILogService> {
public:
    LogService() : RofObject(NSFRAMEWORK::IID_LogService) {}

    // ILogService
    int32_t HIX_ROF_CALL SetModuleName(const wchar_t* name, uint32_t reserved) override;
    int32_t HIX_ROF_CALL Flush() override;
    int32_t HIX_ROF_CALL SetThreshold(int32_t level) override;
    int32_t HIX_ROF_CALL SetOptions(const uint32_t* fourValues) override;
    int32_t HIX_ROF_CALL WriteLine(const wchar_t* line, int32_t level) override;

private:
    // False when the configured log file did not take the line.
    bool Record(const char* kind, int32_t level, const std::string& text);

    std::mutex lock_;
    std::string moduleName_;
};

}  // namespace hixfw
