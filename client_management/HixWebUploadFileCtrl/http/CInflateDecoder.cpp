#include "http/CInflateDecoder.h"

#include <climits>
#include <cstring>

namespace hix {

namespace {

constexpr int kGzipWindow = 16 + MAX_WBITS;
constexpr int kZlibWindow = MAX_WBITS;
constexpr int kRawWindow = -MAX_WBITS;

// RFC 1950 header: method 8 (deflate), a window of at most 32 KiB, the check bits right.
bool IsZlibHeader(unsigned char cmf, unsigned char flg) {
    return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0;
}

}  // namespace

CInflateDecoder::~CInflateDecoder() {
    if (zlibReady_) inflateEnd(&zs_);
}

void CInflateDecoder::Start() {
    int window;
    if (sniff_[0] == 0x1F && sniff_[1] == 0x8B) {
        window = kGzipWindow;
    } else if (IsZlibHeader(sniff_[0], sniff_[1])) {
        window = kZlibWindow;
    } else {
        window = kRawWindow;
    }
    gzip_ = window == kGzipWindow;
    const int result = zlibReady_ ? inflateReset2(&zs_, window) : inflateInit2(&zs_, window);
    if (result != Z_OK) {
        output_.Fail(DecodeStatus::Error);
        return;
    }
    zlibReady_ = true;
    if (gzip_) {
        // The member's header fields are read into the record (zlib nulls the pointers of
        // fields that are absent) and looked at once the header is read.
        header_ = gz_header{};
        header_.extra = headerByte_;
        header_.extra_max = 1;
        header_.name = headerName_;
        header_.name_max = sizeof headerName_;
        header_.comment = headerByte_ + 1;
        header_.comm_max = 1;
        headerChecked_ = inflateGetHeader(&zs_, &header_) != Z_OK;
        if (headerChecked_) {
            output_.Fail(DecodeStatus::Error);
            return;
        }
    }
    phase_ = Phase::Inflate;
    Inflate(sniff_, 2);
}

bool CInflateDecoder::HeaderFieldsPlain() const {
    // HTTP clients compressing a body write none of these (Java's GZIPOutputStream, Go's
    // gzip.Writer, zlib's gzopen, pako); the gzip tool writes the file's name. A receiver that
    // keeps the body as sent reads what these fields hold as body text, a form's delimiter
    // lines too, and the decoding never shows it.
    if (header_.extra || header_.comment) return false;
    if (!header_.name) return true;
    const size_t length = strnlen(reinterpret_cast<const char*>(headerName_), sizeof headerName_);
    if (length == sizeof headerName_) return false;  // longer than a file name is
    for (size_t i = 0; i < length; ++i) {
        if (headerName_[i] == '\r' || headerName_[i] == '\n') return false;
    }
    return true;
}

size_t CInflateDecoder::Inflate(const unsigned char* data, size_t length) {
    size_t taken = 0;
    for (;;) {
        // zlib counts in unsigned int: feed at most that much at a time.
        const size_t piece = length - taken < UINT_MAX ? length - taken : UINT_MAX;
        zs_.next_in = const_cast<unsigned char*>(data + taken);
        zs_.avail_in = static_cast<uInt>(piece);
        zs_.next_out = reinterpret_cast<unsigned char*>(output_.Room());
        zs_.avail_out = static_cast<uInt>(output_.RoomSize());
        const uInt roomBefore = zs_.avail_out;
        // Until a gzip member's header is looked at, inflate stops right after it, before
        // any output: what is written never depends on how the input was cut.
        const int result = inflate(&zs_, gzip_ && !headerChecked_ ? Z_BLOCK : Z_NO_FLUSH);
        taken += piece - zs_.avail_in;
        const bool outputFull = zs_.avail_out == 0;
        output_.Commit(roomBefore - zs_.avail_out);
        if (!output_.Ok()) return taken;
        if (gzip_ && !headerChecked_ && header_.done == 1) {
            headerChecked_ = true;
            if (!HeaderFieldsPlain()) {
                output_.Flush();
                output_.Fail(DecodeStatus::Error);
                return taken;
            }
        }
        if (result == Z_STREAM_END) {
            if (gzip_) {
                afterMember_ = true;
                sniffCount_ = 0;
                phase_ = Phase::Sniff;
            } else {
                phase_ = Phase::Trailing;
            }
            return taken;
        }
        if (result == Z_BUF_ERROR) return taken;  // no progress possible: needs more input
        if (result != Z_OK) {
            // Z_DATA_ERROR, Z_NEED_DICT, Z_MEM_ERROR. What came before the fault is written,
            // so that the output does not depend on how the input was cut.
            output_.Flush();
            output_.Fail(DecodeStatus::Error);
            return taken;
        }
        if (taken == length && !outputFull) return taken;
    }
}

DecodeStatus CInflateDecoder::Feed(const char* data, size_t length) {
    if (!output_.Ok() || finished_) return output_.Status();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
    size_t left = length;
    while (left != 0 && output_.Ok()) {
        switch (phase_) {
        case Phase::Sniff:
            sniff_[sniffCount_++] = *p++;
            --left;
            if (afterMember_ && (sniff_[0] != 0x1F || (sniffCount_ == 2 && sniff_[1] != 0x8B))) {
                // Not another gzip member: bytes after the compressed data.
                TrailingBytes();
            } else if (sniffCount_ == 2) {
                Start();
            }
            break;
        case Phase::Inflate: {
            const size_t taken = Inflate(p, left);
            p += taken;
            left -= taken;
            break;
        }
        case Phase::Trailing:
            TrailingBytes();
            left = 0;
            break;
        }
    }
    output_.Flush();
    return output_.Status();
}

void CInflateDecoder::TrailingBytes() {
    // A receiver that keeps the body as sent stores them, one that undoes the coding refuses
    // them (Apache's inflate filter, Go's gzip reader): they are never what was inspected.
    output_.Flush();
    output_.Fail(DecodeStatus::Error);
}

DecodeStatus CInflateDecoder::Finish() {
    if (!output_.Ok() || finished_) return output_.Status();
    finished_ = true;
    if (phase_ == Phase::Inflate) {
        // Output zlib still holds would have come out already; the stream has not ended.
        output_.Flush();
        output_.Fail(DecodeStatus::Truncated);
    } else if (phase_ == Phase::Sniff && !afterMember_ && sniffCount_ == 1) {
        output_.Fail(DecodeStatus::Truncated);
    }
    output_.Flush();
    return output_.Status();
}

}  // namespace hix
