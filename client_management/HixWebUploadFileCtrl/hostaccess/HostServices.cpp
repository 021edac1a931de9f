#include "hostaccess/HostServices.h"

#include <climits>
#include <vector>

#include "hostaccess/CHostFramework.h"
#include "platform/Platform.h"
#include "util/StringUtil.h"

namespace hix {
namespace host {
namespace {

// Without the host's utility service the texts are converted by the module itself, with
// the code-page conversion of util/StringUtil (the answer ends at its first NUL as well), so
// that no record or white-list entry is left empty; the missing service is noted for the
// log (TakeUtilityFallbackNotice).
NSFRAMEWORK::IUtilityService* UtilityOrNote() {
    NSFRAMEWORK::IUtilityService* utility = FrameworkUtility();
    if (!utility) CHostFramework::Instance().NoteMissingUtility();
    return utility;
}

std::wstring HostToWide(uint32_t codePage, const std::string& text) {
    if (text.empty()) return std::wstring();
    NSFRAMEWORK::IUtilityService* utility = UtilityOrNote();
    if (!utility) {
        if (text.size() > static_cast<size_t>(INT_MAX / 2)) return std::wstring();
        return CodePageToWide(codePage, text.data(), static_cast<int>(text.size()));
    }
    // Two wide units per byte plus four, zeroed: the answer is read up to its NUL.
    std::vector<wchar_t> destination(text.size() * 2 + 4, L'\0');
    NSFRAMEWORK::TextConversionParams params = {codePage,
                                                static_cast<uint32_t>(text.size()),
                                                static_cast<uint32_t>(destination.size()),
                                                0,
                                                text.data(),
                                                destination.data()};
    utility->Execute(NSFRAMEWORK::kCmdCodePageToWide, &params);
    destination.back() = L'\0';
    return std::wstring(destination.data());
}

std::string HostFromWide(uint32_t codePage, const std::wstring& text) {
    if (text.empty()) return std::string();
    NSFRAMEWORK::IUtilityService* utility = UtilityOrNote();
    if (!utility) {
        if (text.size() > static_cast<size_t>(INT_MAX / 4)) return std::string();
        return WideToCodePage(codePage, text.data(), static_cast<int>(text.size()));
    }
    // Four bytes per wide unit, plus room for the NUL, zeroed.
    std::vector<char> destination(text.size() * 4 + 4, '\0');
    NSFRAMEWORK::TextConversionParams params = {codePage,
                                                static_cast<uint32_t>(text.size()),
                                                static_cast<uint32_t>(destination.size()),
                                                0,
                                                text.data(),
                                                destination.data()};
    utility->Execute(NSFRAMEWORK::kCmdWideToCodePage, &params);
    destination.back() = '\0';
    return std::string(destination.data());
}

}  // namespace

void* CreateServiceInterface(const char* serviceName, const Base::RofIid& iid) {
    if (!serviceName) return nullptr;
    NSFRAMEWORK::IServiceRegistry* registry = CHostFramework::Instance().Registry();
    if (!registry) return nullptr;
    void* library = registry->FindService(serviceName);
    if (!library) return nullptr;
    auto factory = reinterpret_cast<NSFRAMEWORK::CreateRofObjectFn>(
        platform::FindExport(library, NSFRAMEWORK::kCreateRofObjectExport));
    if (!factory) return nullptr;
    void* out = nullptr;
    if (factory(&iid, &out) != Base::kRofOk) {
        if (out) static_cast<Base::ISmartUnknown*>(out)->Release();
        return nullptr;
    }
    return out;
}

NSFRAMEWORK::IUtilityService* FrameworkUtility() { return CHostFramework::Instance().Utility(); }

bool TakeUtilityFallbackNotice() { return CHostFramework::Instance().TakeMissingUtilityNotice(); }

std::wstring GetFolderPath(uint32_t folderId) {
    RofRef<NSFRAMEWORK::IPathService> paths(
        CreateService<NSFRAMEWORK::IPathService>(NSFRAMEWORK::kServiceCore, NSFRAMEWORK::IID_PathService));
    if (!paths) return std::wstring();
    const wchar_t* path = paths->GetPath(folderId, 0);
    return path ? std::wstring(path) : std::wstring();
}

std::wstring Cp936ToWide(const std::string& text) { return HostToWide(platform::kCodePage936, text); }
std::string WideToCp936(const std::wstring& text) { return HostFromWide(platform::kCodePage936, text); }
std::wstring Utf8ToWide(const std::string& text) { return HostToWide(platform::kCodePageUtf8, text); }
std::string WideToUtf8(const std::wstring& text) { return HostFromWide(platform::kCodePageUtf8, text); }

// ASCII, the same in UTF-8: built without a conversion, so that the log settings (which
// need it) never wait for the conversions (which may log).
const std::string& ModuleNameUtf8() {
    static const std::string* const name = new std::string("HixWebUploadFileCtrl");
    return *name;
}

}  // namespace host
}  // namespace hix
