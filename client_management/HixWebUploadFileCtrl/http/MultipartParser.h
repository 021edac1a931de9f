// Streaming multipart/form-data parser: a push state machine fed in runs of any size,
// reporting part headers, part data and part boundaries through a table of callbacks.
//
// It reads bodies as lenient receivers do, so that every part a receiving server would take
// is reported:
// - Anything before the first delimiter is a preamble and is skipped; there the delimiter
//   text is looked for anywhere, not only at the start of a line (as Werkzeug and
//   commons-fileupload find it).
// - Elsewhere a delimiter line is a line break (CR LF, LF or a lone CR, as Werkzeug reads
//   them), the delimiter text, transport padding (blanks, tabs, VT, FF) and a line break; or
//   the delimiter text followed at once by "--", which closes the body. The start of part
//   data is the start of a line, so a delimiter there ends an empty part (as Go reads it;
//   kMultipartAnomalyAmbiguous is set, since PHP reads it as data).
//   Any other line that begins with the delimiter text is part data, every byte in order.
//   After the closing delimiter no part begins; a line there that is exactly the delimiter
//   text sets kMultipartAnomalyAmbiguous (PHP reads a part after it).
// - A part header line is a name of token characters (RFC 7230), blanks, a colon and a
//   value; leading blanks of the value are skipped. A line that begins with a blank or tab
//   continues the value before it, joined to it with one space (a first line that begins
//   with blanks is read as a header, as Werkzeug does). A line that is not a header (no
//   colon, a name with other characters, or a name longer than kMultipartMaxHeaderName) is
//   skipped, and so are lines continuing it. Delimiter lines are not looked for inside a
//   header block: like Werkzeug, PHP and commons-fileupload, the block runs to the first
//   empty line.
// - A header block longer than kMultipartMaxHeaderBlock bytes cannot be read: the part gets
//   part data end at the next delimiter line without headers complete or data, and
//   kMultipartAnomalyBadHeader is set.
//
// Callbacks, per part: part data begin, header field/value pairs, headers complete, part
// data runs, part data end; body end at the closing delimiter. Header names come in one
// piece. Header values may come in pieces, every piece but the last with
// kMultipartPieceContinues set (the last piece may be empty); a continued line's text
// arrives as further pieces, after a piece " ". Part data comes in stretches of at most
// 64 KiB. Data pointers point into the caller's run wherever the bytes lie in it, so that
// the pieces of a part that lies in one run are contiguous there; only bytes of a possible
// delimiter line that were held back across the end of a run come from the instance's
// lookbehind buffer.
//
// Bounded: at most 2 + delimiter length + kMultipartMaxPadding bytes are held back, a header
// name is held up to kMultipartMaxHeaderName bytes; nothing is allocated after
// MultipartParserInit; work is linear in the input.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hix {

struct MultipartParserState;

// Answer 0 to go on; anything else stops MultipartParserExecute at the current byte (the
// instance is then not fed again).
using MultipartDataCallback = int (*)(MultipartParserState* parser, const char* at, size_t length);
using MultipartNotifyCallback = int (*)(MultipartParserState* parser);

// Any entry may be null (skipped).
struct MultipartParserSettings {
    MultipartDataCallback onHeaderField;
    MultipartDataCallback onHeaderValue;
    MultipartDataCallback onPartData;
    MultipartNotifyCallback onPartDataBegin;
    MultipartNotifyCallback onHeadersComplete;
    MultipartNotifyCallback onPartDataEnd;
    MultipartNotifyCallback onBodyEnd;
};

enum MultipartStateCode : uint8_t {
    kMultipartStart = 2,
    kMultipartPreamble = 3,              // looking for the first delimiter
    kMultipartHeaderFieldStart = 4,      // at the start of a header line
    kMultipartHeaderField = 5,           // inside a header name
    kMultipartHeadersAlmostDone = 6,     // CR of the empty line that ends the headers
    kMultipartHeaderValueStart = 7,      // after the colon, skipping blanks
    kMultipartHeaderValue = 8,           // inside a header value
    kMultipartHeaderValueAlmostDone = 9, // CR that ended a header line
    kMultipartPartDataStart = 10,        // (not entered: part data starts as a line start)
    kMultipartPartData = 11,             // inside part data, or skipping to the next delimiter line
    kMultipartPartDataAlmostBoundary = 12,  // a CR that may begin a delimiter line
    kMultipartPartDataBoundary = 13,     // at a line start, matching the delimiter text
    kMultipartPartDataAlmostEnd = 14,    // the delimiter text matched
    kMultipartPartDataEnd = 15,          // CR that ended a delimiter line
    kMultipartPartDataFinalHyphen = 16,  // first hyphen after the delimiter text
    kMultipartEnd = 17,                  // closing delimiter seen; the rest is only searched for a
                                         // line that is exactly the delimiter text
    kMultipartHeaderFieldBlanks = 18,    // blanks between a header name and its colon
    kMultipartHeaderLineSkip = 19,       // inside a line that is not a header
    kMultipartPartDataPadding = 20,      // transport padding after the delimiter text
    kMultipartHeaderLineLead = 21,       // blanks at the start of a block's first line
};

