#include "http/MultipartParser.h"

#include <cstdlib>
#include <cstring>

namespace hix {

namespace {

constexpr char kCR = 13;
constexpr char kLF = 10;
constexpr size_t kNone = static_cast<size_t>(-1);
// Longest stretch of part data scanned before it is delivered.
constexpr size_t kDataSlice = 64u << 10;
constexpr size_t kMaxDelimiter = 64u << 20;
// One bit for each pair of byte values.
constexpr size_t kPairTableBytes = 65536 / 8;

// Parser's own flags bits.
constexpr uint32_t kInPreamble = 0x100;      // no delimiter line yet
constexpr uint32_t kDiscarding = 0x200;      // skipping to the next delimiter line after an anomaly
constexpr uint32_t kPartOpen = 0x400;        // part data begin was sent; part data end is due
constexpr uint32_t kValuePending = 0x800;    // a header value's last piece is due (the next line may continue it)
constexpr uint32_t kLineSkipped = 0x1000;    // the last header line was not a header
constexpr uint32_t kDelimiterTaken = 0x4000; // long padding: the delimiter was taken, its line must still end
constexpr uint32_t kEpilogueOther = 0x8000;  // after the closing delimiter: the current line is no delimiter line
// Kinds of line break (2 bits): none, CR LF, LF, CR. The kind that ended the first delimiter
// line is kept at kBodyBreakShift, the kind before the delimiter being matched at
// kCandidateBreakShift.
constexpr uint32_t kBreakNone = 0;
constexpr uint32_t kBreakCrLf = 1;
constexpr uint32_t kBreakLf = 2;
constexpr uint32_t kBreakCr = 3;
constexpr uint32_t kBodyBreakShift = 16;
constexpr uint32_t kCandidateBreakShift = 18;

const char kJoin[] = " ";

bool IsLineBreak(char c) { return c == kCR || c == kLF; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// Transport padding after a delimiter: blanks and tabs (RFC 2046), and the other horizontal
// white space Werkzeug skips there.
bool IsPadding(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// RFC 7230 tchar.
bool IsTokenChar(char ch) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
    case '-': case '.': case '^': case '_': case '`': case '|': case '~':
        return true;
    default:
        return false;
    }
}

// The first possible delimiter line whose line break starts in [from, to): the position of
// that line break (CR, LF, or the CR of CR LF) when the delimiter text follows it in full or
// up to the end of the run; kNone otherwise. The delimiter text holds no CR or LF, so a
// candidate never overlaps another one.
//
// A line break with the delimiter text after it spans n + 1 bytes, so it holds both bytes
// of exactly one pair (j, j + 1) with j of every n-th: only those pairs are looked up in a
// bit table of the pairs that stand side by side in such a span (independent loads, no
// chain of shifts, and in bytes of any value almost never a hit), and only where one is
// are the spans through byte j compared. Every span is reached at the first pair it holds
// whole, so candidates come in the order of their positions.
size_t FindCandidate(const MultipartParserState* p, const char* data, size_t from, size_t to, size_t length) {
    const char* const d = p->delimiter;
    const size_t n = p->boundaryLength;
    const size_t span = n + 1;
    const uint32_t* const first = p->first;
    const uint32_t* const next = p->next;
    const uint8_t* const pairs = p->pairs;
    const unsigned char* const u = reinterpret_cast<const unsigned char*>(data);
    for (size_t j = from + n - 1; j + 1 < length && j <= to + n; j += n) {
        const unsigned pair = (static_cast<unsigned>(u[j]) << 8) | u[j + 1];
        if ((pairs[pair >> 3] & (1u << (pair & 7))) == 0) continue;
        for (uint32_t e = first[u[j]]; e != 0;) {
            const size_t m = e - 1;  // offset of byte j in the span
            e = next[m];
            if (j < from + m) continue;
            const size_t at = j - m;
            if (at > to) return kNone;  // so are the later ones
            if (at + span > length) break;  // cut off by the run's end: see below
            if (!IsLineBreak(data[at]) || std::memcmp(data + at + 1, d, n) != 0) continue;
            size_t start = at;
            if (data[at] == kLF && at > from && data[at - 1] == kCR) --start;
            return start < to ? start : kNone;
        }
    }
    // Cut off by the end of the run: a line break followed by a proper prefix of the text.
    // Each comparison stops at the next line break, so this is linear in the tail.
    size_t q = length >= n ? length - n + 1 : 0;
    if (q < from + 1) q = from + 1;
    for (; q <= length && q <= to + 1; ++q) {
        if (!IsLineBreak(data[q - 1])) continue;
        if (std::memcmp(data + q, d, length - q) != 0) continue;
        size_t start = q - 1;
        if (data[start] == kLF && start > from && data[start - 1] == kCR) --start;
        return start < to ? start : kNone;
    }
    return kNone;
}

}  // namespace

MultipartParserState* MultipartParserInit(const char* delimiter, const MultipartParserSettings* settings,
                                          void* userData) {
    if (!delimiter || !*delimiter) return nullptr;
    const size_t length = std::strlen(delimiter);
    if (length > kMaxDelimiter) return nullptr;
    if (std::memchr(delimiter, kCR, length) || std::memchr(delimiter, kLF, length)) return nullptr;
    const size_t textOffset = sizeof(MultipartParserState);
    const size_t lookbehindOffset = textOffset + length + 1;
    const size_t nameOffset = lookbehindOffset + length + 2 + kMultipartMaxPadding;
    const size_t firstOffset = (nameOffset + kMultipartMaxHeaderName + 7) & ~static_cast<size_t>(7);
    const size_t nextOffset = firstOffset + 256 * sizeof(uint32_t);
    const size_t borderOffset = nextOffset + (length + 1) * sizeof(uint32_t);
    const size_t pairsOffset = borderOffset + (length + 1) * sizeof(uint32_t);
    const size_t size = pairsOffset + kPairTableBytes;
    void* memory = std::malloc(size);
    if (!memory) return nullptr;
    std::memset(memory, 0, size);
    char* const base = static_cast<char*>(memory);
    MultipartParserState* parser = static_cast<MultipartParserState*>(memory);
    parser->userData = userData;
    parser->settings = settings;
    parser->boundaryLength = static_cast<uint32_t>(length);
    parser->state = kMultipartStart;
    parser->delimiter = base + textOffset;
    std::memcpy(parser->delimiter, delimiter, length + 1);
    parser->lookbehind = base + lookbehindOffset;
    parser->nameBuffer = base + nameOffset;
    parser->first = reinterpret_cast<uint32_t*>(base + firstOffset);
    parser->next = reinterpret_cast<uint32_t*>(base + nextOffset);
    parser->border = reinterpret_cast<uint32_t*>(base + borderOffset);
    parser->pairs = reinterpret_cast<uint8_t*>(base + pairsOffset);
    // The pairs of adjacent bytes in "line break + delimiter text", for either line break.
    auto notePair = [parser](unsigned char a, unsigned char b) {
        const unsigned pair = (static_cast<unsigned>(a) << 8) | b;
        parser->pairs[pair >> 3] = static_cast<uint8_t>(parser->pairs[pair >> 3] | (1u << (pair & 7)));
    };
    notePair(static_cast<unsigned char>(kCR), static_cast<unsigned char>(delimiter[0]));
    notePair(static_cast<unsigned char>(kLF), static_cast<unsigned char>(delimiter[0]));
    for (size_t m = 0; m + 1 < length; ++m)
        notePair(static_cast<unsigned char>(delimiter[m]), static_cast<unsigned char>(delimiter[m + 1]));
    // Offsets in the span "line break + delimiter text" at which each byte value stands,
    // largest first: first[c] is the largest offset + 1 (0: none), next[m] the one below m.
    parser->first[static_cast<unsigned char>(kCR)] = 1;
    parser->first[static_cast<unsigned char>(kLF)] = 1;
    for (size_t m = 1; m <= length; ++m) {
        const unsigned char c = static_cast<unsigned char>(delimiter[m - 1]);
        parser->next[m] = parser->first[c];
        parser->first[c] = static_cast<uint32_t>(m + 1);
    }
    // border[k]: length of the longest proper prefix of the first k bytes that is also their suffix.
    uint32_t* border = parser->border;
    border[0] = 0;
    if (length >= 1) border[1] = 0;
    uint32_t b = 0;
    for (size_t k = 1; k < length; ++k) {
        while (b > 0 && delimiter[k] != delimiter[b]) b = border[b];
        if (delimiter[k] == delimiter[b]) ++b;
        border[k + 1] = b;
    }
    return parser;
}

void MultipartParserFree(MultipartParserState* parser) { std::free(parser); }

size_t MultipartParserExecute(MultipartParserState* p, const char* data, size_t length) {
    if (!p) return 0;
    if (p->state < kMultipartStart || p->state > kMultipartHeaderLineLead) return 0;
    if (!data || length == 0) return 0;

    const MultipartParserSettings* settings = p->settings;
    const char* const delimiter = p->delimiter;
    const size_t delimiterLength = p->boundaryLength;
    MultipartDataCallback onHeaderField = settings ? settings->onHeaderField : nullptr;
    MultipartDataCallback onHeaderValue = settings ? settings->onHeaderValue : nullptr;
    MultipartDataCallback onPartData = settings ? settings->onPartData : nullptr;
    MultipartNotifyCallback onPartDataBegin = settings ? settings->onPartDataBegin : nullptr;
    MultipartNotifyCallback onHeadersComplete = settings ? settings->onHeadersComplete : nullptr;
    MultipartNotifyCallback onPartDataEnd = settings ? settings->onPartDataEnd : nullptr;
    MultipartNotifyCallback onBodyEnd = settings ? settings->onBodyEnd : nullptr;

    size_t i = 0;
    // Start of the pending header value or part data in this run.
    size_t mark = 0;
    // Start in this run of the possible delimiter line being matched (0 when it began in an
    // earlier run: its first bytes are then held in lookbehind).
    size_t cand = 0;
    // A header value's last line, ended but not yet delivered: [valueStart, valueEnd).
    bool valueInRun = false;
    size_t valueStart = 0;
    size_t valueEnd = 0;
    // Start in this run of the header name being read.
    size_t nameStart = 0;

    auto setFlags = [&](bool continues) {
        p->flags &= ~kMultipartPieceContinues;
        if (continues) p->flags |= kMultipartPieceContinues;
    };
    auto emit = [&](MultipartDataCallback callback, const char* at, size_t n, bool continues) -> bool {
        if (!callback) return true;
        setFlags(continues);
        return callback(p, at, n) == 0;
    };
    auto notify = [&](MultipartNotifyCallback callback) -> bool {
        if (!callback) return true;
        setFlags(false);
        return callback(p) == 0;
    };
    auto emitData = [&](const char* at, size_t n, bool continues) -> bool {
        return n == 0 || emit(onPartData, at, n, continues);
    };
    const uint32_t discardMask = kInPreamble | kDiscarding;
    // Bytes of a possible delimiter line are held back only where they may turn out to be data.
    auto holding = [&]() { return (p->flags & (discardMask | kDelimiterTaken)) == 0; };

    auto breakAt = [&](uint32_t shift) { return (p->flags >> shift) & 3u; };
    auto setBreak = [&](uint32_t shift, uint32_t kind) {
        p->flags = (p->flags & ~(3u << shift)) | (kind << shift);
    };
    // A delimiter line's line break compared with the body's kind (the first one sets it).
    auto noteBreak = [&](uint32_t kind) {
        if (kind == kBreakNone) return;
        const uint32_t body = breakAt(kBodyBreakShift);
        if (body == kBreakNone) {
            setBreak(kBodyBreakShift, kind);
        } else if (body != kind) {
            p->anomalies |= kMultipartAnomalyAmbiguous;
        }
    };

    // A header value's last piece: the pending line, or an empty piece when the line was
    // delivered already.
    auto finishValue = [&]() -> bool {
        if (!(p->flags & kValuePending)) return true;
        p->flags &= ~kValuePending;
        const bool ok = valueInRun ? emit(onHeaderValue, data + valueStart, valueEnd - valueStart, false)
                                   : emit(onHeaderValue, data + i, 0, false);
        valueInRun = false;
        return ok;
    };
    // A delimiter line ends the part in progress (its data up to the line break before the
    // delimiter) and is counted.
    auto endPart = [&]() -> bool {
        if (!(p->flags & kDelimiterTaken)) {
            ++p->delimitersSeen;
            const uint32_t before = breakAt(kCandidateBreakShift);
            // No line break before the delimiter: it stands at the start of a part's data.
            // Go ends the part there; PHP reads the line as the part's data.
            if (before == kBreakNone && (p->flags & (kPartOpen | discardMask)) == kPartOpen)
                p->anomalies |= kMultipartAnomalyAmbiguous;
            noteBreak(before);
        }
        const bool inData = (p->flags & (discardMask | kDelimiterTaken)) == 0;
        if (inData && p->held == 0 && !emitData(data + mark, cand - mark, false)) return false;
        p->held = 0;
        p->flags &= ~(discardMask | kDelimiterTaken);
        if (p->flags & kPartOpen) {
            p->flags &= ~kPartOpen;
            if (!notify(onPartDataEnd)) return false;
        }
        return true;
    };
    auto beginPart = [&]() -> bool {
        p->flags |= kPartOpen;
        p->flags &= ~(kValuePending | kLineSkipped);
        p->headerBytes = 0;
        p->nameLength = 0;
        return notify(onPartDataBegin);
    };
    // The bytes matched since the line break were data after all: those held from earlier
    // runs are delivered, those of this run stay pending from the mark.
    auto notDelimiter = [&]() -> bool {
        if (p->flags & kInPreamble) {
            p->state = kMultipartPreamble;
            p->index = 0;
            return true;
        }
        if (p->state != kMultipartPartDataAlmostBoundary && p->state != kMultipartPartDataBoundary &&
            (p->flags & kDiscarding) == 0) {
            p->anomalies |= kMultipartAnomalyAmbiguous;
        }
        p->state = kMultipartPartData;
        if (p->held == 0) return true;
        const size_t n = p->held;
        p->held = 0;
        mark = 0;
        return (p->flags & kDiscarding) != 0 || emitData(p->lookbehind, n, true);
    };
    // Data begins as a line start: a delimiter right there ends an empty part.
    auto startData = [&]() -> bool {
        p->flags &= ~kLineSkipped;
        p->state = kMultipartPartDataBoundary;
        p->index = 0;
        p->held = 0;
        setBreak(kCandidateBreakShift, kBreakNone);
        mark = cand = i;
        return notify(onHeadersComplete);
    };
    // The header block cannot be read: close what was delivered of it and skip to the next
    // delimiter line, keeping the line position so that one at hand is found.
    auto badHeader = [&]() -> bool {
        p->anomalies |= kMultipartAnomalyBadHeader;
        if (p->state == kMultipartHeaderValue) {
            if (!emit(onHeaderValue, data + mark, i - mark, false)) return false;
        } else if (p->state == kMultipartHeaderValueStart) {
            // The name was delivered; its value ends here.
            if (!emit(onHeaderValue, data + i, 0, false)) return false;
        } else if (!finishValue()) {
            return false;
        }
        p->flags |= kDiscarding;
        p->flags &= ~kLineSkipped;
        p->held = 0;
        p->index = 0;
        mark = cand = i;
        setBreak(kCandidateBreakShift, kBreakNone);
        if (p->state == kMultipartHeaderFieldStart) {
            p->state = kMultipartPartDataBoundary;
        } else if (p->state == kMultipartHeaderValueAlmostDone || p->state == kMultipartHeadersAlmostDone) {
            p->state = kMultipartPartDataAlmostBoundary;
        } else {
            p->state = kMultipartPartData;
        }
        return true;
    };
    // Header block bytes left before the bound.
    auto headerRoom = [&]() -> size_t { return kMultipartMaxHeaderBlock - p->headerBytes; };

    while (i < length) {
        const char c = data[i];
        switch (p->state) {
        case kMultipartStart:
            p->flags |= kInPreamble;
            p->index = 0;
            p->state = kMultipartPreamble;
            break;

        case kMultipartPreamble: {
            // The delimiter text anywhere; the matched length survives the end of a run.
            const uint32_t* border = p->border;
            uint32_t k = p->index;
            while (i < length) {
                const char b = data[i++];
                while (k > 0 && b != delimiter[k]) k = border[k];
                if (b == delimiter[k]) ++k;
                if (k == delimiterLength) break;
            }
            p->index = k;
            if (k == delimiterLength) p->state = kMultipartPartDataAlmostEnd;
            break;
        }

        // Header block.
        case kMultipartHeaderFieldStart:
            if (p->headerBytes >= kMultipartMaxHeaderBlock) {
                if (!badHeader()) return i;
                break;
            }
            if (IsBlank(c)) {
                if (p->flags & kValuePending) {
                    // A continued line: the value goes on after one space.
                    p->flags &= ~kValuePending;
                    if (valueInRun && !emit(onHeaderValue, data + valueStart, valueEnd - valueStart, true)) return i;
                    valueInRun = false;
                    if (!emit(onHeaderValue, kJoin, 1, true)) return i;
                    p->state = kMultipartHeaderValueStart;
                } else if (p->flags & kLineSkipped) {
                    p->state = kMultipartHeaderLineSkip;
                } else {
                    p->state = kMultipartHeaderLineLead;
                }
                break;
            }
            if (!finishValue()) return i;
            if (c == kCR) {
                ++p->headerBytes;
                ++i;
                p->state = kMultipartHeadersAlmostDone;
                break;
            }
            if (c == kLF) {
                ++p->headerBytes;
                ++i;
                if (!startData()) return i - 1;
                break;
            }
            p->flags &= ~kLineSkipped;
            p->nameLength = 0;
            nameStart = i;
            p->state = kMultipartHeaderField;
            break;

        case kMultipartHeaderLineLead:
            if (p->headerBytes >= kMultipartMaxHeaderBlock) {
                if (!badHeader()) return i;
                break;
            }
            if (IsBlank(c)) {
                ++p->headerBytes;
                ++i;
                break;
            }
            if (IsLineBreak(c)) {
                p->flags |= kLineSkipped;
                ++p->headerBytes;
                ++i;
                p->state = c == kCR ? kMultipartHeaderValueAlmostDone : kMultipartHeaderFieldStart;
                break;
            }
            p->nameLength = 0;
            nameStart = i;
            p->state = kMultipartHeaderField;
            break;

        case kMultipartHeaderField: {
            size_t end = i;
            const size_t room = headerRoom();
            const size_t limit = length - i < room ? length : i + room;
            while (end < limit && IsTokenChar(data[end])) ++end;
            p->headerBytes += static_cast<uint32_t>(end - i);
            const size_t nameLength = p->nameLength + (end - nameStart);
            i = end;
            if (nameLength > kMultipartMaxHeaderName) {
                p->state = kMultipartHeaderLineSkip;
                break;
            }
            if (end == length) {
                std::memcpy(p->nameBuffer + p->nameLength, data + nameStart, end - nameStart);
                p->nameLength = static_cast<uint32_t>(nameLength);
                break;
            }
            if (p->headerBytes >= kMultipartMaxHeaderBlock) {
                if (!badHeader()) return i;
                break;
            }
            const char b = data[end];
            if (b == ':' && nameLength > 0) {
                const bool inRun = p->nameLength == 0;
                ++p->headerBytes;
                ++i;
                p->state = kMultipartHeaderValueStart;
                if (inRun) {
                    if (!emit(onHeaderField, data + nameStart, end - nameStart, false)) return i - 1;
                } else {
                    std::memcpy(p->nameBuffer + p->nameLength, data + nameStart, end - nameStart);
                    p->nameLength = static_cast<uint32_t>(nameLength);
                    if (!emit(onHeaderField, p->nameBuffer, p->nameLength, false)) return i - 1;
                }
                break;
            }
            if (IsBlank(b) && nameLength > 0) {
                std::memcpy(p->nameBuffer + p->nameLength, data + nameStart, end - nameStart);
                p->nameLength = static_cast<uint32_t>(nameLength);
                p->state = kMultipartHeaderFieldBlanks;
                break;
            }
            if (IsLineBreak(b)) {
                p->flags |= kLineSkipped;
                ++p->headerBytes;
                ++i;
                p->state = b == kCR ? kMultipartHeaderValueAlmostDone : kMultipartHeaderFieldStart;
                break;
            }
            p->state = kMultipartHeaderLineSkip;
            break;
        }

        case kMultipartHeaderFieldBlanks:
            if (p->headerBytes >= kMultipartMaxHeaderBlock) {
                if (!badHeader()) return i;
                break;
            }
            if (IsBlank(c)) {
                ++p->headerBytes;
                ++i;
                break;
            }
            if (c == ':') {
                ++p->headerBytes;
                ++i;
                p->state = kMultipartHeaderValueStart;
                if (!emit(onHeaderField, p->nameBuffer, p->nameLength, false)) return i - 1;
                break;
            }
            if (IsLineBreak(c)) {
                p->flags |= kLineSkipped;
                ++p->headerBytes;
                ++i;
                p->state = c == kCR ? kMultipartHeaderValueAlmostDone : kMultipartHeaderFieldStart;
                break;
            }
            p->state = kMultipartHeaderLineSkip;
            break;

        case kMultipartHeaderLineSkip: {
            size_t end = i;
            const size_t room = headerRoom();
            const size_t limit = length - i < room ? length : i + room;
            while (end < limit && !IsLineBreak(data[end])) ++end;
            p->headerBytes += static_cast<uint32_t>(end - i);
            i = end;
            if (end == length) break;
            if (p->headerBytes >= kMultipartMaxHeaderBlock) {
                if (!badHeader()) return i;
                break;
            }
            p->flags |= kLineSkipped;
            ++p->headerBytes;
            ++i;
            p->state = data[end] == kCR ? kMultipartHeaderValueAlmostDone : kMultipartHeaderFieldStart;
            break;
        }

        case kMultipartHeaderValueStart:
            if (p->headerBytes >= kMultipartMaxHeaderBlock) {
                if (!badHeader()) return i;
                break;
            }
            if (IsBlank(c)) {
                ++p->headerBytes;
                ++i;
                break;
            }
            if (IsLineBreak(c)) {
                p->flags |= kValuePending;
                valueInRun = true;
                valueStart = valueEnd = i;
                ++p->headerBytes;
                ++i;
                p->state = c == kCR ? kMultipartHeaderValueAlmostDone : kMultipartHeaderFieldStart;
                break;
            }
            mark = i;
            p->state = kMultipartHeaderValue;
            break;

        case kMultipartHeaderValue: {
            size_t end = i;
            const size_t room = headerRoom();
            const size_t limit = length - i < room ? length : i + room;
            while (end < limit && !IsLineBreak(data[end])) ++end;
            p->headerBytes += static_cast<uint32_t>(end - i);
            i = end;
            if (end == length) {
                i = length - 1;
                if (end > mark && !emit(onHeaderValue, data + mark, end - mark, true)) return i;
                i = length;
                mark = length;
                break;
            }
            if (p->headerBytes >= kMultipartMaxHeaderBlock) {
                if (!badHeader()) return i;
                break;
            }
            p->flags |= kValuePending;
            valueInRun = true;
            valueStart = mark;
            valueEnd = end;
            ++p->headerBytes;
            ++i;
            p->state = data[end] == kCR ? kMultipartHeaderValueAlmostDone : kMultipartHeaderFieldStart;
            break;
        }

        case kMultipartHeaderValueAlmostDone:
            // A CR ended a header line; an LF right after it belongs to the same line break.
            p->state = kMultipartHeaderFieldStart;
            if (c == kLF) {
                if (p->headerBytes >= kMultipartMaxHeaderBlock) {
                    p->state = kMultipartHeaderValueAlmostDone;
                    if (!badHeader()) return i;
                    break;
                }
                ++p->headerBytes;
                ++i;
            }
            break;

        case kMultipartHeadersAlmostDone:
            if (c == kLF) {
                ++i;
                if (!startData()) return i - 1;
                break;
            }
            if (!startData()) return i;
            break;

        // Part data, and the bytes skipped after an anomaly.
        case kMultipartPartData: {
            const bool discard = (p->flags & kDiscarding) != 0;
            bool found = false;
            while (i < length) {
                size_t sliceEnd = discard ? length : mark + kDataSlice;
                if (sliceEnd > length) sliceEnd = length;
                if (sliceEnd <= i) {
                    // A long look-alike line made the pending data a full stretch.
                    if (!emitData(data + mark, sliceEnd - mark, true)) return i;
                    mark = sliceEnd;
                    continue;
                }
                const size_t at = FindCandidate(p, data, i, sliceEnd, length);
                if (at == kNone) {
                    i = sliceEnd;
                    if (!discard) {
                        const size_t from = mark;
                        mark = sliceEnd;
                        if (!emitData(data + from, sliceEnd - from, true)) return sliceEnd - 1;
                    }
                    continue;
                }
                cand = at;
                i = at + 1;
                p->index = 0;
                setBreak(kCandidateBreakShift, data[at] == kCR ? kBreakCr : kBreakLf);
                p->state = data[at] == kCR ? kMultipartPartDataAlmostBoundary : kMultipartPartDataBoundary;
                found = true;
                break;
            }
            if (!found) mark = length;
            break;
        }

        case kMultipartPartDataAlmostBoundary:
            p->state = kMultipartPartDataBoundary;
            p->index = 0;
            if (c == kLF) {
                setBreak(kCandidateBreakShift, kBreakCrLf);
                ++i;
            }
            break;

        case kMultipartPartDataBoundary: {
            size_t k = p->index;
            while (i < length && k < delimiterLength && data[i] == delimiter[k]) {
                ++i;
                ++k;
            }
            p->index = static_cast<uint32_t>(k);
            if (k == delimiterLength) {
                p->state = kMultipartPartDataAlmostEnd;
            } else if (i < length) {
                if (!notDelimiter()) return i;
            }
            break;
        }

        case kMultipartPartDataAlmostEnd:
            if (c == '-') {
                ++i;
                p->state = kMultipartPartDataFinalHyphen;
                break;
            }
            p->padding = 0;
            p->state = kMultipartPartDataPadding;
            break;

        case kMultipartPartDataPadding:
            if (IsPadding(c)) {
                if (p->padding < kMultipartMaxPadding || !holding()) {
                    if (p->padding < kMultipartMaxPadding) ++p->padding;
                    ++i;
                    break;
                }
                // More padding than is held back: the delimiter is taken; its line must still end.
                if (!endPart()) return i;
                p->flags |= kDelimiterTaken;
                ++i;
                break;
            }
            if (IsLineBreak(c)) {
                if (!endPart()) return i;
                if (c == kLF) noteBreak(kBreakLf);
                ++i;
                p->state = c == kCR ? kMultipartPartDataEnd : kMultipartHeaderFieldStart;
                if (!beginPart()) return i - 1;
                break;
            }
            if (p->flags & kDelimiterTaken) {
                p->anomalies |= kMultipartAnomalyBadHeader;
                p->flags &= ~kDelimiterTaken;
                p->flags |= kDiscarding;
                p->state = kMultipartPartData;
                mark = i;
                break;
            }
            if (!notDelimiter()) return i;
            break;

        case kMultipartPartDataEnd:
            // A CR ended a delimiter line; an LF right after it belongs to the same line break.
            p->state = kMultipartHeaderFieldStart;
            noteBreak(c == kLF ? kBreakCrLf : kBreakCr);
            if (c == kLF) ++i;
            break;

        case kMultipartPartDataFinalHyphen:
            if (c == '-') {
                if (!endPart()) return i;
                ++i;
                p->state = kMultipartEnd;
                // The rest of the closing delimiter's line is no line of the epilogue.
                p->flags |= kEpilogueOther;
                p->index = 0;
                if (!notify(onBodyEnd)) return i - 1;
                break;
            }
            if (!notDelimiter()) return i;
            break;

        case kMultipartEnd: {
            // The epilogue is looked at for a line that is exactly the delimiter text (LF or
            // CR LF after it): PHP does not take the closing delimiter as the end and reads a
            // part after such a line. Lines split at LF, as PHP splits them.
            const uint32_t n = p->boundaryLength;
            while (i < length && (p->anomalies & kMultipartAnomalyAmbiguous) == 0) {
                if (p->flags & kEpilogueOther) {
                    const void* lf = std::memchr(data + i, kLF, length - i);
                    if (!lf) return length;
                    i = static_cast<size_t>(static_cast<const char*>(lf) - data) + 1;
                    p->flags &= ~kEpilogueOther;
                    p->index = 0;
                    continue;
                }
                const char e = data[i++];
                if (p->index < n && e == p->delimiter[p->index]) {
                    ++p->index;
                } else if (p->index >= n && e == kLF) {
                    p->anomalies |= kMultipartAnomalyAmbiguous;
                } else if (p->index == n && e == kCR) {
                    p->index = n + 1;
                } else if (e == kLF) {
                    p->index = 0;
                } else {
                    p->flags |= kEpilogueOther;
                }
            }
            return length;
        }

        default:
            return 0;
        }
    }

    // End of the run: deliver what is pending, hold back what may still be a delimiter line.
    i = length - 1;
    switch (p->state) {
    case kMultipartHeaderFieldStart:
    case kMultipartHeaderValueAlmostDone:
        if (valueInRun) {
            valueInRun = false;
            if (!emit(onHeaderValue, data + valueStart, valueEnd - valueStart, true)) return i;
        }
        break;
    case kMultipartPartDataAlmostBoundary:
    case kMultipartPartDataBoundary:
    case kMultipartPartDataAlmostEnd:
    case kMultipartPartDataPadding:
    case kMultipartPartDataFinalHyphen:
        if (holding()) {
            if (p->held == 0 && !emitData(data + mark, cand - mark, true)) return i;
            std::memcpy(p->lookbehind + p->held, data + cand, length - cand);
            p->held += static_cast<uint32_t>(length - cand);
        }
        break;
    default:
        break;
    }
    return length;
}

}  // namespace hix
