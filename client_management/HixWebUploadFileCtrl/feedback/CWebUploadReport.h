#pragma once

#include <string>

// The audit record of one decided upload, sent to the management console through the
// host's report channel as a "web_upload_log" record.
class CWebUploadReport {
public:
    std::string uploadUrl;  // Host header value followed by the decoded request target (code page 936)
    std::string fileName;   // the request's first uploaded file; empty when there is none (code page 936)
    bool allowed = false;   // the verdict was "upload allowed"

    // Builds the record text (compact JSON with the four field objects, stamped with the
    // current time) with the module's JSON writer and hands it to the report channel; logs
    // whether the channel took it. Failures are only logged.
    void Report();
};