// flags bits.
// Set while a header value or data callback delivers a piece that is not the last of its
// value or data stretch.
constexpr uint32_t kMultipartPieceContinues = 0x2;
// Bits 0x100 and up are the parser's own.

// Padding after the delimiter text that is held back across runs while the line may still
// turn out to be data. One more padding byte takes the delimiter as matched (the part ends);
// if no line break follows the padding, kMultipartAnomalyBadHeader is set.
constexpr uint32_t kMultipartMaxPadding = 64;
// Longest header name read; a longer one makes its line one that is not a header.
constexpr uint32_t kMultipartMaxHeaderName = 128;
// Longest header block read (from the byte after the delimiter line to the empty line).
constexpr uint32_t kMultipartMaxHeaderBlock = 64u << 10;

// One allocation: this record, the NUL-terminated delimiter copy, the lookbehind buffer, the
// header name buffer, 32-bit search tables of 256 + 2 * (delimiter length + 1) entries and
// an 8 KiB table of byte pairs.
struct MultipartParserState {
    void* userData;
    const MultipartParserSettings* settings;
    uint32_t flags;
    uint32_t index;           // position within the delimiter being matched
    uint32_t boundaryLength;  // length of the delimiter text
    uint8_t state;            // MultipartStateCode
    char* lookbehind;         // room for the delimiter length + 2 + kMultipartMaxPadding bytes
    char* delimiter;          // NUL-terminated delimiter text ("--" + boundary parameter)
    uint32_t anomalies;       // kMultipartAnomaly* bits met so far; parsing goes on after them
    uint32_t delimitersSeen;  // delimiter lines matched so far, the closing one included
                              // (0 at the end: no delimiter at all)
    uint32_t held;            // bytes of a possible delimiter line held in lookbehind
    uint32_t padding;         // padding bytes after the delimiter text
    uint32_t headerBytes;     // bytes of the current header block read
    uint32_t nameLength;      // bytes of the current header name in nameBuffer
    char* nameBuffer;         // kMultipartMaxHeaderName bytes
    uint32_t* first;          // 256 entries: where each byte value stands in a delimiter line
    uint32_t* next;           // delimiter length + 1 entries: the next such place
    uint32_t* border;         // delimiter length + 1 entries: the delimiter's borders (preamble search)
    uint8_t* pairs;           // 65536 bits: the pairs of adjacent bytes of a delimiter line (data search)
};

// anomalies bits: what the parser met and read past. The owner decides what they mean for
// the request.
// A part's header block could not be read: it is longer than kMultipartMaxHeaderBlock, or the
// delimiter line that began it had more than kMultipartMaxPadding padding bytes and no line
// break after them. The parser skipped to the next delimiter line.
constexpr uint32_t kMultipartAnomalyBadHeader = 0x1;
// Receivers read a line of this body differently, so the file a server keeps may differ from
// the one reported:
// - a line in part data began with the whole delimiter text without being a delimiter line:
//   it is data, as Go, Werkzeug, busboy and commons-fileupload read it; PHP ends the part's
//   data before it (and skips to an exact delimiter line);
// - a delimiter line's line breaks (the one before it and the one ending it) are not of the
//   kind that ended the first delimiter line (CR LF, LF or CR): Go keeps to that kind (a
//   bare LF before a delimiter is data in a CR LF body, a CR before it is data in an LF
//   body), busboy and commons-fileupload read only CR LF, Werkzeug and PHP take them all;
// - a delimiter line stood at the very start of a part's data (right after the empty line
//   ending its headers): it ends the part here, as Go reads it; PHP keeps it as the part's data;
// - a line after the closing delimiter is exactly the delimiter text: the body ends at the
//   closing delimiter, as Go, busboy, Werkzeug and commons-fileupload read it; PHP, which
//   looks for delimiter lines to the end, reads a part after it.
constexpr uint32_t kMultipartAnomalyAmbiguous = 0x2;

// Null when the delimiter is null or empty, holds a CR or LF, is longer than 64 MiB, or
// memory runs out.
MultipartParserState* MultipartParserInit(const char* delimiter, const MultipartParserSettings* settings,
                                          void* userData);
void MultipartParserFree(MultipartParserState* parser);
// Returns length when the whole run was accepted (every byte is: the grammar above has no
// errors), the position of the byte at which a callback stopped it, 0 for a null or empty run
// or a state code out of range.
size_t MultipartParserExecute(MultipartParserState* parser, const char* data, size_t length);

}  // namespace hix
