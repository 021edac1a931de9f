#include "http/CDecoderOutput.h"

namespace hix {

void CDecoderOutput::Flush() {
    const size_t length = used_;
    used_ = 0;
    if (length == 0 || status_ != DecodeStatus::Ok) return;
    const uint64_t room = limit_ - written_;
    if (length > room) {
        // Only the bytes up to the limit; the content is larger than the limit.
        if (room != 0) sink_.Write(scratch_, static_cast<size_t>(room));
        written_ = limit_;
        status_ = DecodeStatus::LimitReached;
        return;
    }
    written_ += length;
    if (!sink_.Write(scratch_, length)) status_ = DecodeStatus::SinkStopped;
}

}  // namespace hix
