#include "http/MultipartParser.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr char kCR = 13;
constexpr char kLF = 10;
// Longest stretch of part data scanned before it is delivered.
constexpr size_t kDataSlice = 64u << 10;

}  // namespace

MultipartParserState* MultipartParserInit(const char* delimiter, const MultipartParserSettings* settings,
                                          void* userData) {
    if (!delimiter || !*delimiter) return nullptr;
    const size_t length = std::strlen(delimiter);
    if (length > 0xFFFFFFF0u) return nullptr;
    const size_t size = sizeof(MultipartParserState) + 2 * length + 9;
    void* memory = std::malloc(size);
    if (!memory) return nullptr;
    std::memset(memory, 0, size);
    MultipartParserState* parser = static_cast<MultipartParserState*>(memory);
    char* text = static_cast<char*>(memory) + sizeof(MultipartParserState);
    std::memcpy(text, delimiter, length + 1);
    parser->userData = userData;
    parser->settings = settings;
    parser->flags = 0;
    parser->index = 0;
    parser->boundaryLength = static_cast<uint32_t>(length);
    parser->state = kMultipartStart;
    parser->delimiter = text;
    parser->lookbehind = text + length + 1;
    return parser;
}

void MultipartParserFree(MultipartParserState* parser) { std::free(parser); }

