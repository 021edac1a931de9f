// A file's bytes as spans of the captured buffer: pieces that continue each other join, small
// separate pieces are copied, the span count stays bounded, and the digests over the spans
// (or taken while decoding) are those of the joined bytes.
#include <gtest/gtest.h>

#include <string>

#include "HttpTestSupport.h"
#include "digest/Md5.h"
#include "http/FileBytes.h"

using hix::FileBytes;
using hix::Md5Digest;
using hix::Md5ToHex;

namespace {

std::string Hex(const uint8_t d[16]) { return Md5ToHex(d); }

std::string DigestOf(const std::string& s, size_t begin, size_t end) {
    uint8_t d[16];
    Md5Digest(s.data() + begin, static_cast<uint32_t>(end - begin), d);
    return Hex(d);
}

void ExpectRangeDigests(const FileBytes& bytes, const std::string& joined) {
    const uint64_t n = joined.size();
    const struct {
        uint64_t begin, end;
    } ranges[] = {{0, n < 1024 ? n : 1024}, {1024, n < 65536 ? n : 65536}, {65536, n}, {3, n / 2}};
    for (const auto& r : ranges) {
        if (r.begin >= r.end) continue;
        uint8_t d[16];
        bytes.Digest(r.begin, r.end, d);
        EXPECT_EQ(Hex(d), DigestOf(joined, r.begin, r.end)) << r.begin << ".." << r.end;
    }
}

}  // namespace

TEST(FileBytes, SpansJoinCopyAndDigest) {
    const std::string buffer = TrickyBytes(300000, 3);
    FileBytes bytes;
    std::string joined;
    // Contiguous pieces: one span. A gap: a new span. Small separate pieces: copies.
    size_t at = 0;
    for (size_t piece : {70000u, 65536u, 1u, 20000u}) {
        bytes.AppendStable(buffer.data() + at, piece);
        joined.append(buffer, at, piece);
        at += piece;
    }
    EXPECT_EQ(bytes.Spans().size(), 1u);
    bytes.AppendStable(buffer.data() + at + 10, 5000);
    joined.append(buffer, at + 10, 5000);
    EXPECT_EQ(bytes.Spans().size(), 2u);
    for (int i = 0; i < 100; ++i) {
        bytes.AppendStable(buffer.data() + 200000 + i * 7, 3);
        joined.append(buffer, 200000 + i * 7, 3);
    }
    bytes.AppendCopy("held", 4);
    joined += "held";
    EXPECT_EQ(bytes.Spans().size(), 3u);
    EXPECT_EQ(bytes.OwnedBytes(), 304u);
    EXPECT_EQ(bytes.size(), joined.size());
    EXPECT_EQ(bytes.ToString(), joined);
    EXPECT_EQ(bytes.Read(69990, 70020), joined.substr(69990, 30));
    ExpectRangeDigests(bytes, joined);
}

// A body in one-byte chunks: every piece is copied into a few blocks, never a span each.
TEST(FileBytes, TinyPiecesStayFewSpans) {
    const std::string buffer = TrickyBytes(200000, 4);
    FileBytes bytes;
    std::string joined;
    for (size_t i = 0; i + 2 < buffer.size(); i += 2) {
        bytes.AppendStable(buffer.data() + i, 1);
        joined += buffer[i];
    }
    EXPECT_LT(bytes.Spans().size(), 20u);
    EXPECT_EQ(bytes.ToString(), joined);
    ExpectRangeDigests(bytes, joined);
}

// Decoded bytes are digested as they come and not kept; beyond the digest limit no digest
// is taken.
TEST(FileBytes, DecodedBytesAreDigestedNotKept) {
    const std::string decoded = TrickyBytes(150000, 5);
    for (size_t piece : {1u, 700u, 16384u}) {
        FileBytes bytes;
        for (size_t at = 0; at < decoded.size(); at += piece)
            bytes.AppendDecoded(decoded.data() + at, std::min(piece, decoded.size() - at));
        EXPECT_EQ(bytes.size(), decoded.size());
        EXPECT_TRUE(bytes.Spans().empty());
        EXPECT_FALSE(bytes.KeepsBytes());
        EXPECT_TRUE(bytes.HasRangeDigests());
        uint8_t d[16];
        bytes.Digest(0, 1024, d);
        EXPECT_EQ(Hex(d), DigestOf(decoded, 0, 1024));
        bytes.Digest(1024, 65536, d);
        EXPECT_EQ(Hex(d), DigestOf(decoded, 1024, 65536));
        bytes.Digest(65536, decoded.size(), d);
        EXPECT_EQ(Hex(d), DigestOf(decoded, 65536, decoded.size()));
    }
    FileBytes limited;
    limited.SetDigestLimit(1000);
    limited.AppendDecoded(decoded.data(), 1001);
    EXPECT_FALSE(limited.HasRangeDigests());
    EXPECT_EQ(limited.size(), 1001u);
}
