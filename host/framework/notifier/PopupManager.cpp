#include "framework/notifier/PopupManager.h"

#include <cstdio>
#include <string>

#include "framework/common/ConfigStore.h"
#include "framework/common/JsonText.h"
#include "framework/common/RecordFile.h"
#include "framework/common/ThreadCapture.h"

namespace hixfw {
namespace {

void RecordEvent(const std::string& members) {
    RecordFile::AppendLine(ConfigStore::Instance().Current()->popupFile, "{" + members + "}");
}

}  // namespace

PopupManager::~PopupManager() {
    if (receiver_) receiver_->Release();
}

int32_t HIX_ROF_CALL PopupManager::ShowWindow(const char* description) {
    try {
        auto config = ConfigStore::Instance().Current();
        std::string text = description ? description : "";
        std::fprintf(stdout, "%s\n", kBeginMarker);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fprintf(stdout, "\n%s\n", kEndMarker);
        std::fflush(stdout);
        ThreadCapture::Emit("SHOW", text.data(), text.size());
        int32_t status = config->showWindowStatus;
        RecordEvent("\"event\":\"show\",\"description\":" + JsonText::Quote(text) +
                    ",\"status\":" + std::to_string(status));
        if (config->answerEnabled) {
            NSFRAMEWORK::IActionReciver* receiver = nullptr;
            {
                std::lock_guard<std::mutex> guard(lock_);
                receiver = receiver_;
                if (receiver) receiver->AddRef();
            }
            if (receiver) {
                RecordEvent("\"event\":\"answer\",\"num\":" + std::to_string(config->answerNum) +
                            ",\"actionType\":" + std::to_string(config->answerActionType) +
                            ",\"windowId\":" + std::to_string(config->answerWindowId) +
                            ",\"key\":" + JsonText::Quote(config->answerKey));
                receiver->OnResult(config->answerNum, config->answerActionType, config->answerWindowId,
                                   config->answerKey.c_str());
                receiver->Release();
            }
        }
        return status;
    } catch (...) {
        return -1;
    }
}

int32_t HIX_ROF_CALL PopupManager::BeginWindow() {
    try {
        RecordEvent("\"event\":\"begin\"");
    } catch (...) {
    }
    return Base::kRofOk;
}

int32_t HIX_ROF_CALL PopupManager::SetReceiver(NSFRAMEWORK::IActionReciver* receiver) {
    if (receiver) receiver->AddRef();
    NSFRAMEWORK::IActionReciver* previous;
    {
        std::lock_guard<std::mutex> guard(lock_);
        previous = receiver_;
        receiver_ = receiver;
    }
    if (previous) previous->Release();
    try {
        RecordEvent(std::string("\"event\":\"receiver\",\"set\":") + (receiver ? "true" : "false"));
    } catch (...) {
    }
    return Base::kRofOk;
}

int32_t HIX_ROF_CALL PopupManager::CloseAll() {
    try {
        RecordEvent("\"event\":\"closeAll\"");
    } catch (...) {
    }
    return Base::kRofOk;
}

int32_t HIX_ROF_CALL PopupManager::EndWindow() {
    try {
        RecordEvent("\"event\":\"end\"");
    } catch (...) {
    }
    return Base::kRofOk;
}

}  // namespace hixfw
