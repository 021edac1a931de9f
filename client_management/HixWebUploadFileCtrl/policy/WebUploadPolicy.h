#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hix {

// One row of the destination white list.
struct WhiteUrlEntry {
    std::string url;    // host name or IPv4 pattern ("*" pieces), code page 936
    std::string path;   // after the first "/", before the next "?"; empty = any path
    uint32_t port = 0;  // 0 = any port
    std::string type;   // comma-separated extensions without dots; empty = every extension
};

// The administrator's upload policy. The live record belongs to CServicePolicyAnalysis;
// everyone else works on a copy.
struct WebUploadPolicy {
    bool enabled = false;
    bool largeFileEnabled = true;
    uint32_t largeFileMaxMB = 50;
    bool largeFilePermit = false;
    std::vector<WhiteUrlEntry> whiteUrlList;
    bool dlpEnabled = false;  // read and logged; no decision consults it
    bool messageEnabled = false;
    std::string message;      // UTF-8 as delivered
};

}  // namespace hix
