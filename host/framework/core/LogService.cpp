#include "framework/core/LogService.h"

#include "framework/common/CodePageConverter.h"
#include "framework/common/ConfigStore.h"
#include "framework/common/HostClock.h"
#include "framework/common/RecordFile.h"
#include "framework/common/ThreadCapture.h"

namespace hixfw {
namespace {

std::string Escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

bool LogService::Record(const char* kind, int32_t level, const std::string& text) {
    std::string name;
    {
        std::lock_guard<std::mutex> guard(lock_);
        name = moduleName_;
    }
    std::string line = HostClock::Timestamp() + "\t" + kind + "\t" + std::to_string(level) + "\t" + Escape(name) +
                       "\t" + Escape(text);
    auto config = ConfigStore::Instance().Current();
    return config->logFile.empty() || RecordFile::AppendLine(config->logFile, line);
}

int32_t HIX_ROF_CALL LogService::SetModuleName(const wchar_t* name, uint32_t) {
    try {
        std::string utf8 = name ? CodePageConverter::WideToUtf8(name) : std::string();
        {
            std::lock_guard<std::mutex> guard(lock_);
            moduleName_ = utf8;
        }
        Record("NAME", 0, utf8);
        return Base::kRofOk;
    } catch (...) {
        return Base::kRofFail;
    }
}

int32_t HIX_ROF_CALL LogService::Flush() {
    try {
        Record("FLUSH", 0, std::string());
        return Base::kRofOk;
    } catch (...) {
        return Base::kRofFail;
    }
}

int32_t HIX_ROF_CALL LogService::SetThreshold(int32_t level) {
    try {
        Record("THRESHOLD", level, std::string());
        return Base::kRofOk;
    } catch (...) {
        return Base::kRofFail;
    }
}

int32_t HIX_ROF_CALL LogService::SetOptions(const uint32_t* fourValues) {
    if (!fourValues) return Base::kRofFail;
    try {
        std::string text;
        for (int i = 0; i < 4; ++i) text += (i ? "," : "") + std::to_string(fourValues[i]);
        Record("OPTIONS", 0, text);
        return Base::kRofOk;
    } catch (...) {
        return Base::kRofFail;
    }
}

int32_t HIX_ROF_CALL LogService::WriteLine(const wchar_t* line, int32_t level) {
    if (!line) return Base::kRofFail;
    try {
        int32_t answer = ConfigStore::Instance().Current()->logWriteAnswer;
        if (answer != 0) return answer;
        std::string text = CodePageConverter::WideToUtf8(line);
        ThreadCapture::Emit("LINE", text.data(), text.size());
        // A line the log file did not take is answered as not written.
        return Record("LINE", level, text) ? Base::kRofOk : Base::kRofFail;
    } catch (...) {
        return Base::kRofFail;
    }
}

}  // namespace hixfw
