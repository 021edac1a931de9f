// Gzip and deflate content codings decoded in a stream with zlib. The wrapping is read from
// the first two bytes, whatever the coding's name: a gzip header (1f 8b), a zlib header
// (RFC 1950, as "deflate" is meant), or else raw deflate (as some clients send "deflate").
// Gzip members that follow one another are all decoded (as gunzip does). Bytes after the end
// of the last member or of a zlib or raw stream, a gzip header with an extra field, a
// comment or a name that is not a file name (a line break, 1 KiB or more), corrupt data, a
// bad check value and a zlib stream that asks for a preset dictionary are errors. Memory:
// zlib's state and window and one scratch buffer.
#pragma once

#include <zlib.h>

#include <cstdint>

#include "http/CDecoderOutput.h"
#include "http/IStreamDecoder.h"

namespace hix {

class CInflateDecoder : public IStreamDecoder {
public:
    CInflateDecoder(IByteSink& sink, uint64_t outputLimit) : output_(sink, outputLimit) {}
    ~CInflateDecoder() override;
    CInflateDecoder(const CInflateDecoder&) = delete;
    CInflateDecoder& operator=(const CInflateDecoder&) = delete;

    DecodeStatus Feed(const char* data, size_t length) override;
    DecodeStatus Finish() override;
    uint64_t DecodedSize() const override { return output_.Written(); }

private:
    enum class Phase {
        Sniff,     // before the first stream, or after a gzip member: reading two bytes
        Inflate,   // inside a stream
        Trailing,  // after a zlib or raw stream: any further byte is an error
    };

    // Inflates from `data`; answers the bytes taken (fewer than length when a stream ended).
    size_t Inflate(const unsigned char* data, size_t length);
    // Starts a stream on the two sniffed bytes.
    void Start();
    // A byte after the last stream: the decoding fails.
    void TrailingBytes();
    // The gzip member's header has no extra field and no comment, and its name (if any) is
    // a file name: below 1 KiB, without line breaks.
    bool HeaderFieldsPlain() const;

    CDecoderOutput output_;
    z_stream zs_{};
    bool zlibReady_ = false;  // inflateInit2 was called
    Phase phase_ = Phase::Sniff;
    bool afterMember_ = false;  // a gzip member has ended
    bool gzip_ = false;         // the current stream is a gzip member
    unsigned char sniff_[2] = {0, 0};
    unsigned sniffCount_ = 0;
    gz_header header_{};
    bool headerChecked_ = false;  // the current member's header fields were looked at
    unsigned char headerByte_[2] = {0, 0};
    unsigned char headerName_[1024] = {};
    bool finished_ = false;
};

}  // namespace hix
