#include "UploadFuzzEntry.h"

#include <cstdio>
#include <string>
#include <vector>

#include "http/CHttpWebUploadParser.h"
#include "http/CLenientRequestHead.h"
#include "http/ContentDisposition.h"
#include "http/IStreamDecoder.h"
#include "http/MultipartParser.h"
#include "http/RequestText.h"
#include "json/internal/JsonLookup.h"
#include "policy/CWebUploadBiz.h"
#include "settings/UploadSettings.h"
#include "util/StringUtil.h"

using hix::ByteSpan;
using hix::CHttpWebUploadParser;
using hix::CLenientRequestHead;
using hix::CWebUploadBiz;
using hix::CleanFileName;
using hix::ContentCoding;
using hix::DecodeStatus;
using hix::DispositionFileName;
using hix::IByteSink;
using hix::IStreamDecoder;
using hix::MakeStreamDecoder;
using hix::MultipartParserExecute;
using hix::MultipartParserFree;
using hix::MultipartParserInit;
using hix::MultipartParserSettings;
using hix::MultipartParserState;
using hix::ParseContentCodings;
using hix::UploadFile;
using hix::UploadRequest;
using hix::UploadSettings;
using hix::UrlDecodeToAnsi;
using hix::kMultipartMaxHeaderName;
using hix::kMultipartMaxPadding;

namespace {

// Decoded bytes allowed per file and per decoder run: small enough that an input that
// inflates without end is cut quickly, large enough that the limits are reached.
constexpr uint64_t kDecodeLimit = 8u << 20;

// A broken invariant stops the run, naming it.
void Check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "upload fuzzer: %s\n", what);
    __builtin_trap();
}

// What a multipart parser reported: split invariance means the same record for every way
// the body is cut into runs. Each data piece must lie in the run being fed or in
// the parser's lookbehind buffer.
struct MultipartRecord {
    // (kind, text): B part begin, F header name, V header value, H headers complete, D part
    // data, E part end, Z body end. Pieces of one value or one data stretch are joined.
    std::vector<std::pair<char, std::string>> events;
    uint64_t dataBytes = 0;
    const char* run = nullptr;
    size_t runLength = 0;

    void Add(char kind, const char* at = nullptr, size_t n = 0) {
        if ((kind == 'V' || kind == 'D') && !events.empty() && events.back().first == kind) {
            events.back().second.append(at, n);
            return;
        }
        events.emplace_back(kind, at ? std::string(at, n) : std::string());
    }
};

void CheckPiece(MultipartParserState* p, const char* at, size_t n) {
    const MultipartRecord& r = *static_cast<MultipartRecord*>(p->userData);
    const bool inRun = at >= r.run && at + n <= r.run + r.runLength;
    const bool inLookbehind = at >= p->lookbehind && at + n <= p->lookbehind + p->boundaryLength + 2 + kMultipartMaxPadding;
    const bool inName = at >= p->nameBuffer && at + n <= p->nameBuffer + kMultipartMaxHeaderName;
    Check(n == 0 || inRun || inLookbehind || inName, "a multipart piece outside its run, the lookbehind and the name buffer");
}
int OnField(MultipartParserState* p, const char* at, size_t n) {
    CheckPiece(p, at, n);
    static_cast<MultipartRecord*>(p->userData)->Add('F', at, n);
    return 0;
}
int OnValue(MultipartParserState* p, const char* at, size_t n) {
    // The one space that joins a folded line to the value before it is the parser's own.
    if (!(n == 1 && at[0] == ' ')) CheckPiece(p, at, n);
    static_cast<MultipartRecord*>(p->userData)->Add('V', at, n);
    return 0;
}
int OnData(MultipartParserState* p, const char* at, size_t n) {
    CheckPiece(p, at, n);
    auto* r = static_cast<MultipartRecord*>(p->userData);
    r->dataBytes += n;
    r->Add('D', at, n);
    return 0;
}
int OnBegin(MultipartParserState* p) {
    static_cast<MultipartRecord*>(p->userData)->Add('B');
    return 0;
}
int OnHeadersDone(MultipartParserState* p) {
    static_cast<MultipartRecord*>(p->userData)->Add('H');
    return 0;
}
int OnEnd(MultipartParserState* p) {
    static_cast<MultipartRecord*>(p->userData)->Add('E');
    return 0;
}
int OnBodyEnd(MultipartParserState* p) {
    static_cast<MultipartRecord*>(p->userData)->Add('Z');
    return 0;
}

class CountingSink : public IByteSink {
public:
    bool Write(const char* data, size_t length) override {
        Check(length == 0 || data != nullptr, "a decoder wrote from null");
        // Touch the first and last byte of every piece: a piece outside its buffer is seen.
        if (length > 0) checksum_ += static_cast<unsigned char>(data[0]) + static_cast<unsigned char>(data[length - 1]);
        total_ += length;
        return true;
    }
    uint64_t total_ = 0;
    unsigned checksum_ = 0;
};

