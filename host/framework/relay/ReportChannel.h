// IReportChannel of "module.relay". Send appends the record to "files.report" as one JSON
// line {"type":"<type name>","received":<seconds since 1970>,"record":"<record text>"} (the
// record text kept byte for byte as a JSON string), then answers "report.code" of the
// configuration (default 0) in the result and as its own answer, with "report.message"
// (default "accepted") as the message. A record that cannot be written whole to the report
// file is answered with kNotKept and a message naming the file (a record that is not kept
// is never answered as accepted); with no report file configured records are taken and not
// kept. A null result, type name or record answers kRofFail and records nothing.
#pragma once

#include "framework/common/RofObject.h"

namespace hixfw {

class ReportChannel final : public RofObject<NSFRAMEWORK::IReportChannel> {
public:
    ReportChannel() : RofObject(NSFRAMEWORK::IID_ReportChannel) {}

    // The answer for a record the report file did not take.
    static constexpr int32_t kNotKept = -5;

    // IReportChannel
    int32_t HIX_ROF_CALL Send(NSFRAMEWORK::ReportResult* result, const char* typeName, const char* recordUtf8,
                              int32_t reserved) override;
};

}  // namespace hixfw
