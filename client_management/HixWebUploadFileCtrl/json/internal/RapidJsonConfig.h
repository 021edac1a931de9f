// rapidjson configuration of the module build. The settings themselves are compiler
// definitions of the module's objects (client_management/HixWebUploadFileCtrl/CMakeLists.txt),
// so they hold in every translation unit whatever rapidjson header it includes first; this
// header states them and stops a module build that lacks them. Outside the module build it
// changes nothing.
//
// RAPIDJSON_ASSERT: the module is loaded into the host's process, and an assertion inside
// rapidjson must never abort that process. The toolkit checks a value's kind before every
// typed access, so no assertion is reached from our code; should one be reached all the
// same, it does nothing (as in a release build of rapidjson).
//
// RAPIDJSON_HAS_STDSTRING: 0, rapidjson's default. The toolkit's exported instantiation
// (json/HixJsonTypes.cpp and its export list) has the members of that setting.
#pragma once

#if defined(HIX_BUILDING_MODULE)
#if !defined(RAPIDJSON_ASSERT) || !defined(RAPIDJSON_HAS_STDSTRING) || RAPIDJSON_HAS_STDSTRING != 0
#error "the module build defines RAPIDJSON_ASSERT and RAPIDJSON_HAS_STDSTRING=0 for every translation unit"
#endif
#endif
