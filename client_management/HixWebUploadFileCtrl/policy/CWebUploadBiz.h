#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "feedback/CPopupNotifier.h"
#include "hixsdk/HixModuleKit.h"
#include "http/CHttpWebUploadParser.h"
#include "http/UploadFile.h"
#include "http/UploadRequest.h"
#include "policy/CDlpPreventLeakageBiz.h"
#include "policy/WebUploadPolicy.h"
#include "settings/UploadSettings.h"

namespace hix {

// Turns one captured HTTP request into a verdict: parses it, captures it for diagnosis
// when the settings file asks, decides file by file (large-file rule, white list, content
// inspection), reports the decision and shows the policy message for a forbidden upload.
// One request is parsed and decided at a time.
class CWebUploadBiz {
public:
    CWebUploadBiz() = default;
    CWebUploadBiz(const CWebUploadBiz&) = delete;
    CWebUploadBiz& operator=(const CWebUploadBiz&) = delete;

    // Pop-up component, content-inspection engine, debug-capture setting.
    void Init();
    // The request pipeline; answers an UploadVerdict.
    uint32_t DoPolicy(const WebUploadPolicy& policy, const DLPSUBMODULE::NetFilterEvent& event,
                      const DLPSUBMODULE::HttpRequestPayload& payload);
    // Unloads the content-inspection engine, under the request lock so that no inspection
    // is asking it meanwhile, and gives the pop-up receiver back.
    void Uninit();

    // Appends the extensions of every white-list entry that matches the request (an empty
    // string for an entry that white-lists every extension).
    static void MatchWhiteUrlList(const DLPSUBMODULE::NetFilterEvent& event, const UploadRequest& request,
                                  const std::vector<WhiteUrlEntry>& whiteUrlList, std::vector<std::string>& matchExtList);
    static bool IsExtensionInList(const std::vector<std::string>& matchExtList, const UploadFile& file);
    // The pop-up text "<file name><message>\n", cut at a UTF-8 character boundary so that it
    // never exceeds kPopupTextLimit bytes.
    static std::string ComposePopupText(const std::string& fileNameUtf8, const std::string& message);
    static constexpr size_t kPopupTextLimit = 1023;

    // [Debug] Mode of the settings file: which captured buffers are written to files.
    static constexpr uint32_t kDebugCaptureOff = 0;      // none
    static constexpr uint32_t kDebugCaptureUploads = 1;  // POST or PUT multipart or octet-stream uploads
    static constexpr uint32_t kDebugCapturePostPut = 2;  // any POST or PUT request; above 2, every buffer
    // Writes the captured request to its own file when the debug mode asks for it.
    void WriteDebugData(const char* data, uint32_t length);
    uint32_t DebugMode() const { return debugMode_; }

private:
    // A request's verdict and the file its record and pop-up name (none: SIZE_MAX).
    struct RequestDecision {
        uint32_t verdict;
        size_t file;
    };
    uint32_t DecideBuffer(const WebUploadPolicy& policy, const DLPSUBMODULE::NetFilterEvent& event,
                          const DLPSUBMODULE::HttpRequestPayload& payload);
    RequestDecision DecideRequest(const WebUploadPolicy& policy, const DLPSUBMODULE::NetFilterEvent& event,
                                  const UploadRequest& request);
    // Forbids the buffer for an anomaly that no setting lets through: one log line, one
    // record, the pop-up.
    uint32_t RefuseBuffer(const WebUploadPolicy& policy, UploadAnomaly anomaly);
    void Report(const std::string& uploadUrl, const std::string& fileName, bool allowed);
    void ShowMessage(const std::string& fileName, const std::string& message);
    void ReadSettings();

    CHttpWebUploadParser parser_;
    CPopupNotifier popup_;
    CDlpPreventLeakageBiz dlp_;
    uint32_t debugMode_ = kDebugCaptureOff;
    UploadSettings uploadSettings_ = UploadSettings::Defaults();
    std::mutex requestLock_;
};

}  // namespace hix
