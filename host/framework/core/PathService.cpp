#include "framework/core/PathService.h"

#include <mutex>
#include <set>
#include <string>

#include "framework/common/CodePageConverter.h"
#include "framework/common/ConfigStore.h"

namespace hixfw {
namespace {

// Every path handed out is kept, so a pointer stays valid after a new configuration.
const wchar_t* Intern(const std::wstring& text) {
    static std::mutex lock;
    static std::set<std::wstring> texts;
    std::lock_guard<std::mutex> guard(lock);
    return texts.insert(text).first->c_str();
}

}  // namespace

const wchar_t* HIX_ROF_CALL PathService::GetPath(uint32_t folderId, uint32_t) {
    try {
        auto config = ConfigStore::Instance().Current();
        std::string folder;
        if (folderId == NSFRAMEWORK::kFolderProgram) folder = config->programFolder;
        else if (folderId == NSFRAMEWORK::kFolderLogSettings) folder = config->logSettingsFolder;
        return Intern(CodePageConverter::Utf8ToWide(folder));
    } catch (...) {
        return L"";
    }
}

}  // namespace hixfw
