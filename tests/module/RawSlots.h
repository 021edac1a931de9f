// Calls a table entry by position, as a C host does: the object's first word points at its
// table, and entry N is called with the kit's member-function convention.
#pragma once

#include "hixsdk/HixAbi.h"

template <class R, class... A>
R CallSlot(const void* object, int slot, A... args) {
    using Fn = R(HIX_KIT_CALL*)(const void*, A...);
    Fn fn = (*static_cast<Fn* const*>(object))[slot];
    return fn(object, args...);
}

// Slot positions of the module's faces.
namespace slot {
constexpr int kModuleInit = 0, kRelease = 1, kOnModulePolicyData = 2, kAddFilterFlags = 3, kResetFilterFlags = 4,
              kGetFilterFlags = 5, kGetNetFilterHandler = 6, kGetIoFilterHandler = 7, kUninit = 8,
              kOnModulePolicy = 9, kOnHttpRecevice = 10, kOnPayloadEvent = 11, kOnOptionalPayloadEvent = 12,
              kOnRecordEvent = 13;
constexpr int kAcceptsEvents = 0, kOnNetFilterEvent = 1, kOnNetFilterNotify = 2;  // INetFilterHandler
constexpr int kOnIoFilter = 0;                                                    // IIoFilterHandler
constexpr int kOnTimerOut = 0;                                                    // ITimerOutHandler
}  // namespace slot
