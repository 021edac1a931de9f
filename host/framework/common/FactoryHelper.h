// The body of a library's CreateRofObject: one entry per interface id that it answers.
#pragma once

#include <string>

#include "framework/common/ConfigStore.h"
#include "hixsdk/HixFramework.h"

namespace hixfw {

struct FactoryEntry {
    const Base::RofIid* iid;
    const char* interfaceName;  // name under "interfaces" in the configuration
    Base::ISmartUnknown* (*create)();
};

// Fills *out with a new object for iid (one reference), or leaves it null: kRofNoInterface
// for an id the library does not answer or an interface switched off.
template <size_t N>
int32_t CreateFromTable(const char* owner, const FactoryEntry (&table)[N], const Base::RofIid* iid, void** out) {
    if (!out) return Base::kRofFail;
    *out = nullptr;
    if (!iid) return Base::kRofFail;
    try {
        auto config = ConfigStore::Instance().Current();
        for (const FactoryEntry& e : table) {
            if (!(*e.iid == *iid)) continue;
            if (!config->InterfaceOn(owner, e.interfaceName)) return Base::kRofNoInterface;
            *out = e.create();
            return *out ? Base::kRofOk : Base::kRofFail;
        }
    } catch (...) {
        *out = nullptr;
        return Base::kRofFail;
    }
    return Base::kRofNoInterface;
}

}  // namespace hixfw
