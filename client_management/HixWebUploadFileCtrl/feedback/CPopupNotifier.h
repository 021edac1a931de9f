#pragma once

#include <mutex>
#include <string>

#include "hixsdk/HixFramework.h"
#include "hostaccess/HostServices.h"

namespace hix {

// The pop-up component: describes a window in JSON and hands it to the host's pop-up
// manager ("module.notifier"); the user's clicks come back to a CActionReciver.
//
// Call order: Init once at module start; then, per forbidden upload,
// StorePendingText followed by DisplayPending; Uninit when the module is uninitialised or
// released.
class CPopupNotifier {
public:
    CPopupNotifier() = default;
    CPopupNotifier(const CPopupNotifier&) = delete;
    CPopupNotifier& operator=(const CPopupNotifier&) = delete;
    ~CPopupNotifier() = default;

    // Finds the utility service and the pop-up manager and registers a new result
    // receiver with the manager. False when there is no pop-up manager. Running it again
    // replaces the interfaces and the receiver.
    bool Init();

    // Gives the receiver back: the pop-up manager is told to keep none (operation 5 with
    // null) and the module's reference is dropped, so that the manager holds nothing whose
    // code lives in this library once the module is gone. Pop-ups may still be shown; their
    // answers reach no one.
    void Uninit();

    // Describes a window showing text and hands it to the manager (operation 4 first, then
    // 3). True when the manager accepted the description.
    bool ShowPopup(std::string text);

    // Stores the text of the next pop-up, under popupLock.
    void StorePendingText(const std::string& text);

    // Under popupLock: when the manager and the utility service are present and a text is
    // pending, asks the host for permission (command 66562); when it is given, shows the
    // pending text and then closes the display sequence (manager operation 7).
    void DisplayPending();

    // The JSON window description for text, as handed to the manager.
    static std::string BuildWindowDescription(const std::string& text);

private:
    host::RofRef<NSFRAMEWORK::IPopupManager> popupManager;
    host::RofRef<NSFRAMEWORK::IActionReciver> actionReceiver;
    std::string pendingText;
    std::mutex popupLock;
    host::RofRef<NSFRAMEWORK::IUtilityService> utilityService;
};

}  // namespace hix
