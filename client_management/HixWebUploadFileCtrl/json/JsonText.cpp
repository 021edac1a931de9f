#include "json/internal/JsonText.h"

#include <memory>
#include <new>

#include "platform/Platform.h"

namespace hix {
namespace json {

namespace {

// Converts through the terminator (length -1), so the answer is the text without it.
std::string WideToCodePage(uint32_t codePage, const wchar_t* text) {
    if (!text || !*text) return std::string();
    int needed = platform::WideToMultiByte(codePage, text, -1, nullptr, 0);
    if (needed <= 0) return std::string();
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<size_t>(needed)]);
    if (!buffer) return std::string();
    int written = platform::WideToMultiByte(codePage, text, -1, buffer.get(), needed);
    if (written <= 0) return std::string();
    buffer[static_cast<size_t>(written) - 1] = '\0';
    try {
        return std::string(buffer.get());
    } catch (...) {
        return std::string();
    }
}

}  // namespace

std::string WideToAnsi(const wchar_t* text) { return WideToCodePage(platform::kCodePageAnsi, text); }

std::string WideToUtf8(const wchar_t* text) { return WideToCodePage(platform::kCodePageUtf8, text); }

std::wstring AnsiToWide(const std::string& text) {
    if (text.empty()) return std::wstring();
    int needed = platform::MultiByteToWide(platform::kCodePageAnsi, text.c_str(), -1, nullptr, 0);
    if (needed <= 0) return std::wstring();
    std::unique_ptr<wchar_t[]> buffer(new (std::nothrow) wchar_t[static_cast<size_t>(needed)]);
    if (!buffer) return std::wstring();
    int written = platform::MultiByteToWide(platform::kCodePageAnsi, text.c_str(), -1, buffer.get(), needed);
    if (written <= 0) return std::wstring();
    buffer[static_cast<size_t>(written) - 1] = L'\0';
    try {
        return std::wstring(buffer.get());
    } catch (...) {
        return std::wstring();
    }
}

}  // namespace json
}  // namespace hix
