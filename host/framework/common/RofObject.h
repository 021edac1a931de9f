// Reference-counted implementation of one framework interface (ISmartUnknown in slot order:
// AddRef, Release, QueryInterface). Each factory call creates a new object holding one
// reference; the last Release destroys it. QueryInterface answers the object's own
// interface id and the generic object id with a new reference, anything else with
// E_NOINTERFACE and a null answer.
#pragma once

#include <atomic>
#include <cstdint>

#include "hixsdk/HixFramework.h"

namespace hixfw {

// Objects of this library not yet destroyed (HixHostLiveObjects).
std::atomic<int32_t>& LiveObjectCount();

template <class Interface>
class RofObject : public Interface {
public:
    explicit RofObject(const Base::RofIid& iid) : iid_(iid) { ++LiveObjectCount(); }
    virtual ~RofObject() { --LiveObjectCount(); }
    RofObject(const RofObject&) = delete;
    RofObject& operator=(const RofObject&) = delete;

    // ISmartUnknown
    uint32_t HIX_ROF_CALL AddRef() override { return ++refs_; }
    uint32_t HIX_ROF_CALL Release() override {
        uint32_t left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    int32_t HIX_ROF_CALL QueryInterface(const Base::RofIid* iid, void** out) override {
        if (!out) return Base::kRofFail;
        *out = nullptr;
        if (!iid || !(*iid == iid_ || *iid == Base::IID_RofObject)) return Base::kRofNoInterface;
        AddRef();
        *out = static_cast<Interface*>(this);
        return Base::kRofOk;
    }

private:
    const Base::RofIid iid_;
    std::atomic<uint32_t> refs_{1};
};

}  // namespace hixfw
