// The two sinks of the module log and their process-wide host bindings.
//
// A written line goes to the host's LogService (operation 7 with the line's level) or,
// when the settings ask for it, to the debugger output behind "[HixWebUploadFileCtrl]".
// Line blocks come from the host's MemoryService. The LogService binding and the
// MemoryService are each obtained once per process and kept, also when missing.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "hixsdk/HixFramework.h"

namespace hix {
namespace log {

class CModuleLog {
public:
    // Formats one line (format and args in the wide printf dialect) and hands it to the
    // sink. True when the line was below the threshold or was taken by a sink.
    static bool WriteLogLine(int32_t level, const wchar_t* format, va_list args);

private:
    struct LogBinding {
        NSFRAMEWORK::ILogService* service;
        int32_t threshold;  // the threshold current when the binding was made
    };
    static const LogBinding& LogServiceBinding();
    static NSFRAMEWORK::IMemoryService* MemoryServiceBinding();
};

}  // namespace log
}  // namespace hix