size_t MultipartParserExecute(MultipartParserState* p, const char* data, size_t length) {
    if (!p) return 0;
    if (p->state < kMultipartStart || p->state > kMultipartEnd) return 0;
    if (!data || length == 0) return 0;

    const MultipartParserSettings* settings = p->settings;
    const char* const delimiter = p->delimiter;
    const size_t delimiterLength = p->boundaryLength;
    size_t mark = 0;  // start of the current name, value or data run within this call
    size_t i = 0;

    // Emission helpers: `continues` marks a piece that the end of the run cut off.
    auto emit = [&](MultipartDataCallback callback, const char* at, size_t n, bool continues) -> bool {
        if (!callback) return true;
        if (continues) {
            p->flags |= kMultipartPieceContinues;
        } else {
            p->flags &= ~kMultipartPieceContinues;
        }
        return callback(p, at, n) == 0;
    };
    auto notify = [&](MultipartNotifyCallback callback) -> bool { return !callback || callback(p) == 0; };
    auto emitData = [&](const char* at, size_t n, bool continues) -> bool {
        if (n == 0) return true;
        return emit(settings ? settings->onPartData : nullptr, at, n, continues);
    };

    MultipartDataCallback onHeaderField = settings ? settings->onHeaderField : nullptr;
    MultipartDataCallback onHeaderValue = settings ? settings->onHeaderValue : nullptr;
    MultipartNotifyCallback onPartDataBegin = settings ? settings->onPartDataBegin : nullptr;
    MultipartNotifyCallback onHeadersComplete = settings ? settings->onHeadersComplete : nullptr;
    MultipartNotifyCallback onPartDataEnd = settings ? settings->onPartDataEnd : nullptr;
    MultipartNotifyCallback onBodyEnd = settings ? settings->onBodyEnd : nullptr;

    while (i < length) {
        const char c = data[i];
        const bool last = i + 1 == length;
        if (last) {
            p->flags |= kMultipartLastByte;
        } else {
            p->flags &= ~kMultipartLastByte;
        }
        switch (p->state) {
        case kMultipartStart:
            p->index = 0;
            p->state = kMultipartStartBoundary;
            continue;  // the same byte in StartBoundary
        case kMultipartStartBoundary:
            if (p->index == delimiterLength) {
                if (c != kCR) return i;
                ++p->index;
            } else if (p->index == delimiterLength + 1) {
                if (c != kLF) return i;
                p->index = 0;
                p->state = kMultipartHeaderFieldStart;
                if (!notify(onPartDataBegin)) return i;
            } else {
                if (c != delimiter[p->index]) return i;
                ++p->index;
            }
            ++i;
            break;
        case kMultipartHeaderFieldStart:
            mark = i;
            p->state = kMultipartHeaderField;
            continue;
        case kMultipartHeaderField: {
            if (c == kCR) {
                p->state = kMultipartHeadersAlmostDone;
                ++i;
                break;
            }
            if (c == ':') {
                p->state = kMultipartHeaderValueStart;
                if (!emit(onHeaderField, data + mark, i - mark, false)) return i;
                ++i;
                break;
            }
            const char lower = static_cast<char>(c | 0x20);
            if (c != '-' && !(lower >= 'a' && lower <= 'z')) return i;
            if (last && !emit(onHeaderField, data + mark, i - mark + 1, true)) return i;
            ++i;
            break;
        }
        case kMultipartHeadersAlmostDone:
            if (c != kLF) return i;
            p->state = kMultipartPartDataStart;
            ++i;
            break;
        case kMultipartHeaderValueStart:
            if (c == ' ') {
                ++i;
                break;
            }
            mark = i;
            p->state = kMultipartHeaderValue;
            continue;
        case kMultipartHeaderValue: {
            const void* found = std::memchr(data + i, kCR, length - i);
            if (!found) {
                p->flags |= kMultipartLastByte;
                i = length - 1;
                if (!emit(onHeaderValue, data + mark, length - mark, true)) return i;
                i = length;
                break;
            }
            i = static_cast<size_t>(static_cast<const char*>(found) - data);
            if (i + 1 == length) p->flags |= kMultipartLastByte;
            p->state = kMultipartHeaderValueAlmostDone;
            if (!emit(onHeaderValue, data + mark, i - mark, false)) return i;
            ++i;
            break;
        }
        case kMultipartHeaderValueAlmostDone:
            if (c != kLF) return i;
            p->state = kMultipartHeaderFieldStart;
            ++i;
            break;
        case kMultipartPartDataStart:
            p->state = kMultipartPartData;
            mark = i;
            if (!notify(onHeadersComplete)) return i;
            continue;
        case kMultipartPartData: {
            // Scan for a CR that may begin CR LF delimiter; a CR followed, within this run,
            // by bytes that cannot continue a delimiter line is data and does not break the run.
            // The scan covers one slice at a time: the slice is handed on while it is still
            // in cache, so a consumer that copies it does not read it from memory again.
            const size_t sliceEnd = length - i > kDataSlice ? i + kDataSlice : length;
            size_t scan = i;
            size_t cr = length;
            while (scan < sliceEnd) {
                const void* found = std::memchr(data + scan, kCR, sliceEnd - scan);
                if (!found) break;
                const size_t k = static_cast<size_t>(static_cast<const char*>(found) - data);
                size_t mismatch = 0;  // 0: could still be a delimiter line
                if (k + 1 < length) {
                    if (data[k + 1] != kLF) {
                        mismatch = k + 1;
                    } else {
                        const size_t avail = length - (k + 2);
                        const size_t check = avail < delimiterLength ? avail : delimiterLength;
                        for (size_t m = 0; m < check; ++m) {
                            if (data[k + 2 + m] != delimiter[m]) {
                                mismatch = k + 2 + m;
                                break;
                            }
                        }
                    }
                }
                if (mismatch == 0) {
                    cr = k;
                    break;
                }
                scan = mismatch;  // the byte that did not fit is looked at again as data
            }
            if (cr == length && sliceEnd < length) {
                // No delimiter can start in this slice; the data goes on in the next one.
                if (!emitData(data + mark, sliceEnd - mark, true)) return sliceEnd - 1;
                i = mark = sliceEnd;
                break;
            }
            if (cr == length) {
                p->flags |= kMultipartLastByte;
                i = length - 1;
                if (!emitData(data + mark, length - mark, true)) return i;
                i = length;
                break;
            }
            i = cr;
            if (i + 1 == length) {
                p->flags |= kMultipartLastByte;
            } else {
                p->flags &= ~kMultipartLastByte;
            }
            if (!emitData(data + mark, i - mark, false)) return i;
            mark = i;
            p->lookbehind[0] = kCR;
            p->state = kMultipartPartDataAlmostBoundary;
            ++i;
            break;
        }
        case kMultipartPartDataAlmostBoundary:
            if (c == kLF) {
                p->lookbehind[1] = kLF;
                p->index = 0;
                p->state = kMultipartPartDataBoundary;
                ++i;
                break;
            }
            if (!emitData(p->lookbehind, 1, false)) return i;
            mark = i;
            p->state = kMultipartPartData;
            continue;
        case kMultipartPartDataBoundary:
            if (c != delimiter[p->index]) {
                if (!emitData(p->lookbehind, p->index + 2, false)) return i;
                mark = i;
                p->state = kMultipartPartData;
                continue;
            }
            p->lookbehind[p->index + 2] = c;
            ++p->index;
            if (p->index == delimiterLength) {
                p->state = kMultipartPartDataAlmostEnd;
                if (!notify(onPartDataEnd)) return i;
            }
            ++i;
            break;
        case kMultipartPartDataAlmostEnd:
            if (c == '-') {
                p->state = kMultipartPartDataFinalHyphen;
            } else if (c == kCR) {
                p->state = kMultipartPartDataEnd;
            } else {
                return i;
            }
            ++i;
            break;
        case kMultipartPartDataEnd:
            if (c != kLF) return i;
            p->state = kMultipartHeaderFieldStart;
            if (!notify(onPartDataBegin)) return i;
            ++i;
            break;
        case kMultipartPartDataFinalHyphen:
            if (c != '-') return i;
            p->state = kMultipartEnd;
            if (!notify(onBodyEnd)) return i;
            ++i;
            break;
        case kMultipartEnd:
            return length;
        default:
            return 0;
        }
    }
    return length;
}
