// Streaming decoders of content codings: the encoded input arrives in pieces of any size,
// the decoded bytes go to an IByteSink in pieces. Every decoder stops producing at its
// output limit, so that a small input that would expand without end is never decoded whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "http/IByteSink.h"

namespace hix {

enum class ContentCoding {
    Identity,         // "identity", "binary", "7bit", "8bit"
    Base64,           // Content-Transfer-Encoding "base64"
    QuotedPrintable,  // Content-Transfer-Encoding "quoted-printable"
    Gzip,             // "gzip", "x-gzip"
    Deflate,          // "deflate": zlib-wrapped, or raw deflate as some clients send it
};

enum class DecodeStatus {
    Ok,            // everything fed so far was decoded
    Error,         // the input is not valid in its coding; nothing more is decoded
    LimitReached,  // the output limit was reached; the rest of the input is not decoded
    Truncated,     // (Finish only) the input ended inside a unit that must be completed
    SinkStopped,   // the sink answered false
};

class IStreamDecoder {
public:
    virtual ~IStreamDecoder() = default;
    // Decodes the next piece of encoded input. Once a status other than Ok was answered,
    // every later call answers it again and decodes nothing.
    virtual DecodeStatus Feed(const char* data, size_t length) = 0;
    // The encoded input has ended.
    virtual DecodeStatus Finish() = 0;
    // Decoded bytes written to the sink so far.
    virtual uint64_t DecodedSize() const = 0;
};

// A decoder for `coding` writing to `sink`, at most `outputLimit` decoded bytes in all;
// null for Identity.
std::unique_ptr<IStreamDecoder> MakeStreamDecoder(ContentCoding coding, IByteSink& sink, uint64_t outputLimit);

// Reads a coding list such as a Content-Encoding, Transfer-Encoding or
// Content-Transfer-Encoding value ("gzip", "x-gzip, deflate", "chunked", "base64"),
// comma-separated, blanks and letter case ignored, in the order the codings were applied.
// "chunked" is reported through `chunked` and not put in the list; Identity codings are
// left out. Answers false when a coding is not known (the list then holds the known ones).
bool ParseContentCodings(const std::string& value, std::vector<ContentCoding>& codings, bool& chunked);

}  // namespace hix
