#include "Decision.h"

namespace hixcli {

std::string VerdictText(int32_t verdict) {
    switch (verdict) {
    case 0: return "not handled";
    case 1: return "allowed";
    case 2: return "forbidden";
    default: return "verdict " + std::to_string(verdict);
    }
}

}  // namespace hixcli
