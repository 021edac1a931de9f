// IPopupManager of "module.notifier".
//
// ShowWindow prints the description to standard output exactly as received, between the
// marker lines kBeginMarker and kEndMarker, and answers "popup.showStatus" of the
// configuration (default 0). When "popup.answer.enabled" is set and a receiver is
// registered, it then calls the receiver's OnResult(num, actionType, windowId, key) with the
// configured answer, on the calling thread, before returning.
//
// Every call is also appended to "files.popup" as one JSON line:
//   {"event":"begin"}  {"event":"show","description":"...","status":0}
//   {"event":"answer","num":5,"actionType":1,"windowId":12,"key":"ok"}
//   {"event":"end"}  {"event":"closeAll"}  {"event":"receiver","set":true}
#pragma once

#include <mutex>

#include "framework/common/RofObject.h"

namespace hixfw {

class PopupManager final : public RofObject<NSFRAMEWORK::IPopupManager> {
public:
    static constexpr const char* kBeginMarker = "----- hixhost pop-up window -----";
    static constexpr const char* kEndMarker = "----- end of pop-up window -----";

    PopupManager() : RofObject(NSFRAMEWORK::IID_PopupManager) {}
    ~PopupManager() override;

    // IPopupManager
    int32_t HIX_ROF_CALL ShowWindow(const char* description) override;
    int32_t HIX_ROF_CALL BeginWindow() override;
    int32_t HIX_ROF_CALL SetReceiver(NSFRAMEWORK::IActionReciver* receiver) override;
    int32_t HIX_ROF_CALL CloseAll() override;
    int32_t HIX_ROF_CALL EndWindow() override;

private:
    std::mutex lock_;
    NSFRAMEWORK::IActionReciver* receiver_ = nullptr;  // one reference held
};

}  // namespace hixfw
