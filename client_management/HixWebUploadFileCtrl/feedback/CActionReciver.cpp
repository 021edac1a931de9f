#include "feedback/CActionReciver.h"

#include <iostream>

namespace hix {

namespace {
// U+FF0C FULLWIDTH COMMA in code page 936.
constexpr const char* kFullWidthComma = "\xA3\xAC";
}  // namespace

void HIX_ROF_CALL CActionReciver::OnResult(uint32_t num, int32_t actionType, uint32_t windowId, const char* key) {
    std::ostream& out = std::cout;
    out << "Result:windowId=" << windowId << kFullWidthComma << "key=" << (key != nullptr ? key : "") << std::endl;
    switch (actionType) {
    case NSFRAMEWORK::kActionError:
        out << "Result:PopWin error,error code" << num << std::endl;
        break;
    case NSFRAMEWORK::kActionClose:
        out << "Result:PopWin Close num=" << num << std::endl;
        break;
    case NSFRAMEWORK::kActionButton:
        out << "Result:PopWin click button " << num << std::endl;
        break;
    case NSFRAMEWORK::kActionTextButton:
        out << "Result:PopWin click text button" << num << std::endl;
        break;
    case NSFRAMEWORK::kActionCheckbox:
        out << "Result:PopWin Check checkbox" << num << std::endl;
        break;
    default:
        out << "Result:PopWin Action Type=" << actionType << " Num=" << num << std::endl;
        break;
    }
}

}  // namespace hix
