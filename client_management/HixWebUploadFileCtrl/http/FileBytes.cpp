#include "http/FileBytes.h"

#include <cstring>

#include "http/Md5.h"

namespace {

// Own storage grows in blocks that never move once made (spans point into them): the
// first small, each next one twice the last, up to this size.
constexpr size_t kFirstBlock = 4096;
constexpr size_t kLargestBlock = 1u << 20;

}  // namespace

void FileBytes::AppendStable(const char* data, size_t length) {
    if (!data || length == 0) return;
    if (!spans_.empty() && !lastSpanOwned_) {
        ByteSpan& last = spans_.back();
        if (last.data + last.length == data) {
            last.length += length;
            size_ += length;
            return;
        }
    }
    if (length < kSmallPiece) {
        AppendCopy(data, length);
        return;
    }
    spans_.push_back(ByteSpan{data, length});
    size_ += length;
    lastSpanOwned_ = false;
}

void FileBytes::AppendCopy(const char* data, size_t length) {
    if (!data || length == 0) return;
    while (length > 0) {
        if (blocks_.empty() || blocks_.back().used == blocks_.back().capacity) {
            size_t capacity = blocks_.empty() ? kFirstBlock : blocks_.back().capacity * 2;
            if (capacity > kLargestBlock) capacity = kLargestBlock;
            // Room for the span first: nothing is left half-made when memory runs out.
            spans_.reserve(spans_.size() + 1);
            Block block{std::unique_ptr<char[]>(new char[capacity]), capacity, 0};
            blocks_.push_back(std::move(block));
            lastSpanOwned_ = false;
        }
        Block& block = blocks_.back();
        const size_t room = block.capacity - block.used;
        const size_t take = length < room ? length : room;
        char* at = block.bytes.get() + block.used;
        if (!lastSpanOwned_) {
            spans_.push_back(ByteSpan{at, 0});
            lastSpanOwned_ = true;
        }
        std::memcpy(at, data, take);
        block.used += take;
        spans_.back().length += take;
        size_ += take;
        owned_ += take;
        data += take;
        length -= take;
    }
}

void FileBytes::clear() {
    spans_.clear();
    blocks_.clear();
    size_ = 0;
    owned_ = 0;
    lastSpanOwned_ = false;
}

void FileBytes::Digest(uint64_t begin, uint64_t end, uint8_t out[16]) const {
    Md5Context context;
    Md5Init(&context);
    if (end > size_) end = size_;
    uint64_t at = 0;
    for (const ByteSpan& span : spans_) {
        if (at >= end) break;
        const uint64_t spanEnd = at + span.length;
        if (spanEnd > begin) {
            const uint64_t from = begin > at ? begin - at : 0;
            uint64_t to = end < spanEnd ? end - at : span.length;
            const char* p = span.data + from;
            uint64_t left = to - from;
            while (left > 0) {
                const uint32_t piece = left > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(left);
                Md5Update(&context, p, piece);
                p += piece;
                left -= piece;
            }
        }
        at = spanEnd;
    }
    Md5Final(&context, out);
}

std::string FileBytes::Read(uint64_t begin, uint64_t end) const {
    std::string out;
    if (end > size_) end = size_;
    if (begin >= end) return out;
    out.reserve(static_cast<size_t>(end - begin));
    uint64_t at = 0;
    for (const ByteSpan& span : spans_) {
        if (at >= end) break;
        const uint64_t spanEnd = at + span.length;
        if (spanEnd > begin) {
            const uint64_t from = begin > at ? begin - at : 0;
            const uint64_t to = end < spanEnd ? end - at : span.length;
            out.append(span.data + from, static_cast<size_t>(to - from));
        }
        at = spanEnd;
    }
    return out;
}
