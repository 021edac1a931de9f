// The module settings that shape what counts as an upload and how unreadable requests are
// answered, from the module's settings file (hix\HixWebUploadFileCtrl.ini below the
// program folder):
//
//   [Upload]
//   FileMediaTypes=...   a POST body of one of these media types is one file
//                        (default: kDefaultFileMediaTypes)
//   TextMediaTypes=...   a PUT or PATCH body of any media type but these (and multipart
//                        forms) is one file (default: kDefaultTextMediaTypes)
//   MaxFiles=2000        more file parts (or upload requests) in one captured buffer
//                        than this: the buffer is refused as "too_many_files"
//   FailClosed=1         1: a request whose body cannot be framed, parsed or decoded is
//                        refused, naming the anomaly; 0: it is decided on the files found
//   DecodeLimitMB=1024   decoded bytes kept per file when the large-file rule is off
//
// Media types are separated by commas, compared without regard to letter case, parameters
// left out; "image/*" stands for every image type, "*+json" for every type with that suffix.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hix {

extern const char kDefaultFileMediaTypes[];
extern const char kDefaultTextMediaTypes[];

struct UploadSettings {
    std::vector<std::string> fileMediaTypes;
    std::vector<std::string> textMediaTypes;
    uint32_t maxFiles = 2000;
    bool failClosed = true;
    uint64_t decodeLimit = 1024ull * 1048576ull;

    // The defaults above.
    static UploadSettings Defaults();
    // The settings file's [Upload] section over the defaults.
    static UploadSettings Read(const std::wstring& iniPath);
};

// The comma-separated media type list (empty pieces dropped, blanks trimmed).
std::vector<std::string> ParseMediaTypeList(const std::string& text);
// Whether the media type (no parameters) matches one of the patterns.
bool MediaTypeInList(const std::string& mediaType, const std::vector<std::string>& patterns);

}  // namespace hix
