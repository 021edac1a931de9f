#pragma once

#include <string>

#include "hixsdk/HixFramework.h"
#include "http/FileBytes.h"
#include "platform/Platform.h"

namespace hix {

// Asks the host's content-inspection engine "Kestrum.dll" whether the content of one
// uploaded file is cleared for sending. The engine is loaded from the agent's program
// folder once the host has vouched for its signature.
class CDlpPreventLeakageBiz {
public:
    CDlpPreventLeakageBiz() = default;
    CDlpPreventLeakageBiz(const CDlpPreventLeakageBiz&) = delete;
    CDlpPreventLeakageBiz& operator=(const CDlpPreventLeakageBiz&) = delete;

    // Locates, checks and loads the engine; no engine when any step fails.
    void Init();
    // kVerdictAllowed when the content is cleared, kVerdictForbidden when it is not (also
    // without engine or data).
    int DoProcess(const std::string& fileName, const FileBytes& fileData);
    // Frees the engine library and forgets its entry point. The caller keeps DoProcess
    // from running meanwhile.
    void Uninit();

private:
    NSFRAMEWORK::GetSendCountFn sendCountEntry_ = nullptr;
    platform::LibraryHandle engineModule_ = nullptr;
};

}  // namespace hix
