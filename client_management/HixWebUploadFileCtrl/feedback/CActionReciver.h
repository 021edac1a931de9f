#pragma once

#include <cstdint>

#include "feedback/RofObjectImpl.h"

namespace hix {

// Receives the user's actions on the module's pop-up windows and prints them to standard
// output. Called by the host's pop-up manager on any of its threads; touches no module
// state.
class CActionReciver final
    : public PopUpWindow::defaultActionReciverImpl<CActionReciver, Base::default_object_creator<CActionReciver>> {
public:
    // IActionReciver
    void HIX_ROF_CALL OnResult(uint32_t num, int32_t actionType, uint32_t windowId, const char* key) override;

    // Current reference count (for diagnostics and tests).
    int32_t GetRefCount() const { return RefCount(); }

private:
    friend struct Base::default_object_creator<CActionReciver>;
    CActionReciver() = default;
    ~CActionReciver() = default;
};

}  // namespace hix
