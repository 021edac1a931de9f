#include "framework/common/ThreadCapture.h"

#include "framework/common/RecordFile.h"

namespace hixfw {
namespace {

struct Sink {
    HixCaptureSink sink = nullptr;
    void* context = nullptr;
};

Sink& CurrentSink() {
    static thread_local Sink sink;
    return sink;
}

}  // namespace

void ThreadCapture::Set(HixCaptureSink sink, void* context) {
    // What the library records for one delivery goes to its files in one piece, when the
    // host is done with the delivery.
    if (sink) RecordFile::BeginThreadBatch();
    else RecordFile::EndThreadBatch();
    Sink& s = CurrentSink();
    s.sink = sink;
    s.context = sink ? context : nullptr;
}

void ThreadCapture::Emit(const char* kind, const char* text, std::size_t length) {
    Sink& s = CurrentSink();
    if (s.sink) s.sink(s.context, kind, text, static_cast<uint32_t>(length));
}

}  // namespace hixfw

extern "C" HIX_DLL_EXPORT void HIX_C_CALL HixHostCaptureThread(HixCaptureSink sink, void* context) {
    hixfw::ThreadCapture::Set(sink, context);
}
