// rapidjson configuration of the module build. Every module file that uses rapidjson reaches
// it through json/HixJsonTypes.h (or includes this header first), so that the settings are
// the same in every translation unit.
//
// RAPIDJSON_ASSERT: the module is loaded into the host's process, and an assertion inside
// rapidjson must never abort that process. The toolkit checks a value's kind before every
// typed access, so no assertion is reached from our code; should one be reached all the
// same, it does nothing (as in a release build of rapidjson).
#pragma once

#if defined(HIX_BUILDING_MODULE) && !defined(RAPIDJSON_ASSERT)
#define RAPIDJSON_ASSERT(x) static_cast<void>(0)
#endif
