// The bytes of one uploaded file, read where they lie: spans into the captured request
// buffer, and storage of its own only for bytes that do not lie there (bytes the multipart
// parser held back between runs, decoded bytes) and for small pieces that cannot join the
// span before them. The captured buffer must outlive the object's use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

    FileBytes() = default;
    FileBytes(FileBytes&&) noexcept = default;
    FileBytes& operator=(FileBytes&&) noexcept = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    // Adds bytes that stay where they are for as long as this object is used (the captured
    // buffer). May throw std::bad_alloc.
    void AppendStable(const char* data, size_t length);
    // Adds bytes that are gone after the call: they are copied. May throw std::bad_alloc.
    void AppendCopy(const char* data, size_t length);

    uint64_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const std::vector<ByteSpan>& Spans() const { return spans_; }
    // Bytes held in the object's own storage (copies).
    uint64_t OwnedBytes() const { return owned_; }
    void clear();

    // MD5 of the bytes [begin, end) (clamped to the size).
    void Digest(uint64_t begin, uint64_t end, uint8_t out[16]) const;
    // The bytes [begin, end) joined into one string (for tests and small pieces).
    std::string Read(uint64_t begin, uint64_t end) const;
    std::string ToString() const { return Read(0, size_); }

private:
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
};
