#include "framework/common/UtilityService.h"

#include <cstring>
#include <string>

#include "framework/common/CodePageConverter.h"
#include "framework/common/ConfigStore.h"

namespace hixfw {
namespace {

int32_t WideToCodePage(NSFRAMEWORK::TextConversionParams& p) {
    if (!p.destination || (!p.source && p.sourceLength > 0)) return Base::kRofFail;
    std::string text;
    if (!CodePageConverter::FromWide(p.codePage, static_cast<const wchar_t*>(p.source), p.sourceLength, text))
        return Base::kRofFail;
    if (text.size() + 1 > p.destinationCapacity) return Base::kRofFail;
    std::memcpy(p.destination, text.data(), text.size());
    static_cast<char*>(p.destination)[text.size()] = '\0';
    return Base::kRofOk;
}

int32_t CodePageToWide(NSFRAMEWORK::TextConversionParams& p) {
    if (!p.destination || (!p.source && p.sourceLength > 0)) return Base::kRofFail;
    std::wstring text;
    if (!CodePageConverter::ToWide(p.codePage, static_cast<const char*>(p.source), p.sourceLength, text))
        return Base::kRofFail;
    if (text.size() + 1 > p.destinationCapacity) return Base::kRofFail;
    std::memcpy(p.destination, text.data(), text.size() * sizeof(wchar_t));
    static_cast<wchar_t*>(p.destination)[text.size()] = L'\0';
    return Base::kRofOk;
}

}  // namespace

int32_t HIX_ROF_CALL UtilityService::Execute(uint32_t command, void* parameters) {
    if (!parameters) return Base::kRofFail;
    try {
        switch (command) {
        case NSFRAMEWORK::kCmdWideToCodePage:
            return WideToCodePage(*static_cast<NSFRAMEWORK::TextConversionParams*>(parameters));
        case NSFRAMEWORK::kCmdCodePageToWide:
            return CodePageToWide(*static_cast<NSFRAMEWORK::TextConversionParams*>(parameters));
        case NSFRAMEWORK::kCmdPopupPermission:
            *static_cast<int32_t*>(parameters) = ConfigStore::Instance().Current()->popupPermission;
            return Base::kRofOk;
        default:
            return Base::kRofFail;
        }
    } catch (...) {
        return Base::kRofFail;
    }
}

}  // namespace hixfw
