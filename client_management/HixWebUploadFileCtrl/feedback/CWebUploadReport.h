#pragma once

#include <string>

namespace hix {

// The audit record of one decided upload, sent to the management console through the
// host's report channel as a "web_upload_log" record.
class CWebUploadReport {
public:
    std::string uploadUrl;  // Host header value followed by the decoded request target (system code page)
    std::string fileName;   // the request's first uploaded file (UTF-8); empty when there is none
    bool allowed = false;   // the verdict was "upload allowed"

    // Builds the record text (compact JSON with the four field objects, stamped with the
    // current time; the URL converted to UTF-8 and ill-formed bytes of either text replaced
    // by U+FFFD before the writer escapes them, so the text is always one well-formed JSON
    // object in UTF-8) with the module's JSON writer and hands it to the report channel;
    // logs whether the channel took it. Failures are only logged.
    void Report();
};

}  // namespace hix
