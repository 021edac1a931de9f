// The bytes of one uploaded file, read where they lie: spans into the captured request
// buffer, and storage of its own only for bytes that do not lie there (bytes the multipart
// parser held back between runs) and for small pieces that cannot join the span before
// them. The captured buffer must outlive the object's use.
//
// Decoded bytes are not kept: the digests the content inspection asks for (MD5 of
// [0, 1024), [1024, 65536) and [65536, size)) are taken as they are decoded, up to a size
// limit (beyond it the file is large and never inspected).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "digest/Md5.h"

namespace hix {

struct ByteSpan {
    const char* data;
    size_t length;
};

class FileBytes {
public:
    // A piece of captured bytes shorter than this that does not continue the span before it
    // is copied into the object's own storage, so that a body cut into tiny chunks never
    // needs more spans than its size over this.
    static constexpr size_t kSmallPiece = 512;

    FileBytes();
    FileBytes(FileBytes&&) noexcept = default;
    FileBytes& operator=(FileBytes&&) noexcept = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    // Adds bytes that stay where they are for as long as this object is used (the captured
    // buffer). May throw std::bad_alloc.
    void AppendStable(const char* data, size_t length);
    // Adds bytes that are gone after the call: they are copied. May throw std::bad_alloc.
    void AppendCopy(const char* data, size_t length);
    // Adds decoded bytes: digested, not kept (copied when the file already holds others).
    void AppendDecoded(const char* data, size_t length);
    // Digests are taken while the size is at most limit (no limit by default).
    void SetDigestLimit(uint64_t limit) { digestLimit_ = limit; }

    uint64_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const std::vector<ByteSpan>& Spans() const { return spans_; }
    // Bytes that do not lie in the captured buffer: copies, and decoded bytes (digested only).
    uint64_t OwnedBytes() const { return owned_; }
    void clear();

    // MD5 of the bytes [begin, end) (clamped to the size): one of the three inspection
    // ranges from the digests taken, any other range from the bytes kept.
    void Digest(uint64_t begin, uint64_t end, uint8_t out[16]) const;
    // The three inspection digests were taken as the bytes were decoded (and the size stayed
    // within the digest limit).
    bool HasRangeDigests() const { return decodedDropped_ && digestsValid_; }
    // False once decoded bytes were digested without being kept: Spans() then hold none.
    bool KeepsBytes() const { return !decodedDropped_; }
    // The bytes [begin, end) joined into one string (for tests and small pieces).
    std::string Read(uint64_t begin, uint64_t end) const;
    std::string ToString() const { return Read(0, size_); }

    // Bounds of the inspection ranges.
    static constexpr uint64_t kFirstRangeEnd = 1024;
    static constexpr uint64_t kSecondRangeEnd = 65536;

private:
    // Calls visit(data, length) for each piece of the bytes from begin to end (end within
    // the size), in order.
    template <typename Visit>
    void ForEachPiece(uint64_t begin, uint64_t end, Visit visit) const;
    void AppendCopyBytes(const char* data, size_t length);
    // Feeds the range digests with bytes that follow the ones counted so far.
    void DigestPiece(const char* data, size_t length);
    struct Block {
        std::unique_ptr<char[]> bytes;
        size_t capacity;
        size_t used;
    };

    std::vector<ByteSpan> spans_;
    std::vector<Block> blocks_;
    uint64_t size_ = 0;
    uint64_t owned_ = 0;
    // The last span ends at the used end of the last block: copies extend it.
    bool lastSpanOwned_ = false;
    // Running digests of the three ranges over the decoded bytes, the first digested_ of them.
    Md5Context ranges_[3];
    uint64_t digested_ = 0;
    bool digestsValid_ = true;
    bool decodedDropped_ = false;  // decoded bytes were digested and not kept
    uint64_t digestLimit_ = UINT64_MAX;
};

}  // namespace hix
