#include "http/CQuotedPrintableDecoder.h"

namespace hix {

namespace {

int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t'; }

// Bytes that end a run of plain text.
struct SpecialTable {
    bool special[256];
    constexpr SpecialTable() : special() {
        special[static_cast<unsigned char>('=')] = true;
        special[static_cast<unsigned char>(' ')] = true;
        special[static_cast<unsigned char>('\t')] = true;
        special[static_cast<unsigned char>('\r')] = true;
    }
};

constexpr SpecialTable kSpecial;

}  // namespace

void CQuotedPrintableDecoder::WriteHeld() {
    for (unsigned i = 0; i < blankCount_; ++i) output_.Put(blanks_[i]);
    blankCount_ = 0;
    if (heldCr_) output_.Put('\r');
    heldCr_ = false;
}

void CQuotedPrintableDecoder::HoldBlank(char blank) {
    if (blankCount_ == kMaxBlanks) {
        for (unsigned i = 0; i < blankCount_; ++i) output_.Put(blanks_[i]);
        blankCount_ = 0;
    }
    blanks_[blankCount_++] = blank;
}

DecodeStatus CQuotedPrintableDecoder::Feed(const char* data, size_t length) {
    if (!output_.Ok() || finished_) return output_.Status();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
    const unsigned char* const end = p + length;
    while (p != end && output_.Ok()) {
        const unsigned char c = *p;
        switch (state_) {
        case State::Text:
            if (blankCount_ == 0 && !heldCr_ && !kSpecial.special[c]) {
                // A run of plain text straight into the scratch buffer.
                char* out = output_.Room();
                const size_t room = output_.RoomSize();
                size_t n = 0;
                while (n < room && p != end && !kSpecial.special[*p]) out[n++] = static_cast<char>(*p++);
                output_.Commit(n);
                break;
            }
            ++p;
            if (c == '\n') {
                // A line end: the blanks before it are padding.
                blankCount_ = 0;
                if (heldCr_) output_.Put('\r');
                heldCr_ = false;
                output_.Put('\n');
            } else if (IsBlank(c) && !heldCr_) {
                HoldBlank(static_cast<char>(c));
            } else if (c == '\r' && !heldCr_) {
                heldCr_ = true;
            } else {
                WriteHeld();
                if (c == '=') {
                    state_ = State::Equals;
                } else if (IsBlank(c)) {
                    HoldBlank(static_cast<char>(c));
                } else if (c == '\r') {
                    heldCr_ = true;
                } else {
                    output_.Put(static_cast<char>(c));
                }
            }
            break;
        case State::Equals:
            if (HexValue(c) >= 0) {
                hex_ = static_cast<char>(c);
                state_ = State::EqHex;
                ++p;
            } else if (IsBlank(c)) {
                HoldBlank(static_cast<char>(c));
                state_ = State::EqBlanks;
                ++p;
            } else if (c == '\r') {
                state_ = State::EqCr;
                ++p;
            } else if (c == '\n') {
                state_ = State::Text;  // soft line break
                ++p;
            } else {
                output_.Put('=');
                state_ = State::Text;  // the byte is read again as text
            }
            break;
        case State::EqBlanks:
            if (IsBlank(c) && blankCount_ == kMaxBlanks) {
                // Too many blanks for line-end padding: the "=" is text.
                output_.Put('=');
                state_ = State::Text;
            } else if (IsBlank(c)) {
                HoldBlank(static_cast<char>(c));
                ++p;
            } else if (c == '\r') {
                blankCount_ = 0;
                state_ = State::EqCr;
                ++p;
            } else if (c == '\n') {
                blankCount_ = 0;
                state_ = State::Text;  // soft line break
                ++p;
            } else {
                // Not a line end: the "=" is text and the blanks stay held as text blanks.
                output_.Put('=');
                state_ = State::Text;
            }
            break;
        case State::EqCr:
            state_ = State::Text;
            if (c == '\n') {
                ++p;  // soft line break
            } else {
                output_.Put('=');
                heldCr_ = true;  // the CR is text; the byte is read again
            }
            break;
        case State::EqHex: {
            const int low = HexValue(c);
            state_ = State::Text;
            if (low >= 0) {
                output_.Put(static_cast<char>((HexValue(static_cast<unsigned char>(hex_)) << 4) | low));
                ++p;
            } else {
                output_.Put('=');
                output_.Put(hex_);  // the byte is read again as text
            }
            break;
        }
        }
    }
    output_.Flush();
    return output_.Status();
}

DecodeStatus CQuotedPrintableDecoder::Finish() {
    if (!output_.Ok() || finished_) return output_.Status();
    finished_ = true;
    bool cut = false;
    switch (state_) {
    case State::Text:
        WriteHeld();  // blanks at the very end are not before a line end: kept
        break;
    case State::Equals:
    case State::EqBlanks:
    case State::EqCr:
        blankCount_ = 0;  // a soft line break at the end
        break;
    case State::EqHex:
        output_.Put('=');
        output_.Put(hex_);
        cut = true;
        break;
    }
    output_.Flush();
    if (cut) output_.Fail(DecodeStatus::Truncated);
    return output_.Status();
}

}  // namespace hix
