// Streaming decoders: each coding's cases decoded whole, split in two at every point and
// byte by byte (the same bytes and statuses every way), errors and truncation, the output
// limit (an inflate bomb stops at it), and the reading of coding lists.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "digest/Md5.h"
#include "http/CDecoderOutput.h"
#include "http/IByteSink.h"
#include "http/IStreamDecoder.h"

using hix::CDecoderOutput;
using hix::ContentCoding;
using hix::DecodeStatus;
using hix::IByteSink;
using hix::IStreamDecoder;
using hix::MakeStreamDecoder;
using hix::Md5Context;
using hix::Md5Init;
using hix::Md5Update;
using hix::ParseContentCodings;

namespace {

const char* StatusName(DecodeStatus s) {
    switch (s) {
    case DecodeStatus::Ok: return "Ok";
    case DecodeStatus::Error: return "Error";
    case DecodeStatus::LimitReached: return "LimitReached";
    case DecodeStatus::Truncated: return "Truncated";
    case DecodeStatus::SinkStopped: return "SinkStopped";
    }
    return "?";
}

struct StringSink : IByteSink {
    std::string bytes;
    size_t writes = 0;
    size_t largestWrite = 0;
    size_t stopAfter = SIZE_MAX;  // answers false once this many bytes were taken
    bool Write(const char* data, size_t length) override {
        bytes.append(data, length);
        ++writes;
        if (length > largestWrite) largestWrite = length;
        return bytes.size() < stopAfter;
    }
};

struct Outcome {
    std::string bytes;
    DecodeStatus status = DecodeStatus::Ok;  // the last answer (Finish)
    uint64_t decodedSize = 0;
    bool operator==(const Outcome& o) const {
        return bytes == o.bytes && status == o.status && decodedSize == o.decodedSize;
    }
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << StatusName(o.status) << " size " << o.decodedSize << " bytes " << o.bytes.size();
}

// Feeds `input` cut at the given offsets (ascending), then finishes.
Outcome Decode(ContentCoding coding, const std::string& input, const std::vector<size_t>& cuts,
               uint64_t limit = UINT64_MAX) {
    StringSink sink;
    auto decoder = MakeStreamDecoder(coding, sink, limit);
    Outcome out;
    size_t start = 0;
    std::vector<size_t> ends(cuts);
    ends.push_back(input.size());
    for (size_t end : ends) {
        out.status = decoder->Feed(input.data() + start, end - start);
        start = end;
    }
    out.status = decoder->Finish();
    out.bytes = sink.bytes;
    out.decodedSize = decoder->DecodedSize();
    EXPECT_EQ(out.decodedSize, sink.bytes.size());
    EXPECT_LE(sink.largestWrite, CDecoderOutput::kScratchSize);
    return out;
}

Outcome DecodeWhole(ContentCoding coding, const std::string& input, uint64_t limit = UINT64_MAX) {
    return Decode(coding, input, {}, limit);
}

// Whole, at every split point in two (or at `stride` steps for long inputs), and byte by byte:
// every way gives the whole outcome.
void ExpectSplitInvariant(ContentCoding coding, const std::string& input, uint64_t limit = UINT64_MAX,
                          size_t stride = 1) {
    const Outcome whole = DecodeWhole(coding, input, limit);
    for (size_t cut = 0; cut <= input.size(); cut += stride) {
        ASSERT_EQ(Decode(coding, input, {cut}, limit), whole) << "split at " << cut;
    }
    std::vector<size_t> every;
    for (size_t i = 1; i < input.size(); ++i) every.push_back(i);
    ASSERT_EQ(Decode(coding, input, every, limit), whole) << "byte by byte";
}

enum class Wrap { Gzip, Zlib, Raw };

std::string Compress(const std::string& data, Wrap wrap, int level = 6) {
    z_stream zs{};
    const int bits = wrap == Wrap::Gzip ? 16 + MAX_WBITS : wrap == Wrap::Zlib ? MAX_WBITS : -MAX_WBITS;
    EXPECT_EQ(deflateInit2(&zs, level, Z_DEFLATED, bits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&zs, static_cast<uLong>(data.size())) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// A stream of `size` zero bytes compressed in blocks of 1 MiB (bombs without holding them).
std::string CompressZeros(uint64_t size, Wrap wrap) {
    z_stream zs{};
    const int bits = wrap == Wrap::Gzip ? 16 + MAX_WBITS : wrap == Wrap::Zlib ? MAX_WBITS : -MAX_WBITS;
    EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, bits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    const std::string block(1u << 20, '\0');
    std::string out;
    char buffer[65536];
    for (uint64_t done = 0; done < size;) {
        const uint64_t n = size - done < block.size() ? size - done : block.size();
        done += n;
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
        zs.avail_in = static_cast<uInt>(n);
        const int flush = done == size ? Z_FINISH : Z_NO_FLUSH;
        do {
            zs.next_out = reinterpret_cast<Bytef*>(buffer);
            zs.avail_out = sizeof buffer;
            deflate(&zs, flush);
            out.append(buffer, sizeof buffer - zs.avail_out);
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    return out;
}

std::string Pseudorandom(size_t n, unsigned seed) {
    std::string s;
    unsigned x = seed;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s.push_back(static_cast<char>(x >> 16));
    }
    return s;
}

// Text with some repetition (compresses, but not to nothing).
std::string SampleText(size_t n) {
    std::string s;
    unsigned i = 0;
    while (s.size() < n) s += "1" + std::to_string(i++ * 7919 % 100003) + ",Alice Berg,Finance,5200\n";
    s.resize(n);
    return s;
}

std::string Base64Encode(const std::string& data, size_t lineLength) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t column = 0;
    for (size_t i = 0; i < data.size(); i += 3) {
        const size_t n = data.size() - i < 3 ? data.size() - i : 3;
        uint32_t v = 0;
        for (size_t k = 0; k < 3; ++k) v = (v << 8) | (k < n ? static_cast<unsigned char>(data[i + k]) : 0u);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += n > 1 ? alphabet[(v >> 6) & 63] : '=';
        out += n > 2 ? alphabet[v & 63] : '=';
        column += 4;
        if (lineLength != 0 && column >= lineLength) {
            out += "\r\n";
            column = 0;
        }
    }
    return out;
}

// Every byte outside printable ASCII and "=" as =XX, soft line breaks every 72 characters.
std::string QuotedPrintableEncode(const std::string& data) {
    std::string out;
    size_t column = 0;
    for (unsigned char c : data) {
        char piece[4];
        if (c >= 33 && c <= 126 && c != '=') {
            piece[0] = static_cast<char>(c);
            piece[1] = 0;
        } else {
            snprintf(piece, sizeof piece, "=%02X", c);
        }
        if (column + strlen(piece) > 72) {
            out += "=\r\n";
            column = 0;
        }
        out += piece;
        column += strlen(piece);
    }
    return out;
}

struct Row {
    const char* name;
    ContentCoding coding;
    std::string input;
    std::string output;
    DecodeStatus status;
};

std::vector<Row> TextRows() {
    using C = ContentCoding;
    const DecodeStatus ok = DecodeStatus::Ok, cut = DecodeStatus::Truncated;
    return {
        {"b64 plain", C::Base64, "UGF5cm9sbA==", "Payroll", ok},
        {"b64 line breaks and blanks", C::Base64, "UGF5\r\ncm9s\n bA\t==\r\n", "Payroll", ok},
        {"b64 one pad", C::Base64, "QUI=", "AB", ok},
        {"b64 other bytes skipped", C::Base64, "Q*U!J\x01" "D\xff", "ABC", ok},
        {"b64 stray pad skipped", C::Base64, "=QUJD=Q=UJD", "ABCABC", ok},
        {"b64 groups after padding", C::Base64, "QQ==QUI=QUJD", "AABABC", ok},
        {"b64 missing padding", C::Base64, "QUJDQUI", "ABCAB", ok},
        {"b64 one char left", C::Base64, "QUJDQ", "ABC", cut},
        {"b64 empty", C::Base64, "", "", ok},
        {"qp hex either case", C::QuotedPrintable, "=41=4a=4B=e9", "AJK\xe9", ok},
        {"qp soft breaks", C::QuotedPrintable, "ab=\r\ncd=\nef= \t\r\ngh", "abcdefgh", ok},
        {"qp hard line ends kept", C::QuotedPrintable, "a\r\nb\nc\r\r\n", "a\r\nb\nc\r\r\n", ok},
        {"qp line-end blanks dropped", C::QuotedPrintable, "a  \r\nb\t \nc d", "a\r\nb\nc d", ok},
        {"qp blanks at the end kept", C::QuotedPrintable, "a \t", "a \t", ok},
        {"qp malformed escapes kept", C::QuotedPrintable, "=G1 =4\n=4G x=y ==41", "=G1 =4\n=4G x=y =A", ok},
        {"qp eq blanks then text", C::QuotedPrintable, "a=  b", "a=  b", ok},
        {"qp soft break at the end", C::QuotedPrintable, "tail=", "tail", ok},
        {"qp cut in an escape", C::QuotedPrintable, "tail=4", "tail=4", cut},
        {"qp eight-bit and controls", C::QuotedPrintable, std::string("\x00\x01\xff", 3), std::string("\x00\x01\xff", 3), ok},
    };
}

TEST(StreamDecoder, TextCodingsAtEverySplitAndByteByByte) {
    for (const Row& row : TextRows()) {
        SCOPED_TRACE(row.name);
        const Outcome whole = DecodeWhole(row.coding, row.input);
        EXPECT_EQ(whole.bytes, row.output);
        EXPECT_STREQ(StatusName(whole.status), StatusName(row.status));
        ExpectSplitInvariant(row.coding, row.input);
    }
}

TEST(StreamDecoder, LongTextCodingsRoundTripAcrossScratchBuffers) {
    const std::string data = Pseudorandom(100000, 3);
    const std::string b64 = Base64Encode(data, 76);
    const std::string qp = QuotedPrintableEncode(data);
    EXPECT_EQ(DecodeWhole(ContentCoding::Base64, b64).bytes, data);
    EXPECT_EQ(DecodeWhole(ContentCoding::QuotedPrintable, qp).bytes, data);
    ExpectSplitInvariant(ContentCoding::Base64, b64, UINT64_MAX, 997);
    ExpectSplitInvariant(ContentCoding::QuotedPrintable, qp, UINT64_MAX, 997);
}

// A gzip member with header fields: `flags` set in its flag byte, `fields` after the fixed
// ten bytes (the data's check value does not cover them).
std::string WithHeaderFields(const std::string& member, char flags, const std::string& fields) {
    std::string out = member;
    out[3] = static_cast<char>(out[3] | flags);
    out.insert(10, fields);
    return out;
}

TEST(StreamDecoder, InflateWrappingsAndMembers) {
    const std::string text = SampleText(70000);
    const std::string gz = Compress(text, Wrap::Gzip);
    const std::string small = Compress("Payroll", Wrap::Gzip);
    struct InflateRow {
        const char* name;
        ContentCoding coding;
        std::string input;
        std::string output;
        DecodeStatus status;
    } rows[] = {
        {"gzip", ContentCoding::Gzip, gz, text, DecodeStatus::Ok},
        {"gzip named deflate", ContentCoding::Deflate, gz, text, DecodeStatus::Ok},
        {"zlib-wrapped deflate", ContentCoding::Deflate, Compress(text, Wrap::Zlib), text, DecodeStatus::Ok},
        {"raw deflate", ContentCoding::Deflate, Compress(text, Wrap::Raw), text, DecodeStatus::Ok},
        {"stored (level 0) gzip", ContentCoding::Gzip, Compress(text, Wrap::Gzip, 0), text, DecodeStatus::Ok},
        {"three gzip members", ContentCoding::Gzip, small + gz + small, "Payroll" + text + "Payroll", DecodeStatus::Ok},
        {"empty member between", ContentCoding::Gzip, small + Compress("", Wrap::Gzip) + small, "PayrollPayroll",
         DecodeStatus::Ok},
        // A receiver that keeps the body as sent stores bytes after the compressed data, one
        // that undoes the coding refuses them: they are an error, zero padding too.
        {"bytes after the last member", ContentCoding::Gzip, small + std::string("\0\0junk\x1f", 7), "Payroll",
         DecodeStatus::Error},
        {"a byte after the last member", ContentCoding::Gzip, small + "x", "Payroll", DecodeStatus::Error},
        {"half a gzip magic after the last member", ContentCoding::Gzip, small + "\x1fx", "Payroll",
         DecodeStatus::Error},
        {"bytes after a zlib stream", ContentCoding::Deflate, Compress("Payroll", Wrap::Zlib) + "\x1f\x8bxx",
         "Payroll", DecodeStatus::Error},
        {"bytes after a raw deflate stream", ContentCoding::Deflate, Compress("Payroll", Wrap::Raw) + "payroll",
         "Payroll", DecodeStatus::Error},
        // Header fields that HTTP clients never write hold text a receiver keeping the body as
        // sent reads (a form's delimiter lines): only a file name is taken.
        {"a gzip member with a file name", ContentCoding::Gzip, WithHeaderFields(small, 0x08, std::string("pay.csv\0", 8)),
         "Payroll", DecodeStatus::Ok},
        {"a gzip extra field", ContentCoding::Gzip, WithHeaderFields(small, 0x04, std::string("\x02\0ab", 4)), "",
         DecodeStatus::Error},
        {"a gzip comment", ContentCoding::Gzip, WithHeaderFields(small, 0x10, std::string("note\0", 5)), "",
         DecodeStatus::Error},
        {"a gzip name with a line break", ContentCoding::Gzip,
         WithHeaderFields(small, 0x08, std::string("a\r\n--x\0", 8)), "", DecodeStatus::Error},
        {"a gzip name of 1 KiB", ContentCoding::Gzip, WithHeaderFields(small, 0x08, std::string(1024, 'a') + '\0'), "",
         DecodeStatus::Error},
        {"an extra field in the second member", ContentCoding::Gzip,
         small + WithHeaderFields(small, 0x04, std::string("\x02\0ab", 4)), "Payroll", DecodeStatus::Error},
        {"empty input", ContentCoding::Gzip, "", "", DecodeStatus::Ok},
        {"one byte", ContentCoding::Gzip, "\x1f", "", DecodeStatus::Truncated},
        {"cut inside the stream (a prefix)", ContentCoding::Gzip, gz.substr(0, gz.size() / 2), text,
         DecodeStatus::Truncated},
        {"cut inside the trailer", ContentCoding::Gzip, small.substr(0, small.size() - 2), "Payroll",
         DecodeStatus::Truncated},
    };
    for (const InflateRow& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome whole = DecodeWhole(row.coding, row.input);
        if (row.status == DecodeStatus::Truncated) {
            EXPECT_EQ(whole.bytes, row.output.substr(0, whole.bytes.size()));  // what came before the cut
        } else {
            EXPECT_EQ(whole.bytes, row.output);
        }
        EXPECT_STREQ(StatusName(whole.status), StatusName(row.status));
        ExpectSplitInvariant(row.coding, row.input, UINT64_MAX, row.input.size() > 2000 ? 37 : 1);
    }
}

TEST(StreamDecoder, InflateErrorsAreStickyAndDecodeNothingMore) {
    const std::string small = Compress("Payroll", Wrap::Gzip);
    std::string badCrc = small;
    badCrc[badCrc.size() - 5] ^= 1;
    std::string badData = Compress(SampleText(5000), Wrap::Gzip);
    for (size_t i = 12; i < 40; ++i) badData[i] = '\xff';
    // A zlib header announcing a preset dictionary (FDICT), then a dictionary id.
    const std::string needsDictionary("\x78\xbb\x00\x00\x00\x01\x03\x00", 8);
    const std::string badGzipHeader("\x1f\x8b\x09\x00\x00\x00\x00\x00\x00\x03", 10);  // method 9
    for (const std::string& input : {badCrc, badData, needsDictionary, badGzipHeader}) {
        const Outcome whole = DecodeWhole(ContentCoding::Gzip, input);
        EXPECT_STREQ(StatusName(whole.status), "Error");
        ExpectSplitInvariant(ContentCoding::Gzip, input, UINT64_MAX, 1);
    }
    StringSink sink;
    auto decoder = MakeStreamDecoder(ContentCoding::Deflate, sink, UINT64_MAX);
    EXPECT_EQ(decoder->Feed(badData.data(), badData.size()), DecodeStatus::Error);
    const size_t before = sink.bytes.size();
    EXPECT_EQ(decoder->Feed(small.data(), small.size()), DecodeStatus::Error);
    EXPECT_EQ(decoder->Finish(), DecodeStatus::Error);
    EXPECT_EQ(sink.bytes.size(), before);
}

TEST(StreamDecoder, StopsAtTheOutputLimit) {
    const std::string text = SampleText(100000);
    const std::string gz = Compress(text, Wrap::Gzip);
    const std::string b64 = Base64Encode(text, 76);
    const std::string qp = QuotedPrintableEncode(text);
    for (ContentCoding coding : {ContentCoding::Gzip, ContentCoding::Base64, ContentCoding::QuotedPrintable}) {
        const std::string& input = coding == ContentCoding::Gzip ? gz : coding == ContentCoding::Base64 ? b64 : qp;
        SCOPED_TRACE(static_cast<int>(coding));
        // Exactly the size fits; one byte less is over the limit, with the bytes up to it written.
        EXPECT_STREQ(StatusName(DecodeWhole(coding, input, text.size()).status), "Ok");
        for (uint64_t limit : {uint64_t(0), uint64_t(1), uint64_t(16384), uint64_t(text.size() - 1)}) {
            const Outcome o = DecodeWhole(coding, input, limit);
            EXPECT_STREQ(StatusName(o.status), "LimitReached") << limit;
            EXPECT_EQ(o.bytes, text.substr(0, limit));
            ExpectSplitInvariant(coding, input, limit, 4099);
        }
    }
}

TEST(StreamDecoder, SinkThatStopsStopsTheDecoder) {
    const std::string text = SampleText(100000);
    const std::string gz = Compress(text, Wrap::Gzip);
    StringSink sink;
    sink.stopAfter = 20000;
    auto decoder = MakeStreamDecoder(ContentCoding::Gzip, sink, UINT64_MAX);
    EXPECT_EQ(decoder->Feed(gz.data(), gz.size()), DecodeStatus::SinkStopped);
    EXPECT_EQ(decoder->Finish(), DecodeStatus::SinkStopped);
    EXPECT_LT(sink.bytes.size(), 20000u + CDecoderOutput::kScratchSize);
    EXPECT_EQ(sink.bytes, text.substr(0, sink.bytes.size()));
}

// Feeds what it receives to a decoder of its own: a body encoded twice.
struct DecoderSink : IByteSink {
    IStreamDecoder* next = nullptr;
    uint64_t taken = 0;
    bool Write(const char* data, size_t length) override {
        taken += length;
        return next->Feed(data, length) == DecodeStatus::Ok;
    }
};

// An md5 of the decoded stream, without holding it.
struct Md5Sink : IByteSink {
    Md5Context context;
    uint64_t size = 0;
    Md5Sink() { Md5Init(&context); }
    bool Write(const char* data, size_t length) override {
        Md5Update(&context, data, static_cast<uint32_t>(length));
        size += length;
        return true;
    }
};

TEST(StreamDecoder, InflateBombStopsAtTheLimit) {
    // 1 GiB of zeros, gzipped twice: about 1 MiB once, a few KiB twice.
    const std::string once = CompressZeros(uint64_t(1) << 30, Wrap::Gzip);
    const std::string twice = Compress(once, Wrap::Gzip, 9);
    EXPECT_LT(twice.size(), 16384u);
    const uint64_t limit = 8u << 20;
    Md5Sink md5;
    auto inner = MakeStreamDecoder(ContentCoding::Gzip, md5, limit);
    DecoderSink chain;
    chain.next = inner.get();
    auto outer = MakeStreamDecoder(ContentCoding::Gzip, chain, limit);
    // Fed as a captured body arrives: in pieces.
    DecodeStatus status = DecodeStatus::Ok;
    for (size_t i = 0; i < twice.size() && status == DecodeStatus::Ok; i += 1000) {
        status = outer->Feed(twice.data() + i, twice.size() - i < 1000 ? twice.size() - i : 1000);
    }
    EXPECT_EQ(status, DecodeStatus::SinkStopped);  // the inner decoder stopped taking
    EXPECT_EQ(inner->Finish(), DecodeStatus::LimitReached);
    EXPECT_EQ(inner->DecodedSize(), limit);
    EXPECT_EQ(md5.size, limit);
    // The outer decoder stopped within a scratch buffer of what the inner one needed.
    EXPECT_LT(chain.taken, once.size());
    // More input changes nothing.
    EXPECT_EQ(outer->Feed(twice.data(), twice.size()), DecodeStatus::SinkStopped);
    EXPECT_EQ(md5.size, limit);
}

// Several MiB of incompressible content in every coding, fed in pieces of varying size: the
// decoders stop exactly at a limit in the middle of a piece, and take nothing after it.
TEST(StreamDecoder, SeveralMiBStopAtTheLimitInPiecesOfAnySize) {
    const std::string data = Pseudorandom(6u << 20, 11);
    const struct {
        ContentCoding coding;
        std::string input;
    } inputs[] = {
        {ContentCoding::Gzip, Compress(data, Wrap::Gzip, 1)},
        {ContentCoding::Deflate, Compress(data, Wrap::Raw, 1)},
        {ContentCoding::Base64, Base64Encode(data, 76)},
        {ContentCoding::QuotedPrintable, QuotedPrintableEncode(data)},
    };
    for (const auto& in : inputs) {
        SCOPED_TRACE(static_cast<int>(in.coding));
        for (uint64_t limit : {uint64_t(3u << 20) + 7, uint64_t(data.size() - 1), uint64_t(data.size())}) {
            StringSink sink;
            auto decoder = MakeStreamDecoder(in.coding, sink, limit);
            unsigned x = static_cast<unsigned>(limit);
            DecodeStatus status = DecodeStatus::Ok;
            size_t at = 0;
            while (at < in.input.size() && status == DecodeStatus::Ok) {
                x = x * 1103515245u + 12345u;
                const size_t piece = std::min<size_t>(in.input.size() - at, 1 + (x >> 8) % 300000);
                status = decoder->Feed(in.input.data() + at, piece);
                at += piece;
            }
            const size_t writes = sink.writes;
            if (status == DecodeStatus::Ok) status = decoder->Finish();
            const bool over = limit < data.size();
            EXPECT_STREQ(StatusName(status), over ? "LimitReached" : "Ok") << limit;
            EXPECT_EQ(decoder->DecodedSize(), std::min<uint64_t>(limit, data.size()));
            EXPECT_TRUE(sink.bytes == data.substr(0, sink.bytes.size()) && sink.bytes.size() == decoder->DecodedSize());
            if (over) {
                if (limit < data.size() / 2) {
                    EXPECT_LT(at, in.input.size());  // stopped well before the end
                }
                EXPECT_EQ(decoder->Feed(in.input.data(), in.input.size()), DecodeStatus::LimitReached);
                EXPECT_EQ(sink.writes, writes);
            }
        }
    }
}

TEST(StreamDecoder, ParsesCodingLists) {
    using C = ContentCoding;
    struct {
        const char* value;
        bool known;
        bool chunked;
        std::vector<ContentCoding> codings;
    } rows[] = {
        {"gzip", true, false, {C::Gzip}},
        {"x-gzip, deflate", true, false, {C::Gzip, C::Deflate}},
        {"chunked", true, true, {}},
        {" Chunked ,\tGZIP ", true, true, {C::Gzip}},
        {"gzip, chunked", true, true, {C::Gzip}},
        {"deflate;q=1, gzip ; x=y", true, false, {C::Deflate, C::Gzip}},
        {"identity, binary, 7bit, 8BIT", true, false, {}},
        {"BASE64", true, false, {C::Base64}},
        {"Quoted-Printable", true, false, {C::QuotedPrintable}},
        {"", true, false, {}},
        {",,", true, false, {}},
        {"br", false, false, {}},
        {"gzip, zstd, chunked", false, true, {C::Gzip}},
        {"x-deflate", false, false, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        std::vector<ContentCoding> codings{C::Base64};  // cleared first
        bool chunked = true;
        EXPECT_EQ(ParseContentCodings(row.value, codings, chunked), row.known);
        EXPECT_EQ(chunked, row.chunked);
        EXPECT_EQ(codings, row.codings);
    }
    StringSink sink;
    EXPECT_EQ(MakeStreamDecoder(C::Identity, sink, 10), nullptr);
}

}  // namespace
