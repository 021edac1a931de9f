#include "module/HostServices.h"

#include <vector>

#include "module/CHostFramework.h"
#include "platform/Platform.h"

namespace hix {
namespace host {
namespace {

constexpr uint32_t kCodePage936 = 936;
constexpr uint32_t kCodePageUtf8 = 65001;

std::wstring CodePageToWide(uint32_t codePage, const std::string& text) {
    NSFRAMEWORK::IUtilityService* utility = FrameworkUtility();
    if (!utility || text.empty()) return std::wstring();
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

std::string WideToCodePage(uint32_t codePage, const std::wstring& text) {
    NSFRAMEWORK::IUtilityService* utility = FrameworkUtility();
    if (!utility || text.empty()) return std::string();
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

std::wstring GetFolderPath(uint32_t folderId) {
    RofRef<NSFRAMEWORK::IPathService> paths(
        CreateService<NSFRAMEWORK::IPathService>(NSFRAMEWORK::kServiceCore, NSFRAMEWORK::IID_PathService));
    if (!paths) return std::wstring();
    const wchar_t* path = paths->GetPath(folderId, 0);
    return path ? std::wstring(path) : std::wstring();
}

std::wstring Cp936ToWide(const std::string& text) { return CodePageToWide(kCodePage936, text); }
std::string WideToCp936(const std::wstring& text) { return WideToCodePage(kCodePage936, text); }
std::wstring Utf8ToWide(const std::string& text) { return CodePageToWide(kCodePageUtf8, text); }
std::string WideToUtf8(const std::wstring& text) { return WideToCodePage(kCodePageUtf8, text); }

const std::string& ModuleNameUtf8() {
    static const std::string* const name = new std::string(WideToUtf8(L"HixWebUploadFileCtrl"));
    return *name;
}

}  // namespace host
}  // namespace hix
