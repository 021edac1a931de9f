// The exports every framework library has beside its own: the configuration entry and the
// live-object count (see FrameworkNames.h).
#pragma once

#include <cstdint>

#include "hixsdk/HixAbi.h"

extern "C" {
HIX_DLL_EXPORT int32_t HIX_C_CALL HixHostConfigure(const char* jsonText);
HIX_DLL_EXPORT int32_t HIX_C_CALL HixHostLiveObjects();
}
