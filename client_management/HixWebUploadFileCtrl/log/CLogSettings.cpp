#include "log/CLogSettings.h"

#include <cstring>
#include <memory>

#include "hostaccess/HostServices.h"
#include "platform/Platform.h"
#include "util/StringUtil.h"

namespace hix {
namespace log {
namespace {

constexpr size_t kLineCapacity = 256;  // 255 bytes and the NUL

// One line of at most 255 bytes, as a text-stream getline does it: the newline is taken
// and not stored; a longer line keeps its first 255 bytes and ends the reading. A carriage
// return before the newline is dropped, as a Windows text stream does.
struct LineReader {
    FILE* file;
    bool atEnd = false;
    bool failed = false;

    void Read(char (&buffer)[kLineCapacity]) {
        std::memset(buffer, 0, sizeof(buffer));
        if (failed) return;
        size_t stored = 0;
        for (;;) {
            int c = std::fgetc(file);
            if (c == EOF) {
                atEnd = true;
                if (stored == 0) failed = true;
                break;
            }
            if (c == '\n') break;
            if (stored == kLineCapacity - 1) {
                failed = true;
                break;
            }
            buffer[stored++] = static_cast<char>(c);
        }
        if (stored > 0 && buffer[stored - 1] == '\r' && !failed) buffer[stored - 1] = '\0';
    }
};

}  // namespace

CLogSettings& CLogSettings::Instance() {
    alignas(CLogSettings) static unsigned char storage[sizeof(CLogSettings)];
    static CLogSettings* const instance = new (storage) CLogSettings();
    return *instance;
}

void CLogSettings::ReadSettings(FILE* file, const std::string& specificKey) {
    LineReader reader{file};
    bool specificSeen = false;
    while (!reader.atEnd) {
        char line[kLineCapacity];
        reader.Read(line);
        if (line[0] == '\0') break;
        const char* equals = std::strchr(line, '=');
        if (!equals) continue;
        const std::string key(line, static_cast<size_t>(equals - line));
        const char* value = equals + 1;
        if (key == "log_to_debugview") {
            logToDebugger_.store(std::strcmp(value, "1") == 0);
        } else if (key == specificKey) {
            specificSeen = true;
            logLevel_.store(ReadLeadingDecimal(value));
        } else if (key == "log_level" && !specificSeen) {
            logLevel_.store(ReadLeadingDecimal(value));
        }
    }
}

void CLogSettings::LoadLogSettings() {
    std::lock_guard<std::mutex> guard(settingsLock_);
    if (settingsLoaded_) return;
    host::RofRef<NSFRAMEWORK::IPathService> paths(
        host::CreateService<NSFRAMEWORK::IPathService>(NSFRAMEWORK::kServiceCore, NSFRAMEWORK::IID_PathService));
    if (!paths) return;
    settingsLoaded_ = true;

    const wchar_t* folder = paths->GetPath(NSFRAMEWORK::kFolderLogSettings, 0);
    std::wstring path = folder ? folder : L"";
    if (path.empty()) return;
    if (path.back() != L'\\') path += L'\\';
    path += L"dslog.dat";

    std::unique_ptr<FILE, int (*)(FILE*)> file(platform::OpenFile(path.c_str(), L"rt", platform::FileShare::Read),
                                               &std::fclose);
    if (!file) return;
    ReadSettings(file.get(), host::ModuleNameUtf8() + "_log_level");
}

}  // namespace log
}  // namespace hix
