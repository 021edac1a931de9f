// Streaming multipart/form-data parser: a push state machine fed in runs of any size,
// reporting part headers, part data and part boundaries through a table of callbacks.
// It never copies part data: data callbacks point into the input run, or into the
// instance's held-back buffer when bytes that looked like the start of a delimiter turn
// out to be data.
#pragma once

#include <cstddef>
#include <cstdint>

struct MultipartParserState;

// Answer 0 to go on; anything else stops MultipartParserExecute at the current byte.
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
    kMultipartStartBoundary = 3,
    kMultipartHeaderFieldStart = 4,
    kMultipartHeaderField = 5,
    kMultipartHeadersAlmostDone = 6,
    kMultipartHeaderValueStart = 7,
    kMultipartHeaderValue = 8,
    kMultipartHeaderValueAlmostDone = 9,
    kMultipartPartDataStart = 10,
    kMultipartPartData = 11,
    kMultipartPartDataAlmostBoundary = 12,
    kMultipartPartDataBoundary = 13,
    kMultipartPartDataAlmostEnd = 14,
    kMultipartPartDataEnd = 15,
    kMultipartPartDataFinalHyphen = 16,
    kMultipartEnd = 17,
};

// flags bits.
constexpr uint32_t kMultipartLastByte = 0x1;  // the byte being processed ends the current run
// Set while a header name, header value or data callback delivers a piece that the run's
// end cut off: the next run continues the same name, value or data. Long part data is also
// delivered in stretches of at most 64 KiB, each but the last with this flag set.
constexpr uint32_t kMultipartPieceContinues = 0x2;

// One allocation: this record, the NUL-terminated delimiter copy and the held-back buffer.
struct MultipartParserState {
    void* userData;
    const MultipartParserSettings* settings;
    uint32_t flags;
    uint32_t index;           // position within the delimiter being matched
    uint32_t boundaryLength;  // length of the delimiter text
    uint8_t state;            // MultipartStateCode
    char* lookbehind;         // room for the delimiter length + 2 bytes
    char* delimiter;          // NUL-terminated delimiter text ("--" + boundary parameter)
    uint32_t anomalies;       // kMultipartAnomaly* bits met so far; parsing goes on after them
    uint32_t delimitersSeen;  // delimiter lines matched so far (0 at the end: no part at all)
};

// anomalies bits: what the parser met and read past. The owner decides what they mean for
// the request.
// A part's header block could not be read; the parser skipped to the next delimiter line.
constexpr uint32_t kMultipartAnomalyBadHeader = 0x1;

// Null when the delimiter is null or empty or memory runs out.
MultipartParserState* MultipartParserInit(const char* delimiter, const MultipartParserSettings* settings,
                                          void* userData);
void MultipartParserFree(MultipartParserState* parser);
// Returns length when the whole run was accepted, the position of the offending byte when
// the input broke the grammar or a callback stopped it, 0 for a state code out of range.
size_t MultipartParserExecute(MultipartParserState* parser, const char* data, size_t length);
