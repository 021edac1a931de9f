#include "policy/CWebUploadBiz.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "feedback/CWebUploadReport.h"
#include "http/StringUtil.h"
#include "http/WebmailHosts.h"
#include "log/ModuleLog.h"
#include "module/HostServices.h"
#include "policy/CDebugCapture.h"
#include "platform/Platform.h"

namespace {

constexpr const wchar_t* kDecisionFunction = L"CWebUploadBiz::DoPolicy::<lambda_1>::operator ()";
constexpr uint64_t kMebibyte = 1048576;

std::wstring Wide(const std::string& cp936) { return hix::host::Cp936ToWide(cp936); }

// Whether text, read the way atoi reads it (blanks, a sign, leading digits), is not 0.
bool LeadingNumberIsNonZero(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (text[i] != '0') return true;
    return false;
}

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

}  // namespace

void CWebUploadBiz::Init() {
    popup_.Init();
    dlp_.Init();
    ReadSettings();
}

void CWebUploadBiz::ReadSettings() {
    std::wstring folder = hix::host::GetFolderPath(NSFRAMEWORK::kFolderProgram);
    if (folder.empty()) return;
    std::wstring path = JoinPath(JoinPath(folder, L"hix"), L"HixWebUploadFileCtrl") + L".ini";
    parser_.SetWebmailHosts(ReadWebmailHosts(path));

    std::wstring normalized = path;
    NormalizePath(normalized, kPathStripQuotes);
    uint32_t attributes = GetFileAttributesLong(normalized);
    if (attributes == hix::platform::kInvalidFileAttributes || (attributes & hix::platform::kFileAttributeDirectory))
        return;
    debugMode_ = hix::platform::GetPrivateProfileInt(L"Debug", L"Mode", 1, path.c_str());
}

void CWebUploadBiz::Uninit() {
    std::lock_guard<std::mutex> lock(requestLock_);
    dlp_.Uninit();
}

uint32_t CWebUploadBiz::DoPolicy(const WebUploadPolicy& policy, const DLPSUBMODULE::NetFilterEvent& event,
                                 const DLPSUBMODULE::HttpRequestPayload& payload) {
    std::lock_guard<std::mutex> lock(requestLock_);
    if (event.subKind != 2 || !policy.enabled) return DLPSUBMODULE::kVerdictNotHandled;

    parser_.BeginRequest();
    if (payload.data) parser_.Execute(payload.data, payload.length);
    WriteDebugData(payload.data, payload.length);
    if (!parser_.IsMultipart() && !parser_.IsOctetStream()) return DLPSUBMODULE::kVerdictNotHandled;

    const uint32_t verdict = DecideFiles(policy, event);

    CWebUploadReport report;
    report.uploadUrl = parser_.GetUploadUrl();
    const std::vector<UploadFile>& files = parser_.Files();
    if (!files.empty()) report.fileName = files.front().fileName;
    report.allowed = verdict == DLPSUBMODULE::kVerdictAllowed;
    report.Report();

    if (verdict != DLPSUBMODULE::kVerdictAllowed && policy.messageEnabled) ShowMessage(report.fileName, policy.message);
    return verdict;
}

