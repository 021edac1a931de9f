#include "UploadFuzzEntry.h"

#include <cstdio>
#include <string>
#include <vector>

#include "http/CHttpWebUploadParser.h"
#include "http/CLenientRequestHead.h"
#include "http/ContentDisposition.h"
#include "http/IStreamDecoder.h"
#include "http/MultipartParser.h"
#include "http/StringUtil.h"
#include "http/UploadSettings.h"
#include "json/internal/JsonLookup.h"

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

int Count(MultipartParserState* p, const char*, size_t n) {
    *static_cast<size_t*>(p->userData) += n;
    return 0;
}
int Notify(MultipartParserState*) { return 0; }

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
        Check(file.fileName.size() <= 4 * kMaxNameBytes + 4096, "a file name beyond its bound");
    }
    for (const UploadRequest& request : parser.Requests()) (void)request;
    (void)parser.GetUploadUrl();
    (void)parser.BufferAnomaly();
}

// The multipart parser alone over the input as a body, in runs of `run` bytes.
void ParseMultipart(const char* bytes, size_t length, size_t run) {
    size_t seen = 0;
    const MultipartParserSettings settings = {Count, Count, Count, Notify, Notify, Notify, Notify};
    MultipartParserState* multipart = MultipartParserInit("--xyz", &settings, &seen);
    if (!multipart) return;
    for (size_t at = 0; at < length; at += run) {
        const size_t n = length - at < run ? length - at : run;
        if (MultipartParserExecute(multipart, bytes + at, n) != n) break;
    }
    Check(seen <= length, "the multipart parser handed on more bytes than it was fed");
    MultipartParserFree(multipart);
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
    ParseMultipart(bytes, length, run);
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
