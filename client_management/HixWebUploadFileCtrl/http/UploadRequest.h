#pragma once

#include <cstddef>
#include <string>

#include "http/UploadAnomaly.h"

namespace hix {

// One request found in a captured buffer, with the facts the decision needs. Its files are
// the parser's files [firstFile, firstFile + fileCount).
struct UploadRequest {
    std::string host;  // the Host header as received
    std::string url;   // the decoded request target
    unsigned method = 0;
    bool multipart = false;
    bool octetStream = false;
    bool rawFile = false;
    // Decided by the policy: an upload, or a request that may carry one but could not be read.
    bool decided = false;
    UploadAnomaly anomaly = UploadAnomaly::None;
    size_t firstFile = 0;
    size_t fileCount = 0;

    std::string UploadUrl() const { return host + url; }
};

}  // namespace hix
