#include "http/FileBytes.h"

#include <cstring>

#include "digest/Md5.h"

namespace hix {

namespace {

// Own storage grows in blocks that never move once made (spans point into them): the
// first small, each next one twice the last, up to this size.
constexpr size_t kFirstBlock = 4096;
constexpr size_t kLargestBlock = 1u << 20;

}  // namespace

FileBytes::FileBytes() {
    for (Md5Context& c : ranges_) Md5Init(&c);
}

void FileBytes::DigestPiece(const char* data, size_t length) {
    if (!digestsValid_) return;
    if (digested_ + length > digestLimit_) {
        // Beyond the limit the file is large: its digests are never asked for.
        digestsValid_ = false;
        return;
    }
    while (length > 0) {
        const int range = digested_ < kFirstRangeEnd ? 0 : digested_ < kSecondRangeEnd ? 1 : 2;
        size_t take = length;
        if (range == 0 && take > kFirstRangeEnd - digested_) take = static_cast<size_t>(kFirstRangeEnd - digested_);
        if (range == 1 && take > kSecondRangeEnd - digested_) take = static_cast<size_t>(kSecondRangeEnd - digested_);
        Md5Update(&ranges_[range], data, static_cast<uint32_t>(take));
        digested_ += take;
        data += take;
        length -= take;
    }
}

void FileBytes::AppendDecoded(const char* data, size_t length) {
    if (!data || length == 0) return;
    // Decoded bytes are wanted for their digests only; beyond the digest limit the file is
    // large and its bytes are not wanted at all.
    if (spans_.empty()) {
        DigestPiece(data, length);
        decodedDropped_ = true;
        size_ += length;
        owned_ += length;
        return;
    }
    AppendCopyBytes(data, length);
}

void FileBytes::AppendStable(const char* data, size_t length) {
    if (!data || length == 0) return;
    if (decodedDropped_) {
        AppendDecoded(data, length);
        return;
    }
    if (!spans_.empty() && !lastSpanOwned_) {
        ByteSpan& last = spans_.back();
        if (last.data + last.length == data) {
            last.length += length;
            size_ += length;
            return;
        }
    }
    if (length < kSmallPiece) {
        AppendCopyBytes(data, length);
        return;
    }
    spans_.push_back(ByteSpan{data, length});
    size_ += length;
    lastSpanOwned_ = false;
}

void FileBytes::AppendCopy(const char* data, size_t length) {
    if (!data || length == 0) return;
    if (decodedDropped_) {
        AppendDecoded(data, length);
        return;
    }
    AppendCopyBytes(data, length);
}

void FileBytes::AppendCopyBytes(const char* data, size_t length) {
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
    for (Md5Context& c : ranges_) Md5Init(&c);
    digested_ = 0;
    digestsValid_ = true;
    decodedDropped_ = false;
}

template <typename Visit>
void FileBytes::ForEachPiece(uint64_t begin, uint64_t end, Visit visit) const {
    uint64_t at = 0;
    for (const ByteSpan& span : spans_) {
        if (at >= end) break;
        const uint64_t spanEnd = at + span.length;
        if (spanEnd > begin) {
            const uint64_t from = begin > at ? begin - at : 0;
            const uint64_t to = end < spanEnd ? end - at : span.length;
            visit(span.data + from, to - from);
        }
        at = spanEnd;
    }
}

void FileBytes::Digest(uint64_t begin, uint64_t end, uint8_t out[16]) const {
    if (end > size_) end = size_;
    if (decodedDropped_ && digestsValid_ && digested_ == size_) {
        const uint64_t firstEnd = size_ < kFirstRangeEnd ? size_ : kFirstRangeEnd;
        const uint64_t secondEnd = size_ < kSecondRangeEnd ? size_ : kSecondRangeEnd;
        int range = -1;
        if (begin == 0 && end == firstEnd) range = 0;
        else if (begin == kFirstRangeEnd && end == secondEnd) range = 1;
        else if (begin == kSecondRangeEnd && end == size_) range = 2;
        if (range >= 0) {
            Md5Context context = ranges_[range];
            Md5Final(&context, out);
            return;
        }
    }
    Md5Context context;
    Md5Init(&context);
    ForEachPiece(begin, end, [&context](const char* p, uint64_t left) {
        while (left > 0) {
            const uint32_t piece = left > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(left);
            Md5Update(&context, p, piece);
            p += piece;
            left -= piece;
        }
    });
    Md5Final(&context, out);
}

std::string FileBytes::Read(uint64_t begin, uint64_t end) const {
    std::string out;
    if (end > size_) end = size_;
    if (begin >= end) return out;
    out.reserve(static_cast<size_t>(end - begin));
    ForEachPiece(begin, end, [&out](const char* p, uint64_t length) { out.append(p, static_cast<size_t>(length)); });
    return out;
}

}  // namespace hix
