#include "DebugOutputCapture.h"

#include <fstream>
#include <mutex>
#include <sstream>

#if defined(_WIN32)

namespace {

constexpr DWORD kPrintWide = 0x4001000A;  // DBG_PRINTEXCEPTION_WIDE_C
constexpr DWORD kPrintAnsi = 0x40010006;  // DBG_PRINTEXCEPTION_C

std::mutex g_lock;
std::wstring g_text;
bool g_sawWide = false;

std::string Utf8(const std::wstring& wide) {
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &out[0], n, nullptr, nullptr);
    return out;
}

}  // namespace

LONG CALLBACK DebugOutputCapture::Handler(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (record->NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
    const size_t length = static_cast<size_t>(record->ExceptionInformation[0]);
    const auto address = record->ExceptionInformation[1];
    std::lock_guard<std::mutex> guard(g_lock);
    if (record->ExceptionCode == kPrintWide) {
        // Length counts the terminating NUL.
        g_text.append(reinterpret_cast<const wchar_t*>(address), length ? length - 1 : 0);
        g_sawWide = true;
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    if (record->ExceptionCode == kPrintAnsi) {
        // The narrow copy of a wide text already seen is skipped.
        if (!g_sawWide) {
            const char* text = reinterpret_cast<const char*>(address);
            int n = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length ? length - 1 : 0), nullptr, 0);
            std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
            if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length - 1), &wide[0], n);
            g_text += wide;
        }
        g_sawWide = false;
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

DebugOutputCapture::DebugOutputCapture() {
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_text.clear();
        g_sawWide = false;
    }
    handler_ = AddVectoredExceptionHandler(1, &DebugOutputCapture::Handler);
}

DebugOutputCapture::~DebugOutputCapture() {
    if (handler_) RemoveVectoredExceptionHandler(handler_);
}

std::string DebugOutputCapture::Text() {
    std::lock_guard<std::mutex> guard(g_lock);
    return Utf8(g_text);
}

#else

DebugOutputCapture::DebugOutputCapture() {
    char name[] = "/tmp/hix-debug-output-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) return;
    path_ = name;
    std::fflush(stderr);
    savedStderr_ = dup(2);
    dup2(fd, 2);
    close(fd);
}

DebugOutputCapture::~DebugOutputCapture() {
    if (savedStderr_ >= 0) {
        std::fflush(stderr);
        dup2(savedStderr_, 2);
        close(savedStderr_);
    }
    if (!path_.empty()) unlink(path_.c_str());
}

std::string DebugOutputCapture::Text() {
    std::fflush(stderr);
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

#endif