uint32_t CWebUploadBiz::DecideFiles(const WebUploadPolicy& policy, const DLPSUBMODULE::NetFilterEvent& event) {
    // Written as the compiler's first lambda of DoPolicy; the log lines carry that name.
    std::vector<std::string> matchExtList;
    MatchWhiteUrlList(event, policy.whiteUrlList, matchExtList);
    const std::vector<UploadFile>& files = parser_.Files();
    const std::string remoteAddress(event.remoteAddress, strnlen(event.remoteAddress, sizeof event.remoteAddress));
    HIX_LOG(hix::log::kLevelProgress, kDecisionFunction, L"url:%s, ip:%s, port:%u, matchExtList.size:%u, fileArray.size:%u",
            Wide(parser_.GetUploadUrl()).c_str(), Wide(remoteAddress).c_str(), event.remotePort,
            static_cast<unsigned>(matchExtList.size()), static_cast<unsigned>(files.size()));

    // A limit of 4096 MiB or more is above every captured size: the product is 64-bit.
    const uint64_t limit = static_cast<uint64_t>(policy.largeFileMaxMB) * kMebibyte;
    for (const UploadFile& file : files) {
        const bool large = policy.largeFileEnabled && static_cast<uint64_t>(file.fileData.size()) > limit;
        HIX_LOG(hix::log::kLevelProgress, kDecisionFunction, L"filename:%s, filesize:%u", Wide(file.fileName).c_str(),
                static_cast<unsigned>(file.fileData.size()));
        if (large) {
            if (!policy.largeFilePermit) {
                HIX_LOG(hix::log::kLevelProgress, kDecisionFunction, L"large file upload forbidden");
                return DLPSUBMODULE::kVerdictForbidden;
            }
            HIX_LOG(hix::log::kLevelProgress, kDecisionFunction, L"large file upload allowed");
            continue;
        }
        if (IsExtensionInList(matchExtList, file)) {
            HIX_LOG(hix::log::kLevelProgress, kDecisionFunction, L"filename:%s is in WhiteUrlList, upload allowed",
                    Wide(file.fileName).c_str());
            continue;
        }
        if (dlp_.DoProcess(file.fileName, file.fileData) != DLPSUBMODULE::kVerdictAllowed) {
            HIX_LOG(hix::log::kLevelProgress, kDecisionFunction, L"filename:%s upload forbidden",
                    Wide(file.fileName).c_str());
            return DLPSUBMODULE::kVerdictForbidden;
        }
    }
    HIX_LOG(hix::log::kLevelProgress, kDecisionFunction, L"upload allowed");
    return DLPSUBMODULE::kVerdictAllowed;
}

void CWebUploadBiz::MatchWhiteUrlList(const DLPSUBMODULE::NetFilterEvent& event,
                                      const std::vector<WhiteUrlEntry>& whiteUrlList,
                                      std::vector<std::string>& matchExtList) const {
    std::vector<std::string> address;
    SplitString(std::string(event.remoteAddress, strnlen(event.remoteAddress, sizeof event.remoteAddress)), '.',
                address);
    if (address.size() != 4) return;

    const std::string& host = parser_.Host();
    const std::string& url = parser_.Url();
    const std::string requestPath = url.substr(0, url.find('?'));

    for (const WhiteUrlEntry& entry : whiteUrlList) {
        if (entry.port != 0 && entry.port != event.remotePort) continue;
        if (!entry.path.empty() && requestPath.find(entry.path) == std::string::npos) continue;

        std::vector<std::string> pattern;
        SplitString(entry.url, '.', pattern);
        bool matches;
        if (pattern.size() == 4 && (pattern[0] == "*" || LeadingNumberIsNonZero(pattern[0]))) {
            matches = true;
            for (size_t i = 0; i < 4 && matches; ++i) matches = pattern[i] == "*" || pattern[i] == address[i];
        } else {
            matches = EqualsIgnoreCase(entry.url, host);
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
    std::wstring wideName = AnsiToWide(file.fileName.c_str(), static_cast<int>(file.fileName.size()));
    std::wstring wideExtension = GetExtension(wideName);
    std::string extension = WideToAnsi(wideExtension.c_str(), static_cast<int>(wideExtension.size()));
    if (!extension.empty()) extension.erase(0, 1);
    for (const std::string& candidate : matchExtList) {
        if (candidate.empty() || EqualsIgnoreCase(candidate, extension)) return true;
    }
    return false;
}

bool CWebUploadBiz::EqualsIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x == y) continue;
        if (x >= 'a' && x <= 'z' && y == x - 'a' + 'A') continue;
        if (x >= 'A' && x <= 'Z' && y == x - 'A' + 'a') continue;
        return false;
    }
    return true;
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
    const std::string nameUtf8 = hix::host::WideToUtf8(hix::host::Cp936ToWide(fileName));
    popup_.StorePendingText(ComposePopupText(nameUtf8, message));
    popup_.DisplayPending();
}

void CWebUploadBiz::WriteDebugData(const char* data, uint32_t length) {
    if (debugMode_ == 0 || data == nullptr || length == 0) return;
    if (debugMode_ == 1 && !parser_.IsMultipart() && !parser_.IsOctetStream()) return;
    if (debugMode_ <= 2 && parser_.Method() != HTTP_POST && parser_.Method() != HTTP_PUT) return;

    CDebugCapture::Write(data, length);
}
