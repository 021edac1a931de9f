#include "settings/UploadSettings.h"

#include "platform/Platform.h"
#include "util/StringUtil.h"

namespace hix {

const char kDefaultFileMediaTypes[] =
    "application/octet-stream,application/offset+octet-stream,application/pdf,application/zip,"
    "application/x-zip-compressed,application/gzip,application/x-gzip,application/x-tar,application/x-7z-compressed,"
    "application/x-rar-compressed,application/vnd.rar,application/x-bzip2,application/x-xz,application/zstd,"
    "application/msword,application/rtf,application/vnd.*,application/x-msdownload,application/java-archive,"
    "application/x-iso9660-image,text/csv,text/tab-separated-values,image/*,audio/*,video/*,font/*,model/*";
const char kDefaultTextMediaTypes[] =
    "application/x-www-form-urlencoded,application/json,application/xml,text/xml,*+json,*+xml";

namespace {

std::string ReadString(const wchar_t* key, const char* fallback, const std::wstring& iniPath) {
    wchar_t buffer[8192] = {0};
    const std::wstring wideFallback = AnsiToWide(fallback, -1);
    platform::GetPrivateProfileString(L"Upload", key, wideFallback.c_str(), buffer, 8192, iniPath.c_str());
    return WideToAnsi(buffer, -1);
}

}  // namespace

UploadSettings UploadSettings::Defaults() {
    UploadSettings s;
    s.fileMediaTypes = ParseMediaTypeList(kDefaultFileMediaTypes);
    s.textMediaTypes = ParseMediaTypeList(kDefaultTextMediaTypes);
    return s;
}

UploadSettings UploadSettings::Read(const std::wstring& iniPath) {
    UploadSettings s = Defaults();
    std::vector<std::string> types = ParseMediaTypeList(ReadString(L"FileMediaTypes", kDefaultFileMediaTypes, iniPath));
    if (!types.empty()) s.fileMediaTypes = types;
    types = ParseMediaTypeList(ReadString(L"TextMediaTypes", kDefaultTextMediaTypes, iniPath));
    if (!types.empty()) s.textMediaTypes = types;
    const uint32_t maxFiles = platform::GetPrivateProfileInt(L"Upload", L"MaxFiles", 2000, iniPath.c_str());
    if (maxFiles > 0) s.maxFiles = maxFiles;
    s.failClosed = platform::GetPrivateProfileInt(L"Upload", L"FailClosed", 1, iniPath.c_str()) != 0;
    const uint32_t limitMB = platform::GetPrivateProfileInt(L"Upload", L"DecodeLimitMB", 1024, iniPath.c_str());
    if (limitMB > 0) s.decodeLimit = static_cast<uint64_t>(limitMB) * 1048576ull;
    return s;
}

std::vector<std::string> ParseMediaTypeList(const std::string& text) {
    std::vector<std::string> pieces;
    SplitString(text, ',', pieces);
    std::vector<std::string> types;
    for (std::string& piece : pieces) {
        TrimWhitespace(piece);
        if (!piece.empty()) types.push_back(piece);
    }
    return types;
}

bool MediaTypeInList(const std::string& mediaType, const std::vector<std::string>& patterns) {
    for (const std::string& pattern : patterns) {
        if (pattern.size() > 1 && pattern.back() == '*') {
            const size_t n = pattern.size() - 1;
            if (mediaType.size() >= n && EqualsNoCase(mediaType.substr(0, n), pattern.substr(0, n))) return true;
        } else if (pattern.size() > 1 && pattern.front() == '*') {
            const size_t n = pattern.size() - 1;
            if (mediaType.size() > n && EqualsNoCase(mediaType.substr(mediaType.size() - n), pattern.substr(1)))
                return true;
        } else if (EqualsNoCase(mediaType, pattern)) {
            return true;
        }
    }
    return false;
}

}  // namespace hix
