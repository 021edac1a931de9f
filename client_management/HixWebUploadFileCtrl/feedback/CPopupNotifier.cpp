#include "feedback/CPopupNotifier.h"

#include <cstdint>

// Stops the build when the module's rapidjson settings are not given for this file.
#include "json/internal/RapidJsonConfig.h"
// The module's one rapidjson instantiation, declared before rapidjson is used: a copy
// instantiated here would be hidden and, merged with the exported one, hide it.
#include "json/HixJsonTypes.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "feedback/CActionReciver.h"

namespace hix {

using NSFRAMEWORK::IActionReciver;
using NSFRAMEWORK::IPopupManager;
using NSFRAMEWORK::IUtilityService;

bool CPopupNotifier::Init() {
    utilityService.reset(host::CreateService<IUtilityService>(NSFRAMEWORK::kServiceCore,
                                                                    NSFRAMEWORK::IID_UtilityService));
    popupManager.reset(
        host::CreateService<IPopupManager>(NSFRAMEWORK::kServiceNotifier, NSFRAMEWORK::IID_PopupManager));
    if (!popupManager) return false;

    // The new receiver starts at count 0; in the end it is held once, by actionReceiver.
    CActionReciver* receiver = CActionReciver::CreateInstance();
    void* object = nullptr;
    int32_t status = Base::kRofNoInterface;
    if (receiver != nullptr) {
        IActionReciver* face = receiver;
        status = face->QueryInterface(&Base::IID_RofObject, &object);
    }
    if (status == Base::kRofOk && object != nullptr) {
        auto* generic = static_cast<IActionReciver*>(object);
        generic->AddRef();
        void* answer = nullptr;
        if (generic->QueryInterface(&NSFRAMEWORK::IID_ActionReciver, &answer) != Base::kRofOk) answer = nullptr;
        actionReceiver.reset(static_cast<IActionReciver*>(answer));
        generic->Release();
        generic->Release();
    } else {
        if (object != nullptr) static_cast<IActionReciver*>(object)->Release();
        actionReceiver.reset();
    }

    popupManager->SetReceiver(actionReceiver.get());
    return true;
}

void CPopupNotifier::Uninit() {
    std::lock_guard<std::mutex> lock(popupLock);
    if (popupManager && actionReceiver) popupManager->SetReceiver(nullptr);
    actionReceiver.reset();
}

std::string CPopupNotifier::BuildWindowDescription(const std::string& text) {
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("type");
    writer.Int(7);
    writer.Key("common");
    writer.StartObject();
    writer.Key("modal");
    writer.Int(0);
    writer.EndObject();
    writer.Key("private");
    writer.StartObject();
    writer.Key("required");
    writer.StartObject();
    writer.Key("text");
    writer.StartObject();
    writer.Key("content");
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    writer.Key("button_right");
    writer.String("ids_upload_file_control_ok");
    writer.EndObject();
    writer.EndObject();
    writer.Key("option");
    writer.StartObject();
    writer.Key("text");
    writer.StartObject();
    writer.Key("windowtitle");
    writer.String("ids_upload_file_control_title");
    writer.EndObject();
    writer.Key("action");
    writer.StartObject();
    writer.Key("button_left");
    writer.Int(1);
    writer.Key("button_right");
    writer.Int(2);
    writer.EndObject();
    writer.EndObject();
    writer.EndObject();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool CPopupNotifier::ShowPopup(std::string text) {
    if (!popupManager) return false;
    popupManager->BeginWindow();
    const std::string description = BuildWindowDescription(text);
    return popupManager->ShowWindow(description.c_str()) >= 0;
}

void CPopupNotifier::StorePendingText(const std::string& text) {
    std::lock_guard<std::mutex> lock(popupLock);
    pendingText = text;
}

void CPopupNotifier::DisplayPending() {
    std::lock_guard<std::mutex> lock(popupLock);
    if (!popupManager || !utilityService || pendingText.empty()) return;
    int32_t answer = NSFRAMEWORK::kPopupPermitted;
    utilityService->Execute(NSFRAMEWORK::kCmdPopupPermission, &answer);
    if (answer == NSFRAMEWORK::kPopupRefused) return;
    ShowPopup(pendingText);
    popupManager->EndWindow();
}

}  // namespace hix