// The upload parser over the whole buffer, as the module runs it per captured buffer; every
// file's bytes are read (their spans must lie in the buffer or in the file's own storage).
void ParseUpload(const char* bytes, size_t length, unsigned variant) {
    static CHttpWebUploadParser parser;  // kept across inputs, as the module keeps it
    static bool configured = false;
    if (!configured) {
        parser.SetWebmailHosts({"mail.example.test", "ftn.example.test"});
        configured = true;
    }
    UploadSettings settings = UploadSettings::Defaults();
    settings.decodeLimit = kDecodeLimit;
    settings.maxFiles = variant & 1 ? 4 : 2000;
    settings.failClosed = (variant & 2) == 0;
    parser.SetUploadSettings(settings);
    parser.SetDecodeLimit(kDecodeLimit);
    parser.SetForbiddingSizeLimit(variant & 2 ? 1024 : 50u << 20);
    parser.BeginRequest();
    parser.Execute(bytes, length);
    for (const UploadFile& file : parser.Files()) {
        uint64_t spanned = 0;
        for (const ByteSpan& span : file.fileData.Spans()) spanned += span.length;
        // (Decoded content is digested, not kept.)
        if (file.fileData.KeepsBytes()) Check(spanned == file.fileData.size(), "a file's spans do not add up to its size");
        Check(file.fileData.size() - file.fileData.OwnedBytes() <= length, "a file holds more captured bytes than the buffer");
        Check(file.fileData.OwnedBytes() <= length + kDecodeLimit + 1, "a file holds more copies than the decode limit allows");
        uint8_t digest[16];
        file.fileData.Digest(0, file.fileData.size(), digest);
        (void)digest;
        // A name comes from the input (a replaced byte may grow to the three of U+FFFD).
        Check(file.fileName.size() <= 3 * length + 16, "a file name longer than its input allows");
        // The pop-up text for it, with the request's own bytes as the message.
        const std::string popup = CWebUploadBiz::ComposePopupText(file.fileName, std::string(bytes, length < 2048 ? length : 2048));
        Check(popup.size() <= CWebUploadBiz::kPopupTextLimit && !popup.empty() && popup.back() == '\n',
              "a pop-up text beyond its buffer");
    }
    for (const UploadRequest& request : parser.Requests()) (void)request;
    (void)parser.GetUploadUrl();
    (void)parser.BufferAnomaly();
}

// The multipart parser alone over the input as a body: whole, and in runs of `run` bytes;
// both must report the same parts, headers and bytes.
MultipartRecord ParseMultipartRuns(const char* delimiter, const char* bytes, size_t length, size_t run,
                                   uint32_t& anomalies, uint32_t& delimiters) {
    MultipartRecord record;
    const MultipartParserSettings settings = {OnField, OnValue, OnData, OnBegin, OnHeadersDone, OnEnd, OnBodyEnd};
    MultipartParserState* multipart = MultipartParserInit(delimiter, &settings, &record);
    Check(multipart != nullptr, "no multipart parser");
    for (size_t at = 0; at < length; at += run) {
        const size_t n = length - at < run ? length - at : run;
        record.run = bytes + at;
        record.runLength = n;
        Check(MultipartParserExecute(multipart, bytes + at, n) == n, "the multipart parser refused a run");
    }
    anomalies = multipart->anomalies;
    delimiters = multipart->delimitersSeen;
    MultipartParserFree(multipart);
    return record;
}

void ParseMultipart(const char* bytes, size_t length, size_t run, unsigned variant) {
    // The sizes compared are kept small: the record holds the data.
    if (length > (1u << 20)) length = 1u << 20;
    const char* delimiter = variant == 3 ? "--" : "--xyz";
    uint32_t anomaliesWhole = 0, delimitersWhole = 0, anomaliesRuns = 0, delimitersRuns = 0;
    const MultipartRecord whole =
        ParseMultipartRuns(delimiter, bytes, length, length == 0 ? 1 : length, anomaliesWhole, delimitersWhole);
    const MultipartRecord runs = ParseMultipartRuns(delimiter, bytes, length, run, anomaliesRuns, delimitersRuns);
    Check(whole.dataBytes <= length, "the multipart parser handed on more bytes than it was fed");
    Check(whole.events == runs.events, "the parts differ with the runs the body is cut into");
    Check(anomaliesWhole == anomaliesRuns && delimitersWhole == delimitersRuns,
          "the anomalies or delimiter count differ with the runs");
}

// Each decoder over the input in runs, bounded by its output limit.
void Decode(const char* bytes, size_t length, size_t run) {
    for (ContentCoding coding :
         {ContentCoding::Base64, ContentCoding::QuotedPrintable, ContentCoding::Gzip, ContentCoding::Deflate}) {
        CountingSink sink;
        std::unique_ptr<IStreamDecoder> decoder = MakeStreamDecoder(coding, sink, kDecodeLimit);
        Check(decoder != nullptr, "no decoder");
        DecodeStatus status = DecodeStatus::Ok;
        for (size_t at = 0; at < length && status == DecodeStatus::Ok; at += run) {
            const size_t n = length - at < run ? length - at : run;
            status = decoder->Feed(bytes + at, n);
        }
        if (status == DecodeStatus::Ok) (void)decoder->Finish();
        Check(decoder->DecodedSize() <= kDecodeLimit, "a decoder went past its limit");
        Check(sink.total_ == decoder->DecodedSize(), "a decoder's count differs from what it wrote");
    }
}

}  // namespace

int FuzzUploadInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t run = 1 + data[0] % 64;
    const unsigned variant = data[0] / 64;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;

    ParseUpload(bytes, length, variant);
    ParseMultipart(bytes, length, run, variant);
    Decode(bytes, length, run);

    const std::string text(bytes, length);
    CLenientRequestHead head;
    if (head.Parse(bytes, length)) {
        Check(head.HeadLength() <= length, "a request head longer than the input");
        (void)head.CanonicalHead();
    }
    std::vector<ContentCoding> codings;
    bool chunked = false;
    (void)ParseContentCodings(text.substr(0, 4096), codings, chunked);
    std::string name = DispositionFileName(text.substr(0, 65536));
    CleanFileName(name);
    name = text.substr(0, 65536);
    CleanFileName(name);
    (void)UrlDecodeToAnsi(text);
    // The module's JSON reader (policy texts, settings): iterative, whatever the nesting.
    HixJsonDocument document;
    (void)hix::json::ParseText(document, text.c_str());
    return 0;
}
