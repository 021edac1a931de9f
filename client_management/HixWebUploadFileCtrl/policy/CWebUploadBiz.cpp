#include "policy/CWebUploadBiz.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "feedback/CWebUploadReport.h"
#include "hostaccess/HostServices.h"
#include "log/DecisionWording.h"
#include "log/ModuleLog.h"
#include "platform/Platform.h"
#include "policy/CDebugCapture.h"
#include "settings/WebmailHosts.h"
#include "util/StringUtil.h"

namespace hix {

namespace {

// The function name the decision's log lines carry; readers of the log find a request's
// decision lines by it.
constexpr const wchar_t* kDecisionFunction = L"CWebUploadBiz::DoPolicy::<lambda_1>::operator ()";
constexpr uint64_t kMebibyte = 1048576;

std::wstring Wide(const std::string& cp936) { return host::Cp936ToWide(cp936); }

// Length of the longest prefix of text, at most limit bytes, that does not end inside a
// UTF-8 sequence.
size_t Utf8Prefix(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text.size();
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

// The text up to its first NUL, as a "%s" conversion reads it.
std::string UpToNul(const std::string& text) { return std::string(text.c_str()); }

// The file a request decided as a whole is recorded under: its first named file (typed form
// fields and a cloud upload's metadata part, files without a name, often come before it),
// else its first; SIZE_MAX for none.
size_t RecordedFile(const std::vector<UploadFile>& files, size_t first, size_t end) {
    for (size_t i = first; i < end; ++i) {
        if (!files[i].fileName.empty()) return i;
    }
    return first < end ? first : SIZE_MAX;
}

}  // namespace

void CWebUploadBiz::Init() {
    popup_.Init();
    dlp_.Init();
    ReadSettings();
}

void CWebUploadBiz::ReadSettings() {
    std::wstring folder = host::GetFolderPath(NSFRAMEWORK::kFolderProgram);
    if (folder.empty()) return;
    std::wstring path = JoinPath(JoinPath(folder, L"hix"), L"HixWebUploadFileCtrl") + L".ini";
    parser_.SetWebmailHosts(ReadWebmailHosts(path));
    uploadSettings_ = UploadSettings::Read(path);
    parser_.SetUploadSettings(uploadSettings_);

    std::wstring normalized = path;
    NormalizePath(normalized, kPathStripQuotes);
    uint32_t attributes = GetFileAttributesLong(normalized);
    if (attributes == platform::kInvalidFileAttributes || (attributes & platform::kFileAttributeDirectory))
        return;
    debugMode_ = platform::GetPrivateProfileInt(L"Debug", L"Mode", kDebugCaptureUploads, path.c_str());
}

void CWebUploadBiz::Uninit() {
    std::lock_guard<std::mutex> lock(requestLock_);
    dlp_.Uninit();
    popup_.Uninit();
}

uint32_t CWebUploadBiz::DoPolicy(const WebUploadPolicy& policy, const DLPSUBMODULE::NetFilterEvent& event,
                                 const DLPSUBMODULE::HttpRequestPayload& payload) {
    std::lock_guard<std::mutex> lock(requestLock_);
    if (event.subKind != DLPSUBMODULE::kSubKindUpload || !policy.enabled) return DLPSUBMODULE::kVerdictNotHandled;
    try {
        return DecideBuffer(policy, event, payload);
    } catch (...) {
        // Memory ran out while deciding (or the decision failed otherwise): the request
        // may carry a file that was not seen whole.
        HIX_LOG(log::kLevelFailure, kDecisionFunction, L"" HIX_DECISION_ANOMALY "%s" HIX_DECISION_ANOMALY_FORBIDDEN,
                WideFromUtf8(UploadAnomalyName(UploadAnomaly::OutOfMemory)).c_str());
        return DLPSUBMODULE::kVerdictForbidden;
    }
}

uint32_t CWebUploadBiz::DecideBuffer(const WebUploadPolicy& policy, const DLPSUBMODULE::NetFilterEvent& event,
                                     const DLPSUBMODULE::HttpRequestPayload& payload) {
    parser_.BeginRequest();
    // A file above a forbidding limit decides its request: the rest of its body is not read.
    const uint64_t limit = static_cast<uint64_t>(policy.largeFileMaxMB) * kMebibyte;
    parser_.SetForbiddingSizeLimit(policy.largeFileEnabled && !policy.largeFilePermit ? limit : UINT64_MAX);
    // Coded content is decoded up to one byte beyond the limit (the settings' bound when the
    // large-file rule is off): a file that decodes to more counts as large.
    parser_.SetDecodeLimit(policy.largeFileEnabled ? limit + 1 : uploadSettings_.decodeLimit);
    // The digests are taken as the bytes arrive, for files within the size rule.
    parser_.SetDigestLimit(policy.largeFileEnabled ? limit : UINT64_MAX);
    if (payload.data) parser_.Execute(payload.data, payload.length);
    WriteDebugData(payload.data, payload.length);
    if (parser_.Failed()) {
        HIX_LOG(log::kLevelFailure, kDecisionFunction, L"" HIX_DECISION_ANOMALY "%s" HIX_DECISION_ANOMALY_FORBIDDEN,
                WideFromUtf8(UploadAnomalyName(UploadAnomaly::OutOfMemory)).c_str());
        return RefuseBuffer(policy, UploadAnomaly::OutOfMemory);
    }
    if (parser_.BufferAnomaly() != UploadAnomaly::None) {
        HIX_LOG(log::kLevelProgress, kDecisionFunction, L"" HIX_DECISION_ANOMALY "%s" HIX_DECISION_ANOMALY_FORBIDDEN,
                WideFromUtf8(UploadAnomalyName(parser_.BufferAnomaly())).c_str());
        return RefuseBuffer(policy, parser_.BufferAnomaly());
    }
    const std::vector<UploadRequest>& requests = parser_.Requests();
    if (requests.empty()) return DLPSUBMODULE::kVerdictNotHandled;

    // Every request of the buffer is decided and reported; the strictest verdict wins, and
    // the pop-up names the file that decided the first refusal.
    const std::vector<UploadFile>& files = parser_.Files();
    uint32_t verdict = DLPSUBMODULE::kVerdictAllowed;
    bool refused = false;
    std::string popupName;
    for (const UploadRequest& request : requests) {
        const RequestDecision d = DecideRequest(policy, event, request);
        const std::string fileName = d.file < files.size() ? files[d.file].fileName : std::string();
        Report(request.UploadUrl(), fileName, d.verdict == DLPSUBMODULE::kVerdictAllowed);
        if (d.verdict != DLPSUBMODULE::kVerdictAllowed) {
            if (!refused) popupName = fileName;
            refused = true;
            verdict = DLPSUBMODULE::kVerdictForbidden;
        }
    }
    if (refused && policy.messageEnabled) ShowMessage(popupName, policy.message);
    return verdict;
}

uint32_t CWebUploadBiz::RefuseBuffer(const WebUploadPolicy& policy, UploadAnomaly) {
    const std::vector<UploadRequest>& requests = parser_.Requests();
    const std::vector<UploadFile>& files = parser_.Files();
    const std::string uploadUrl = requests.empty() ? parser_.GetUploadUrl() : requests.front().UploadUrl();
    const size_t recorded = RecordedFile(files, 0, files.size());
    const std::string fileName = recorded < files.size() ? files[recorded].fileName : std::string();
    Report(uploadUrl, fileName, false);
    if (policy.messageEnabled) ShowMessage(fileName, policy.message);
    return DLPSUBMODULE::kVerdictForbidden;
}

void CWebUploadBiz::Report(const std::string& uploadUrl, const std::string& fileName, bool allowed) {
    CWebUploadReport report;
    report.uploadUrl = uploadUrl;
    report.fileName = fileName;
    report.allowed = allowed;
    report.Report();
}

CWebUploadBiz::RequestDecision CWebUploadBiz::DecideRequest(const WebUploadPolicy& policy,
                                                            const DLPSUBMODULE::NetFilterEvent& event,
                                                            const UploadRequest& request) {
    std::vector<std::string> matchExtList;
    MatchWhiteUrlList(event, request, policy.whiteUrlList, matchExtList);
    const std::vector<UploadFile>& files = parser_.Files();
    const size_t first = request.firstFile, end = request.firstFile + request.fileCount;
    const size_t firstFile = RecordedFile(files, first, end);
    const std::string remoteAddress(event.remoteAddress, strnlen(event.remoteAddress, sizeof event.remoteAddress));
    HIX_LOG(log::kLevelProgress, kDecisionFunction, L"url:%s, ip:%s, port:%u, matchExtList.size:%u, fileArray.size:%u",
            Wide(request.UploadUrl()).c_str(), Wide(remoteAddress).c_str(), event.remotePort,
            static_cast<unsigned>(matchExtList.size()), static_cast<unsigned>(request.fileCount));

    // A limit of 4096 MiB or more is above every captured size: the product is 64-bit.
    const uint64_t limit = static_cast<uint64_t>(policy.largeFileMaxMB) * kMebibyte;
    for (size_t i = first; i < end; ++i) {
        const UploadFile& file = files[i];
        // A file whose decoding reached the decoding bound is large whatever the rule says:
        // its content was not decoded whole.
        const bool large = (policy.largeFileEnabled && file.fileData.size() > limit) || file.beyondDecodeLimit;
        HIX_LOG(log::kLevelProgress, kDecisionFunction, L"" HIX_DECISION_FILE "%s" HIX_DECISION_FILE_SIZE "%u",
                WideFromUtf8(file.fileName).c_str(), static_cast<unsigned>(file.fileData.size()));
        if (large) {
            if (!policy.largeFilePermit) {
                HIX_LOG(log::kLevelProgress, kDecisionFunction, L"" HIX_DECISION_LARGE_FORBIDDEN);
                return RequestDecision{DLPSUBMODULE::kVerdictForbidden, i};
            }
            HIX_LOG(log::kLevelProgress, kDecisionFunction, L"" HIX_DECISION_LARGE_ALLOWED);
            continue;
        }
        if (IsExtensionInList(matchExtList, file)) {
            HIX_LOG(log::kLevelProgress, kDecisionFunction, L"" HIX_DECISION_FILE "%s" HIX_DECISION_WHITE_LISTED,
                    WideFromUtf8(file.fileName).c_str());
            continue;
        }
        if (dlp_.DoProcess(file.fileName, file.fileData) != DLPSUBMODULE::kVerdictAllowed) {
            HIX_LOG(log::kLevelProgress, kDecisionFunction, L"" HIX_DECISION_FILE "%s" HIX_DECISION_FORBIDDEN,
                    WideFromUtf8(file.fileName).c_str());
            return RequestDecision{DLPSUBMODULE::kVerdictForbidden, i};
        }
    }
    if (request.anomaly != UploadAnomaly::None) {
        // The files found were cleared, but the body could not be read whole: refused, unless
        // the settings ask for a decision on the files found.
        if (uploadSettings_.failClosed || !UploadAnomalyMayBeDecided(request.anomaly)) {
            HIX_LOG(log::kLevelProgress, kDecisionFunction, L"" HIX_DECISION_ANOMALY "%s" HIX_DECISION_ANOMALY_FORBIDDEN,
                    WideFromUtf8(UploadAnomalyName(request.anomaly)).c_str());
            return RequestDecision{DLPSUBMODULE::kVerdictForbidden, firstFile};
        }
        HIX_LOG(log::kLevelProgress, kDecisionFunction, L"" HIX_DECISION_ANOMALY "%s" HIX_DECISION_ANOMALY_ON_FILES,
                WideFromUtf8(UploadAnomalyName(request.anomaly)).c_str());
    }
    HIX_LOG(log::kLevelProgress, kDecisionFunction, L"" HIX_DECISION_ALLOWED);
    return RequestDecision{DLPSUBMODULE::kVerdictAllowed, firstFile};
}

void CWebUploadBiz::MatchWhiteUrlList(const DLPSUBMODULE::NetFilterEvent& event, const UploadRequest& request,
                                      const std::vector<WhiteUrlEntry>& whiteUrlList,
                                      std::vector<std::string>& matchExtList) {
    std::vector<std::string> address;
    SplitString(std::string(event.remoteAddress, strnlen(event.remoteAddress, sizeof event.remoteAddress)), '.',
                address);
    if (address.size() != 4) return;

    const std::string& host = request.host;
    const std::string& url = request.url;
    const std::string requestPath = url.substr(0, url.find('?'));
    for (const WhiteUrlEntry& entry : whiteUrlList) {
        if (entry.port != 0 && entry.port != event.remotePort) continue;
        if (!entry.path.empty() && requestPath.find(entry.path) == std::string::npos) continue;

        std::vector<std::string> pattern;
        SplitString(entry.url, '.', pattern);
        bool matches;
        if (pattern.size() == 4 && (pattern[0] == "*" || ReadLeadingDecimal(pattern[0]) != 0)) {
            matches = true;
            for (size_t i = 0; i < 4 && matches; ++i) matches = pattern[i] == "*" || pattern[i] == address[i];
        } else {
            matches = EqualsNoCase(entry.url, host);
        }
        if (!matches) continue;

        if (entry.type.empty()) {
            matchExtList.emplace_back();
        } else {
            SplitString(entry.type, ',', matchExtList);
        }
    }
}

bool CWebUploadBiz::IsExtensionInList(const std::vector<std::string>& matchExtList, const UploadFile& file) {
    std::wstring wideName = WideFromUtf8(file.fileName);
    std::wstring wideExtension = GetExtension(wideName);
    std::string extension = WideToAnsi(wideExtension.c_str(), static_cast<int>(wideExtension.size()));
    if (!extension.empty()) extension.erase(0, 1);
    for (const std::string& candidate : matchExtList) {
        if (candidate.empty() || EqualsNoCase(candidate, extension)) return true;
    }
    return false;
}

std::string CWebUploadBiz::ComposePopupText(const std::string& fileNameUtf8, const std::string& message) {
    // The text and its line feed fit the buffer: the name first, the message cut behind it.
    const size_t room = kPopupTextLimit - 1;
    const std::string name = UpToNul(fileNameUtf8);
    const std::string body = UpToNul(message);
    std::string text = name.substr(0, Utf8Prefix(name, room));
    text.append(body, 0, Utf8Prefix(body, room - text.size()));
    text.push_back('\n');
    return text;
}

void CWebUploadBiz::ShowMessage(const std::string& fileName, const std::string& message) {
    const std::string& nameUtf8 = fileName;
    popup_.StorePendingText(ComposePopupText(nameUtf8, message));
    popup_.DisplayPending();
}

void CWebUploadBiz::WriteDebugData(const char* data, uint32_t length) {
    if (debugMode_ == kDebugCaptureOff || data == nullptr || length == 0) return;
    if (debugMode_ <= kDebugCapturePostPut) {
        // Any request of the buffer counts: a multipart or octet-stream upload (mode 1), or
        // any request (mode 2), sent with POST or PUT.
        auto postOrPut = [](unsigned method) { return method == HTTP_POST || method == HTTP_PUT; };
        bool wanted = debugMode_ == kDebugCapturePostPut && postOrPut(parser_.Method());
        wanted = wanted || (postOrPut(parser_.Method()) && (parser_.IsMultipart() || parser_.IsOctetStream()));
        for (const UploadRequest& r : parser_.Requests())
            wanted = wanted || (postOrPut(r.method) && (debugMode_ == kDebugCapturePostPut || r.multipart || r.octetStream));
        if (!wanted) return;
    }

    CDebugCapture::Write(data, length);
}

}  // namespace hix
