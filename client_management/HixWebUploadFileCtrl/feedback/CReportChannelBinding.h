#pragma once

#include "hixsdk/HixFramework.h"

namespace hix {

// The process-wide binding to the host's report channel ("module.relay").
//
// The binding is made by the first hand-over and kept until the process ends; the channel
// interface is never released. While the channel cannot be obtained, every hand-over looks
// it up again.
class CReportChannelBinding {
public:
    // Hands one record to the channel and fills result with its answer. Without a channel
    // the answer is -1 with "internal init pointer failed".
    static void Send(NSFRAMEWORK::ReportResult* result, const char* typeName, const char* recordUtf8);
};

}  // namespace hix
