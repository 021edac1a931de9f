// Quoted-printable (Content-Transfer-Encoding "quoted-printable") decoded in a stream, as MIME
// receivers read it:
// - "=XX" with two hexadecimal digits of either letter case is the byte XX;
// - "=" followed by a line end (CR LF or LF, with blanks allowed between) is a soft line
//   break and gives nothing; so does an "=" (with or without blanks) at the very end;
// - any other "=" is kept as it is, and the bytes after it are read again as text ("=G1"
//   gives "=G1", "=4" followed by a line end gives "=4" and the line end);
// - blanks (space, tab) before a line end are transport padding and dropped; a line end is
//   kept as it was sent (CR LF or LF); every other byte is kept.
// Quoted-printable input is never an error; an input that ends inside "=X" makes Finish
// answer Truncated (the "=X" is kept).
#pragma once

#include <cstdint>

#include "http/CDecoderOutput.h"
#include "http/IStreamDecoder.h"

namespace hix {

class CQuotedPrintableDecoder : public IStreamDecoder {
public:
    CQuotedPrintableDecoder(IByteSink& sink, uint64_t outputLimit) : output_(sink, outputLimit) {}

    DecodeStatus Feed(const char* data, size_t length) override;
    DecodeStatus Finish() override;
    uint64_t DecodedSize() const override { return output_.Written(); }

private:
    enum class State {
        Text,      // plain text; blanks_ holds blanks (and heldCr_ a CR) not yet written
        Equals,    // after "="
        EqBlanks,  // after "=" and blanks (blanks_ holds them)
        EqCr,      // after "=", blanks maybe, and CR
        EqHex,     // after "=" and one hexadecimal digit (hex_)
    };
    // A run of blanks longer than this is written as text (it is not line-end padding).
    static constexpr unsigned kMaxBlanks = 256;

    void WriteHeld();
    void HoldBlank(char blank);

    CDecoderOutput output_;
    State state_ = State::Text;
    char blanks_[kMaxBlanks];
    unsigned blankCount_ = 0;
    bool heldCr_ = false;
    char hex_ = 0;
    bool finished_ = false;
};

}  // namespace hix
