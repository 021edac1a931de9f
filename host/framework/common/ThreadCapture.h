// What the framework records for the calling thread, handed to the host as it happens.
//
// The module runs on its host's threads and makes its log and pop-up calls on the thread
// that delivered the request, so a host that delivers requests on several threads at once
// learns which lines belong to which request by asking for them per thread: it installs a
// sink on the delivering thread (export HixHostCaptureThread) before the delivery and
// removes it (null) after. The log service hands every accepted line ("LINE", the line's
// UTF-8 text), the pop-up manager every window description ("SHOW", the description).
// While a sink is set, the library's record lines of that thread are batched
// (RecordFile): they reach their files in one write when the sink is removed. The report
// channel's library is never given a sink, so every audit record is written at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hixsdk/HixAbi.h"

extern "C" {
// kind and text are valid during the call only; text is not NUL-terminated.
typedef void(HIX_C_CALL* HixCaptureSink)(void* context, const char* kind, const char* text, uint32_t length);
}

namespace hixfw {

class ThreadCapture {
public:
    // Sets (or, with a null sink, removes) the calling thread's sink.
    static void Set(HixCaptureSink sink, void* context);
    // Hands text to the calling thread's sink, if it has one.
    static void Emit(const char* kind, const char* text, std::size_t length);
};

}  // namespace hixfw
