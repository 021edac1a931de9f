#include "framework/common/LibraryExports.h"

#include <string>

#include "framework/common/ConfigStore.h"
#include "framework/common/RofObject.h"

namespace hixfw {

std::atomic<int32_t>& LiveObjectCount() {
    static std::atomic<int32_t> count{0};
    return count;
}

}  // namespace hixfw

extern "C" HIX_DLL_EXPORT int32_t HIX_C_CALL HixHostConfigure(const char* jsonText) {
    try {
        std::string error;
        return hixfw::ConfigStore::Instance().Apply(jsonText, &error) ? 0 : 1;
    } catch (...) {
        return 2;
    }
}

extern "C" HIX_DLL_EXPORT int32_t HIX_C_CALL HixHostLiveObjects() {
    return hixfw::LiveObjectCount().load();
}
