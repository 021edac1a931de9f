#include "log/CSmartStream.h"

#include "log/CLogSettings.h"
#include "log/CModuleLog.h"

namespace Base {

CSmartStream::CSmartStream(int32_t level) : std::wostream(nullptr), level_(level) { rdbuf(&buffer_); }

CSmartStream::~CSmartStream() {
    try {
        const std::wstring text = buffer_.str();
        if (!text.empty() && level_ >= hix::log::CLogSettings::Instance().LogLevel())
            hix::log::CModuleLog::WriteStreamText(level_, text);
    } catch (...) {
        // Nothing of the log reaches the statement's caller.
    }
}

}  // namespace Base
