#include "log/CModuleLog.h"

#include <cwchar>

#include "hostaccess/HostServices.h"
#include "log/CLogSettings.h"
#include "platform/Platform.h"

namespace hix {
namespace log {
namespace {

constexpr wchar_t kModuleName[] = L"HixWebUploadFileCtrl";
constexpr wchar_t kDebuggerPrefix[] = L"[HixWebUploadFileCtrl]";
constexpr size_t kDebuggerPrefixLength = sizeof(kDebuggerPrefix) / sizeof(wchar_t) - 1;

// Formats into exactly units wide units (length + NUL) of block.
void FormatInto(wchar_t* block, size_t units, const wchar_t* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    platform::FormatWide(block, units, format, copy);
    va_end(copy);
}

}  // namespace

const CModuleLog::LogBinding& CModuleLog::LogServiceBinding() {
    static const LogBinding binding = [] {
        LogBinding made{host::CreateService<NSFRAMEWORK::ILogService>(NSFRAMEWORK::kServiceCore,
                                                                      NSFRAMEWORK::IID_LogService),
                        CLogSettings::Instance().LogLevel()};
        if (made.service) {
            static const uint32_t options[4] = {0, 7, 0, 0};
            made.service->SetModuleName(kModuleName, 0);
            made.service->SetThreshold(made.threshold);
            made.service->SetOptions(options);
        }
        return made;
    }();
    return binding;
}

NSFRAMEWORK::IMemoryService* CModuleLog::MemoryServiceBinding() {
    static NSFRAMEWORK::IMemoryService* const memory =
        host::CreateService<NSFRAMEWORK::IMemoryService>(NSFRAMEWORK::kServiceCore, NSFRAMEWORK::IID_MemoryService);
    return memory;
}

bool CModuleLog::WriteLogLine(int32_t level, const wchar_t* format, va_list args) {
    const CLogSettings& settings = CLogSettings::Instance();
    if (level < settings.LogLevel()) return true;

    va_list counting;
    va_copy(counting, args);
    const int length = platform::CountWide(format, counting);
    va_end(counting);
    if (length < 0) return false;

    const bool toDebugger = settings.LogToDebugger();
    const size_t prefixLength = toDebugger ? kDebuggerPrefixLength : 0;
    const size_t units = prefixLength + static_cast<size_t>(length) + 1;
    NSFRAMEWORK::IMemoryService* memory = MemoryServiceBinding();
    if (!memory || units > UINT32_MAX / sizeof(wchar_t)) return false;
    auto* block = static_cast<wchar_t*>(memory->Allocate(static_cast<uint32_t>(units * sizeof(wchar_t))));
    if (!block) return false;
    // The block goes back to the host's memory service however the line ends, also when
    // formatting or the log service runs out of memory and throws.
    struct BlockReturn {
        NSFRAMEWORK::IMemoryService* memory;
        wchar_t* block;
        ~BlockReturn() { memory->Free(block); }
    } blockReturn{memory, block};

    bool written = false;
    if (toDebugger) {
        std::wmemcpy(block, kDebuggerPrefix, prefixLength);
        FormatInto(block + prefixLength, static_cast<size_t>(length) + 1, format, args);
        platform::OutputDebugText(block);
        written = true;
    } else {
        FormatInto(block, static_cast<size_t>(length) + 1, format, args);
        const LogBinding& binding = LogServiceBinding();
        if (binding.service) written = binding.service->WriteLine(block, level) == 0;
    }
    return written;
}

}  // namespace log
}  // namespace hix
