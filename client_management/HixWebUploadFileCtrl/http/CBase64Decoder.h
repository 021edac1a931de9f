// Base64 (Content-Transfer-Encoding "base64") decoded in a stream, as MIME receivers read it:
// bytes outside the alphabet (line ends, blanks, anything else) are skipped; "=" after two
// or three characters of a group ends the group with one or two bytes, and decoding goes on
// with the next group after it (concatenated encodings); an "=" elsewhere is skipped; a last
// group of two or three characters without its padding still gives its bytes. So base64
// input is never an error; a single character left over at the end (six bits, no whole byte)
// makes Finish answer Truncated.
#pragma once

#include <cstdint>

#include "http/CDecoderOutput.h"
#include "http/IStreamDecoder.h"

namespace hix {

class CBase64Decoder : public IStreamDecoder {
public:
    CBase64Decoder(IByteSink& sink, uint64_t outputLimit) : output_(sink, outputLimit) {}

    DecodeStatus Feed(const char* data, size_t length) override;
    DecodeStatus Finish() override;
    uint64_t DecodedSize() const override { return output_.Written(); }

private:
    void EndGroup();

    CDecoderOutput output_;
    uint32_t bits_ = 0;   // the characters of the group so far, six bits each
    unsigned count_ = 0;  // characters in the group, 0 to 3
    bool finished_ = false;
};

}  // namespace hix
