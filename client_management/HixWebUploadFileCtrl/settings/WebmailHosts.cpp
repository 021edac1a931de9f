#include "settings/WebmailHosts.h"

#include <iterator>

#include "platform/Platform.h"
#include "util/StringUtil.h"

namespace hix {

const char* const kDefaultWebmailHosts[3] = {"mail.qq.com", "ftn.qq.com", "upload.mail.qq.com"};

std::vector<std::string> ParseWebmailHosts(const std::string& text) {
    std::vector<std::string> pieces;
    SplitString(text, ',', pieces);
    std::vector<std::string> hosts;
    for (std::string& piece : pieces) {
        TrimWhitespace(piece);
        if (!piece.empty()) hosts.push_back(piece);
    }
    return hosts;
}

std::vector<std::string> ReadWebmailHosts(const std::wstring& iniPath) {
    wchar_t buffer[1024] = {0};
    platform::GetPrivateProfileString(L"Webmail", L"UploadHosts", L"", buffer, 1024, iniPath.c_str());
    std::vector<std::string> hosts = ParseWebmailHosts(WideToAnsi(buffer, -1));
    if (hosts.empty()) hosts.assign(std::begin(kDefaultWebmailHosts), std::end(kDefaultWebmailHosts));
    return hosts;
}

}  // namespace hix
