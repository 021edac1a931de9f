// The output side shared by the streaming decoders: decoded bytes are collected in a small
// fixed scratch buffer and handed to the sink when it is full (or when the caller flushes),
// never beyond the output limit. The status is sticky: once it is not Ok, nothing more is
// written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "http/IByteSink.h"
#include "http/IStreamDecoder.h"

namespace hix {

class CDecoderOutput {
public:
    // 64 KiB: with a smaller buffer most of zlib's back-references reach into its window
    // instead of the output at hand, and gzip decoding costs a third more.
    static constexpr size_t kScratchSize = 65536;

    CDecoderOutput(IByteSink& sink, uint64_t limit) : sink_(sink), limit_(limit) {}
    CDecoderOutput(const CDecoderOutput&) = delete;
    CDecoderOutput& operator=(const CDecoderOutput&) = delete;

    // The free room of the scratch buffer, for decoders that write into it directly.
    char* Room() { return scratch_ + used_; }
    size_t RoomSize() const { return kScratchSize - used_; }
    // `length` bytes were written at Room(); flushes when the buffer is full.
    void Commit(size_t length) {
        used_ += length;
        if (used_ == kScratchSize) Flush();
    }
    void Put(char byte) {
        scratch_[used_++] = byte;
        if (used_ == kScratchSize) Flush();
    }
    // Hands the collected bytes to the sink. Past the limit only the bytes up to it are
    // written, and the status becomes LimitReached.
    void Flush();
    // Records a decoding failure (Error or Truncated) unless a status was already set.
    void Fail(DecodeStatus status) {
        if (status_ == DecodeStatus::Ok) status_ = status;
    }

    bool Ok() const { return status_ == DecodeStatus::Ok; }
    DecodeStatus Status() const { return status_; }
    uint64_t Written() const { return written_; }

private:
    IByteSink& sink_;
    const uint64_t limit_;
    uint64_t written_ = 0;
    DecodeStatus status_ = DecodeStatus::Ok;
    size_t used_ = 0;
    char scratch_[kScratchSize];
};

}  // namespace hix
