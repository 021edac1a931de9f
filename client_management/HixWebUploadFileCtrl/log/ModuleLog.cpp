#include "log/ModuleLog.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <new>

#include "hostaccess/HostServices.h"
#include "log/CLogSettings.h"
#include "log/CModuleLog.h"
#include "platform/Platform.h"

namespace hix {
namespace log {
namespace {

constexpr size_t kStatementUnits = 4096;  // 4095 units and the NUL

void FormatStatementHead(wchar_t* buffer, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    platform::FormatWide(buffer, kStatementUnits, format, args);
    va_end(args);
}

// Writes one line unless its level is below the threshold; lastError and errorNumber are the
// thread's as the statement found them.
void WriteStatement(int level, int line, const wchar_t* function, const wchar_t* format, uint32_t lastError,
                    int errorNumber, va_list args) {
    // A line below the threshold writes nothing, so it is
    // dropped before any buffer is taken or formatted: every request passes the level-25
    // entry line.
    CLogSettings& settings = CLogSettings::Instance();
    settings.LoadLogSettings();
    if (level < settings.LogLevel()) return;
    std::unique_ptr<wchar_t[]> buffer(new (std::nothrow) wchar_t[kStatementUnits]());
    if (!buffer) return;
    // The message format goes in as text; its directives are resolved by the second
    // formatting, with the statement's arguments.
    FormatStatementHead(buffer.get(), L"line:%d %s: %s LastError=%d errno=%d", line, function ? function : L"",
                        format ? format : L"", static_cast<int>(lastError), errorNumber);
    CModuleLog::WriteLogLine(level, buffer.get(), args);
}

// The line that says, once, that texts were converted without the host's utility service
// (hostaccess notes it; the log, above it, reports it before the first statement after).
void WriteUtilityFallbackLine(uint32_t lastError, int errorNumber, ...) {
    va_list none;
    va_start(none, errorNumber);
    WriteStatement(kLevelFailure, __LINE__, L"HostServices::Convert",
                   L"utility service of RofBase.dll missing: texts are converted by the module itself", lastError,
                   errorNumber, none);
    va_end(none);
}

}  // namespace

void Statement(int level, int line, const wchar_t* function, const wchar_t* format, ...) {
    // Read before the statement's own work can change them.
    const int errorNumber = errno;
    const uint32_t lastError = platform::GetLastErrorCode();
    try {
        if (host::TakeUtilityFallbackNotice()) WriteUtilityFallbackLine(lastError, errorNumber);
        va_list args;
        va_start(args, format);
        WriteStatement(level, line, function, format, lastError, errorNumber, args);
        va_end(args);
    } catch (...) {
        // A failing statement never reaches its caller.
    }
}

}  // namespace log
}  // namespace hix
