#include "http/CHttpParser.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "http/CLenientRequestHead.h"
#include "http/ContentDisposition.h"
#include "http/HeaderParameters.h"
#include "http/RequestText.h"
#include "util/StringUtil.h"

namespace hix {

namespace {

const char kCreateFileCall[] = "/cgi-bin/ftnCreatefile";

CHttpParser* Owner(http_parser* parser) { return static_cast<CHttpParser*>(parser->data); }

// Every callback runs under this guard: once memory ran out (or anything else was thrown)
// nothing more is collected, and no exception unwinds through http-parser.
template <typename Call>
int Guarded(http_parser* p, Call call) {
    CHttpParser* owner = Owner(p);
    if (owner->Failed()) return 0;
    try {
        return call(owner);
    } catch (...) {
        owner->SetFailed();
        return 0;
    }
}

int ForwardMessageBegin(http_parser* p) {
    return Guarded(p, [&](CHttpParser* o) { return o->OnMessageBegin(p); });
}
int ForwardUrl(http_parser* p, const char* at, size_t n) {
    return Guarded(p, [&](CHttpParser* o) { return o->OnUrl(p, at, n); });
}
int ForwardStatus(http_parser* p, const char* at, size_t n) {
    return Guarded(p, [&](CHttpParser* o) { return o->OnStatus(p, at, n); });
}
int ForwardHeaderField(http_parser* p, const char* at, size_t n) {
    return Guarded(p, [&](CHttpParser* o) { return o->OnHeaderField(p, at, n); });
}
int ForwardHeaderValue(http_parser* p, const char* at, size_t n) {
    return Guarded(p, [&](CHttpParser* o) { return o->OnHeaderValue(p, at, n); });
}
int ForwardHeadersComplete(http_parser* p) {
    return Guarded(p, [&](CHttpParser* o) { return o->OnHeadersComplete(p); });
}
int ForwardBody(http_parser* p, const char* at, size_t n) {
    return Guarded(p, [&](CHttpParser* o) { return o->OnBody(p, at, n); });
}
int ForwardMessageComplete(http_parser* p) {
    return Guarded(p, [&](CHttpParser* o) { return o->OnMessageComplete(p); });
}
int ForwardChunkHeader(http_parser* p) {
    return Guarded(p, [&](CHttpParser* o) { return o->OnChunkHeader(p); });
}
int ForwardChunkComplete(http_parser* p) {
    return Guarded(p, [&](CHttpParser* o) { return o->OnChunkComplete(p); });
}

// Multipart bodies are fed in slices of this size, so that a request whose verdict is
// already fixed (a file above a forbidding size limit) is not scanned to its end.
constexpr size_t kMultipartSlice = 1u << 20;
// Heads read leniently per buffer at most (each one a request of the buffer).
constexpr unsigned kMaxLenientHeads = 64;

// The types of the metadata parts of multipart/related and mixed uploads.
bool IsMetadataMediaType(const std::string& mediaType) {
    static const std::vector<std::string> kMetadata = {"application/json", "*+json", "application/xml", "text/xml",
                                                       "*+xml", "application/x-www-form-urlencoded"};
    return MediaTypeInList(mediaType, kMetadata);
}

bool IsUploadMethod(unsigned method) { return method == HTTP_POST || method == HTTP_PUT || method == HTTP_PATCH; }

// A Content-Disposition that names a file: a "filename" parameter, its extended form or
// its continuations ("filename*", "filename*0", ...), whatever their value.
bool HasFileNameParameter(const std::string& disposition) {
    std::string none;
    std::vector<HeaderParameter> parameters;
    ParseHeaderParameters(";" + disposition, none, parameters);
    for (const HeaderParameter& p : parameters) {
        if (p.name.size() < 8 || !EqualsNoCase(p.name.substr(0, 8), "filename")) continue;
        if (p.name.size() == 8 || p.name[8] == '*') return true;
    }
    return false;
}

std::string ToLowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// How a Content-Type value makes a body or a part read: its media type and, for multipart
// types, its boundary. Values that differ only in case, blanks or other parameters read
// the same way.
std::string TypeReading(const std::string& value) {
    std::string mediaType;
    std::vector<HeaderParameter> parameters;
    ParseHeaderParameters(value, mediaType, parameters);
    std::string reading = ToLowerAscii(mediaType);
    std::string boundary;
    if (reading.compare(0, 10, "multipart/") == 0 && FindHeaderParameter(parameters, "boundary", boundary))
        reading += "; boundary=" + boundary;
    return reading;
}

// How a coding value (Content-Encoding, Transfer-Encoding, Content-Transfer-Encoding) makes
// bytes read: the coding names, without case or blanks; the identity forms read as none.
std::string CodingReading(const std::string& value) {
    std::string reading;
    for (char c : value) {
        if (c != ' ' && c != '\t') reading.push_back(c);
    }
    reading = ToLowerAscii(reading);
    if (reading == "identity" || reading == "7bit" || reading == "8bit" || reading == "binary") reading.clear();
    return reading;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Where needle first stands in text, without regard to ASCII case.
size_t FindNoCase(const std::string& text, const char* needle, size_t length) {
    for (size_t at = 0; at + length <= text.size(); ++at) {
        size_t i = 0;
        while (i < length && LowerAscii(text[at + i]) == LowerAscii(needle[i])) ++i;
        if (i == length) return at;
    }
    return std::string::npos;
}

size_t FindNoCase(const std::string& text, const char* needle) { return FindNoCase(text, needle, std::strlen(needle)); }

// Whether receivers take another boundary from this Content-Type value than its first
// "boundary" parameter (`ours`, null when there is none), which is read here:
// - PHP: the first "boundary" in the value (in its letter case, else in any), then the next
//   "="; a quoted value up to the next quote, any other up to "," or ";";
// - formidable's pattern (copied widely): the first "boundary=" in any case; a quoted value,
//   else up to ";";
// - the last "boundary" parameter (commons-fileupload's parameter map);
// - the extended and continued forms "boundary*", "boundary*0" (Go, Werkzeug), and a
//   backslash in the value, which Go's quoted-string reading drops.
bool BoundaryReadDifferently(std::string value, const std::vector<HeaderParameter>& parameters,
                             const std::string* ours) {
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    std::vector<std::string> readings;
    size_t at = value.find("boundary");
    if (at == std::string::npos) at = FindNoCase(value, "boundary");
    const size_t equals = at == std::string::npos ? at : value.find('=', at);
    if (equals != std::string::npos) {
        const std::string rest = value.substr(equals + 1);
        if (!rest.empty() && rest[0] == '"') {
            const size_t close = rest.find('"', 1);
            if (close != std::string::npos) readings.push_back(rest.substr(1, close - 1));
        } else {
            readings.push_back(rest.substr(0, rest.find_first_of(",;")));
        }
    }
    at = FindNoCase(value, "boundary=");
    if (at != std::string::npos) {
        const std::string rest = value.substr(at + 9);
        const size_t close = rest.empty() || rest[0] != '"' ? std::string::npos : rest.find('"', 1);
        if (close != std::string::npos && close > 1) {
            readings.push_back(rest.substr(1, close - 1));
        } else if (!rest.empty() && rest[0] != ';') {
            readings.push_back(rest.substr(0, rest.find(';')));
        }
    }
    for (const HeaderParameter& parameter : parameters) {
        if (EqualsNoCase(parameter.name, "boundary")) readings.push_back(parameter.value);
        if (parameter.name.size() > 8 && EqualsNoCase(parameter.name.substr(0, 9), "boundary*")) return true;
    }
    if (ours && ours->find('\\') != std::string::npos) return true;
    for (const std::string& reading : readings) {
        if (!ours || reading != *ours) return true;
    }
    return false;
}

}  // namespace

CHttpParser::CHttpParser() {
    std::memset(&httpSettings_, 0, sizeof(httpSettings_));
    httpSettings_.on_message_begin = ForwardMessageBegin;
    httpSettings_.on_url = ForwardUrl;
    httpSettings_.on_status = ForwardStatus;
    httpSettings_.on_header_field = ForwardHeaderField;
    httpSettings_.on_header_value = ForwardHeaderValue;
    httpSettings_.on_headers_complete = ForwardHeadersComplete;
    httpSettings_.on_body = ForwardBody;
    httpSettings_.on_message_complete = ForwardMessageComplete;
    httpSettings_.on_chunk_header = ForwardChunkHeader;
    httpSettings_.on_chunk_complete = ForwardChunkComplete;
    ResetParserState();
    Reset();
}

CHttpParser::~CHttpParser() { FreeNestedBody(); }

void CHttpParser::ResetParserState() {
    http_parser_init(&httpState_, HTTP_REQUEST);
    httpState_.data = this;
}

void CHttpParser::ExecuteOnce(const char* data, size_t length) {
    failed_ = false;
    messageOpen_ = false;
    if (!data || length == 0) return;
    bufferBegin_ = data;
    bufferEnd_ = data + length;
    const char* run = data;
    size_t parsed = http_parser_execute(&httpState_, &httpSettings_, data, length);
    // A head that http-parser refuses but lenient servers take (a header name with an "@",
    // a control byte in a value, a head above 80 KiB, "Transfer-Encoding: chunked, gzip", a
    // method it does not know such as "post" or "UPLOAD"): read leniently, http-parser is fed
    // its canonical form, then the body bytes from the buffer itself, so that file spans
    // still point into it.
    for (unsigned rescues = 0; rescues < kMaxLenientHeads; ++rescues) {
        if (failed_ || HTTP_PARSER_ERRNO(&httpState_) == HPE_OK) break;
        const char* start = nullptr;
        if (HTTP_PARSER_ERRNO(&httpState_) == HPE_INVALID_METHOD && parsed <= static_cast<size_t>(bufferEnd_ - run)) {
            // Refused in the method: the request line is the line that byte stands on.
            start = run + parsed;
            while (start > bufferBegin_ && start[-1] != '\n') --start;
        } else if (messageOpen_ && requestLineRead_ && !bodyStarted_) {
            // Refused before any body byte: in the head, or at its end (a transfer coding
            // list that does not end in chunked).
            start = messageStart_;
        }
        if (!start) break;
        CLenientRequestHead head;
        if (!head.Parse(start, static_cast<size_t>(bufferEnd_ - start)) || !head.Complete()) break;
        const std::string canonical = head.CanonicalHead();
        ResetParserState();
        http_parser_execute(&httpState_, &httpSettings_, canonical.data(), canonical.size());
        if (HTTP_PARSER_ERRNO(&httpState_) != HPE_OK) break;
        const char* body = start + head.HeadLength();
        if (body >= bufferEnd_) break;
        run = body;
        parsed = http_parser_execute(&httpState_, &httpSettings_, body, static_cast<size_t>(bufferEnd_ - body));
    }
    if (HTTP_PARSER_ERRNO(&httpState_) != HPE_OK && messageOpen_ && requestLineRead_) {
        // A request whose head was refused may carry a body of any kind; one whose head was
        // read is unreadable only when it is an upload.
        if (bodyKnown_ ? IsUpload() : IsUploadMethod(httpState_.method)) anomaly_ = UploadAnomaly::HttpFramingError;
    }
    bufferBegin_ = bufferEnd_ = nullptr;
}

void CHttpParser::FinishOpenMessage() {
    if (!messageOpen_) return;
    NoteMultipartAnomalies(false);
}

uint32_t CHttpParser::MultipartAnomalies() const {
    uint32_t bits = extraAnomalies_;
    if (multipartState) bits |= multipartState->anomalies;
    if (nestedState_) bits |= nestedState_->anomalies;
    return bits;
}

void CHttpParser::NoteMultipartAnomalies(bool bodyEnded) {
    if (!isMultipart_ || !multipartState || anomaly_ != UploadAnomaly::None) return;
    const uint32_t bits = MultipartAnomalies();
    // The whole body was read and the message ended: a body that stops inside a part's
    // header block was not cut by the end of the capture.
    const bool wholeBody = bodyEnded && !bodyLeftUnread_ && !bodyDecodingStopped_;
    if (multipartStopped_) {
        anomaly_ = UploadAnomaly::MultipartParseError;
    } else if (bits & kMultipartAnomalyBadHeader) {
        anomaly_ = UploadAnomaly::MultipartBadHeader;
    } else if (bits & kMultipartAnomalyAmbiguous) {
        // Receivers read a line of the body differently (a delimiter look-alike, line breaks
        // of another kind): the file one of them stores is not the one inspected.
        anomaly_ = UploadAnomaly::MultipartAmbiguous;
    } else if (bodyEnded && !bodyLeftUnread_ && multipartState->delimitersSeen == 0 && !delimiterSeen_) {
        anomaly_ = UploadAnomaly::MultipartNoDelimiter;
    } else if (nestedNoDelimiter_) {
        anomaly_ = UploadAnomaly::MultipartNoDelimiter;
    } else if (nestedUnterminated_ || (wholeBody && multipartState->state != kMultipartEnd)) {
        // The whole request is here, yet its body stops before the closing delimiter: inside
        // a header block, or inside a part's data, which Go, busboy and Werkzeug refuse as an
        // unexpected end and which ends on bytes that may still begin a delimiter line.
        anomaly_ = UploadAnomaly::MultipartTruncated;
    }
}

bool CHttpParser::IsTextMediaType(const std::string& mediaType) const {
    return MediaTypeInList(mediaType, settings_.textMediaTypes);
}

void CHttpParser::Reset() {
    host_.clear();
    url_.clear();
    rawUrl_.clear();
    headerField_.clear();
    headerValue_.clear();
    contentType_.clear();
    boundary_.clear();
    isMultipart_ = isOctetStream_ = isTextXml_ = isFormUrlEncoded_ = false;
    isWebmailHost_ = false;
    isRawFile_ = false;
    isFormData_ = false;
    bodyKnown_ = false;
    multipartStopped_ = false;
    bodyLeftUnread_ = false;
    delimiterSeen_ = false;
    messageStart_ = nullptr;
    bodyStarted_ = false;
    requestLineRead_ = false;
    anomaly_ = UploadAnomaly::None;
    contentEncoding_.clear();
    transferEncoding_.clear();
    bodyDecoding_.Clear();
    partDecoding_.Clear();
    bodyDecodingStopped_ = partDecodingStopped_ = false;
    partDisposition_.clear();
    partContentType_.clear();
    partTransferEncoding_.clear();
    partContentEncoding_.clear();
    lastWasField_ = false;
    partFieldContinues_ = partValueContinues_ = false;
    FreeNestedBody();
    extraAnomalies_ = 0;
    nestedUnterminated_ = nestedNoDelimiter_ = false;
}

void CHttpParser::FreeNestedBody() {
    MultipartParserFree(nestedState_);
    nestedState_ = nullptr;
    nestedPartOpen_ = false;
}

// Multipart part callbacks.

int CHttpParser::OnPartHeaderField(MultipartParserState* parser, const char* data, size_t length) {
    if (partFieldContinues_) {
        headerField_.append(data, length);
    } else {
        headerField_.assign(data, length);
    }
    partFieldContinues_ = (parser->flags & kMultipartPieceContinues) != 0;
    return 0;
}

int CHttpParser::OnPartHeaderValue(MultipartParserState* parser, const char* data, size_t length) {
    if (partValueContinues_) {
        headerValue_.append(data, length);
    } else {
        headerValue_.assign(data, length);
    }
    partValueContinues_ = (parser->flags & kMultipartPieceContinues) != 0;
    if (partValueContinues_) return 0;  // the rest of the value comes with the next run
    if (EqualsNoCase(headerField_, "Content-Disposition")) {
        // Receivers read a part's first disposition; a later one never takes a file name away.
        if (partDisposition_.empty() || (!HasFileNameParameter(partDisposition_) && HasFileNameParameter(headerValue_)))
            partDisposition_ = headerValue_;
    } else if (EqualsNoCase(headerField_, "Content-Type")) {
        KeepFirstPartHeader(partContentType_, true);
    } else if (EqualsNoCase(headerField_, "Content-Transfer-Encoding")) {
        KeepFirstPartHeader(partTransferEncoding_, false);
    } else if (EqualsNoCase(headerField_, "Content-Encoding")) {
        // Receivers keep such a part as sent; its content is the decoded bytes.
        KeepFirstPartHeader(partContentEncoding_, false);
    }
    headerField_.clear();
    headerValue_.clear();
    partFieldContinues_ = false;
    return 0;
}

void CHttpParser::KeepFirstPartHeader(std::string& kept, bool isType) {
    // Receivers (Go, busboy, commons-fileupload, Werkzeug) read a part's first header of a name.
    if (kept.empty()) {
        kept = headerValue_;
        return;
    }
    const bool differs = isType ? TypeReading(kept) != TypeReading(headerValue_)
                                : CodingReading(kept) != CodingReading(headerValue_);
    if (differs) extraAnomalies_ |= kMultipartAnomalyAmbiguous;
}

bool CHttpParser::BeginNestedBody(const std::string& mediaType, const std::vector<HeaderParameter>& typeParameters) {
    if (nestedState_) return false;  // one level deep
    if (mediaType.size() <= 10 || !EqualsNoCase(mediaType.substr(0, 10), "multipart/")) return false;
    // A coded part is read as a file (its coding undone); a nested body is read as sent.
    if (!CodingReading(partTransferEncoding_).empty() || !CodingReading(partContentEncoding_).empty()) return false;
    std::string parameter;
    if (!FindHeaderParameter(typeParameters, "boundary", parameter) || parameter.find('\0') != std::string::npos)
        return false;
    const std::string delimiter = "--" + parameter;
    nestedState_ = MultipartParserInit(delimiter.c_str(), &multipartSettings, this);
    if (!nestedState_) {
        // The delimiter is usable (no line break can be in a header value): memory ran out.
        failed_ = true;
        return false;
    }
    nestedPartOpen_ = false;
    return true;
}

void CHttpParser::EndNestedBody() {
    if (!nestedState_) return;
    MultipartParserState* nested = nestedState_;
    if (nested->delimitersSeen == 0) {
        nestedNoDelimiter_ = true;
    } else if (nested->state != kMultipartEnd) {
        nestedUnterminated_ = true;
    }
    extraAnomalies_ |= nested->anomalies;
    // The part of the nested body still open ends with it, decided on what it holds.
    if (nestedPartOpen_) OnPartDataEnd(nested);
    FreeNestedBody();
    if (handler_) handler_->OnNestedBodyEnd();
}

int CHttpParser::OnPartHeadersComplete(MultipartParserState* parser) {
    // A file part: one whose disposition names a file, in a form one with any type, or, in
    // multipart/related and multipart/mixed bodies, one with a media type other than the
    // metadata types (JSON, XML, form fields): the media of a cloud-storage upload may be
    // text/csv as well as image/png. Its name: the file name, else the "name" parameter of
    // its type, else none.
    std::string mediaType;
    std::vector<HeaderParameter> typeParameters;
    if (!partContentType_.empty()) ParseHeaderParameters(partContentType_, mediaType, typeParameters);
    const bool nested = parser == nestedState_;
    if (!nested && BeginNestedBody(mediaType, typeParameters)) {
        // The part's parts are files (commons-fileupload reads them), and so is the part as
        // sent (PHP, Go and busboy store it whole), named by its file name or its type's name.
        std::string name;
        if (HasFileNameParameter(partDisposition_)) {
            name = ExtractFileName(partDisposition_);
        } else {
            FindHeaderParameter(typeParameters, "name", name);
        }
        if (handler_) handler_->OnNestedBodyBegin(name);
        partDisposition_.clear();
        partContentType_.clear();
        partTransferEncoding_.clear();
        partContentEncoding_.clear();
        return 0;
    }
    const bool namesFile = HasFileNameParameter(partDisposition_);
    // A nested body's parts (file sets) are read as multipart/mixed parts are.
    const bool formRules = isFormData_ && !nested;
    // A form part with a type is a file to formidable, which keeps every part that has one as
    // a file, named or not (browsers, curl, Go and Python send text fields without a type).
    const bool isFile = namesFile || (formRules ? !mediaType.empty() : !mediaType.empty() && !IsMetadataMediaType(mediaType));
    std::string name;
    if (namesFile) {
        name = ExtractFileName(partDisposition_);
    } else if (isFile) {
        FindHeaderParameter(typeParameters, "name", name);
    }
    if (handler_) {
        handler_->OnFilePartBegin(isFile);
        if (namesFile || !name.empty()) handler_->OnFileName(name);
    }
    StartPartDecoding(isFile);
    partDisposition_.clear();
    partContentType_.clear();
    partTransferEncoding_.clear();
    partContentEncoding_.clear();
    return 0;
}

void CHttpParser::StartPartDecoding(bool isFile) {
    partDecoding_.Clear();
    partDecodingStopped_ = false;
    if (partTransferEncoding_.empty() && partContentEncoding_.empty()) return;
    // The content coding was applied first, the transfer coding (base64, ...) over it.
    std::string applied = partContentEncoding_;
    if (!applied.empty() && !partTransferEncoding_.empty()) applied += ", ";
    applied += partTransferEncoding_;
    std::vector<ContentCoding> codings;
    bool chunked = false;
    const bool known = ParseContentCodings(applied, codings, chunked);
    if (codings.empty() && known) return;
    IHttpAnalysis* handler = handler_;
    const bool built = known && partDecoding_.Build(codings, decodeLimit_, [handler](const char* data, size_t length) {
        if (handler) handler->OnFilePartData(data, length);
        return !(handler && handler->BodyDecided());
    });
    if (!built) {
        // A coding that cannot be undone: the part's bytes are not what the receiver keeps.
        partDecodingStopped_ = true;
        if (isFile && anomaly_ == UploadAnomaly::None) anomaly_ = UploadAnomaly::ContentEncodingError;
    }
}

void CHttpParser::NoteDecodeStatus(DecodeStatus status, bool partLevel) {
    switch (status) {
        case DecodeStatus::Ok:
        case DecodeStatus::SinkStopped:
            return;
        case DecodeStatus::LimitReached:
            // The decoded bytes reached the limit: the file they belong to is beyond it.
            if (!handler_ || !handler_->OnDecodeLimit()) {
                if (!partLevel && anomaly_ == UploadAnomaly::None) anomaly_ = UploadAnomaly::DecodedSizeLimit;
            }
            break;
        case DecodeStatus::Error:
        case DecodeStatus::Truncated:
            if (anomaly_ == UploadAnomaly::None) anomaly_ = UploadAnomaly::ContentEncodingError;
            break;
    }
    if (partLevel) {
        partDecodingStopped_ = true;
    } else {
        bodyDecodingStopped_ = true;
    }
}

int CHttpParser::OnPartDataBegin(MultipartParserState* parser) {
    if (parser == nestedState_) {
        nestedPartOpen_ = true;
    } else {
        delimiterSeen_ = true;
    }
    partDisposition_.clear();
    partContentType_.clear();
    partTransferEncoding_.clear();
    partContentEncoding_.clear();
    return 0;
}

int CHttpParser::OnPartData(MultipartParserState* parser, const char* data, size_t length) {
    if (!handler_) return 0;
    if (nestedState_ && parser != nestedState_) {
        // The part holds a nested body: its parts are read from its data. The nested parser
        // stops only when a callback stops it (the verdict is fixed, or memory ran out).
        handler_->OnNestedBodyData(data, length);
        if (MultipartParserExecute(nestedState_, data, length) != length) return 1;
        return handler_->BodyDecided() ? 1 : 0;
    }
    if (partDecoding_.Active()) {
        // The bytes as sent are a file too: the receiver may keep them so.
        handler_->OnFilePartRawData(data, length);
        if (!partDecodingStopped_) {
            handler_->OnDecodedInput(true);
            const DecodeStatus status = partDecoding_.Feed(data, length);
            handler_->OnDecodedInput(bodyDecoding_.Active());
            NoteDecodeStatus(status, true);
        }
    } else if (!partDecodingStopped_) {
        handler_->OnFilePartData(data, length);
    }
    // The request's verdict is fixed (a file above a forbidding limit): the multipart
    // parser stops here instead of scanning the rest of the body.
    return handler_->BodyDecided() ? 1 : 0;
}

int CHttpParser::OnPartDataEnd(MultipartParserState* parser) {
    if (nestedState_ && parser != nestedState_) {
        EndNestedBody();
        headerField_.clear();
        headerValue_.clear();
        partFieldContinues_ = partValueContinues_ = false;
        return 0;
    }
    if (parser == nestedState_) nestedPartOpen_ = false;
    if (partDecoding_.Active() && !partDecodingStopped_) {
        // A part that ends inside a unit is decided on what decoded, as lenient receivers do.
        if (handler_) handler_->OnDecodedInput(true);
        const DecodeStatus status = partDecoding_.Finish();
        if (handler_) handler_->OnDecodedInput(bodyDecoding_.Active());
        if (status != DecodeStatus::Truncated) NoteDecodeStatus(status, true);
    }
    partDecoding_.Clear();
    partDecodingStopped_ = false;
    if (handler_) handler_->OnFilePartEnd();
    headerField_.clear();
    headerValue_.clear();
    partFieldContinues_ = partValueContinues_ = false;
    return 0;
}

int CHttpParser::OnPartBodyEnd(MultipartParserState*) { return 0; }

std::string CHttpParser::ExtractFileName(const std::string& value) { return DispositionFileName(value); }

// http-parser callbacks.

int CHttpParser::OnMessageBegin(http_parser*) {
    Reset();
    messageOpen_ = true;
    if (handler_) handler_->OnRequestBegin();
    return 0;
}

int CHttpParser::OnUrl(http_parser*, const char* data, size_t length) {
    // The target may arrive in pieces; the decoded form is always of the whole.
    if (rawUrl_.empty() && !messageStart_ && data >= bufferBegin_ && data < bufferEnd_) {
        // The request line begins after the line end before the target (or the buffer's start).
        const char* start = data;
        while (start > bufferBegin_ && start[-1] != '\n') --start;
        messageStart_ = start;
    }
    rawUrl_.append(data, length);
    url_ = UrlDecodeToAnsi(rawUrl_);
    requestLineRead_ = true;
    return 0;
}

int CHttpParser::OnStatus(http_parser*, const char*, size_t) { return 0; }

int CHttpParser::OnHeaderField(http_parser*, const char* data, size_t length) {
    if (!lastWasField_) {
        ProcessHeader();
        headerField_.clear();
        headerValue_.clear();
    }
    headerField_.append(data, length);
    lastWasField_ = true;
    return 0;
}

int CHttpParser::OnHeaderValue(http_parser*, const char* data, size_t length) {
    if (lastWasField_) headerValue_.clear();
    headerValue_.append(data, length);
    lastWasField_ = false;
    return 0;
}

int CHttpParser::OnHeadersComplete(http_parser*) {
    ProcessHeader();
    headerField_.clear();
    headerValue_.clear();
    lastWasField_ = false;
    ClassifyBody();
    bodyKnown_ = true;
    if (IsUpload() && (!contentEncoding_.empty() || !transferEncoding_.empty())) {
        // The content codings, and the transfer codings besides chunked (applied after
        // them), are undone before the body is read as multipart or as a file.
        std::vector<ContentCoding> codings, transferCodings;
        bool chunked = false;
        bool known = ParseContentCodings(contentEncoding_, codings, chunked);
        known = ParseContentCodings(transferEncoding_, transferCodings, chunked) && known;
        codings.insert(codings.end(), transferCodings.begin(), transferCodings.end());
        if (!known || (!codings.empty() &&
                       !bodyDecoding_.Build(codings, decodeLimit_, [this](const char* data, size_t length) {
                           RouteBody(data, length);
                           return !(handler_ && handler_->BodyDecided());
                       }))) {
            bodyDecodingStopped_ = true;
            anomaly_ = UploadAnomaly::ContentEncodingError;
        }
    }
    return 0;
}

void CHttpParser::KeepFirstHeader(std::string& kept, bool isType) {
    // Go, Node and Apache read the first Content-Type; a later one that reads the body
    // another way leaves the receiver's reading open.
    if (kept.empty()) {
        kept = headerValue_;
        return;
    }
    // Codings repeated are a list to some receivers (Apache joins them: "gzip" twice is
    // coded twice), one coding to others, or refused (Go, for Transfer-Encoding): any repeat
    // but identity leaves the reading open.
    const bool differs = isType ? TypeReading(kept) != TypeReading(headerValue_)
                                : !CodingReading(kept).empty() || !CodingReading(headerValue_).empty();
    if (differs && anomaly_ == UploadAnomaly::None) anomaly_ = UploadAnomaly::HttpConflictingHeaders;
}

void CHttpParser::ProcessHeader() {
    // http-parser's lenient mode takes blanks before the colon as part of the name.
    while (!headerField_.empty() && (headerField_.back() == ' ' || headerField_.back() == '\t')) headerField_.pop_back();
    if (headerValue_.empty()) return;
    if (EqualsNoCase(headerField_, "Host")) {
        host_ = headerValue_;
        for (const std::string& webmail : webmailHosts_) {
            // Host names are read without regard to case, by the service as by every server.
            if (!webmail.empty() && FindNoCase(host_, webmail.data(), webmail.size()) != std::string::npos)
                isWebmailHost_ = true;
        }
        if (isWebmailHost_ && url_.find(kCreateFileCall) != std::string::npos && handler_) {
            handler_->OnLargeFileCreate();
        }
    } else if (EqualsNoCase(headerField_, "Content-Type")) {
        KeepFirstHeader(contentType_, true);
    } else if (EqualsNoCase(headerField_, "Content-Encoding")) {
        KeepFirstHeader(contentEncoding_, false);
    } else if (EqualsNoCase(headerField_, "Transfer-Encoding")) {
        KeepFirstHeader(transferEncoding_, false);
    } else if (EqualsNoCase(headerField_, "Mail-Upload-name")) {
        if (handler_) handler_->OnFileName(headerValue_);
    }
    headerField_.clear();
    headerValue_.clear();
}

void CHttpParser::ClassifyBody() {
    const unsigned method = httpState_.method;
    std::string mediaType;
    std::vector<HeaderParameter> parameters;
    ParseHeaderParameters(contentType_, mediaType, parameters);
    const bool isMultipartType = mediaType.size() > 10 && EqualsNoCase(mediaType.substr(0, 10), "multipart/");
    if (!IsUploadMethod(method)) {
        // Receivers read a multipart body whatever the method (Go's and Werkzeug's form
        // readers do not look at it): a GET, DELETE or OPTIONS that carries one is read too.
        const bool hasBody = (httpState_.flags & F_CHUNKED) != 0 ||
                             (httpState_.content_length > 0 && httpState_.content_length != ULLONG_MAX);
        if (!isMultipartType || !hasBody) return;
    }
    const bool isPost = method == HTTP_POST;
    if (mediaType.empty()) {
        // No type: "curl -T" sends a PUT that way, and a script a File or ArrayBuffer without
        // one (fetch, XMLHttpRequest) as a POST.
        isRawFile_ = true;
        return;
    }
    if (EqualsNoCase(mediaType, "application/x-www-form-urlencoded")) {
        isFormUrlEncoded_ = true;
    } else if (EqualsNoCase(mediaType, "application/octet-stream")) {
        isOctetStream_ = true;
    } else if (EqualsNoCase(mediaType, "text/xml")) {
        isTextXml_ = true;
    } else if (isMultipartType) {
        // Every multipart type is read as multipart: form-data by its dispositions, the
        // others (related, mixed, ...) by their parts' types as well.
        std::string parameter;
        const bool named = FindHeaderParameter(parameters, "boundary", parameter);
        // A boundary other receivers take differently splits the body into other parts: the
        // files a server keeps may not be the ones read here.
        if (BoundaryReadDifferently(contentType_, parameters, named ? &parameter : nullptr))
            anomaly_ = UploadAnomaly::MultipartAmbiguous;
        // An empty boundary still makes the delimiter "--". One with a NUL byte could not be
        // matched as text; it is not usable.
        if (named && parameter.find('\0') == std::string::npos) {
            boundary_ = "--" + parameter;
            isFormData_ = EqualsNoCase(mediaType, "multipart/form-data");
            CreateMultipartState(boundary_.c_str());
            isMultipart_ = multipartState != nullptr;
            if (!isMultipart_) boundary_.clear();
        }
        // Without a usable boundary no part can be found: the body is decided as one file.
        if (!isMultipart_) isRawFile_ = true;
    } else if (isPost) {
        isRawFile_ = MediaTypeInList(mediaType, settings_.fileMediaTypes) && !IsTextMediaType(mediaType);
    } else {
        isRawFile_ = !IsTextMediaType(mediaType);
    }
}

int CHttpParser::OnBody(http_parser*, const char* data, size_t length) {
    bodyStarted_ = true;
    if (handler_ && handler_->BodyDecided()) {
        bodyLeftUnread_ = true;
        return 0;
    }
    if (bodyDecodingStopped_) return 0;
    if (bodyDecoding_.Active()) {
        if (handler_) handler_->OnDecodedInput(true);
        const DecodeStatus status = bodyDecoding_.Feed(data, length);
        if (handler_) handler_->OnDecodedInput(false);
        NoteDecodeStatus(status, false);
        return 0;
    }
    RouteBody(data, length);
    return 0;
}

void CHttpParser::RouteBody(const char* data, size_t length) {
    if (isMultipart_) {
        while (length > 0 && multipartState && !multipartStopped_) {
            if (handler_ && handler_->BodyDecided()) {
                bodyLeftUnread_ = true;
                break;
            }
            const size_t slice = length < kMultipartSlice ? length : kMultipartSlice;
            if (MultipartParserExecute(multipartState, data, slice) != slice) {
                // Stopped by the data callback, or refused by the grammar.
                if (handler_ && handler_->BodyDecided()) {
                    bodyLeftUnread_ = true;
                } else {
                    multipartStopped_ = true;
                }
                break;
            }
            data += slice;
            length -= slice;
        }
    } else if (isFormUrlEncoded_ || isTextXml_) {
        if (isWebmailHost_ && handler_) handler_->OnLargeFileJson(data, length);
    } else if (isWebmailHost_) {
        if (handler_) handler_->OnLargeFileData(data, length);
    } else if (isOctetStream_ || isRawFile_) {
        if (handler_) handler_->OnOctetStreamData(data, length);
    }
}

int CHttpParser::OnChunkHeader(http_parser*) { return 0; }
int CHttpParser::OnChunkComplete(http_parser*) { return 0; }

int CHttpParser::OnMessageComplete(http_parser*) {
    if (bodyDecoding_.Active() && !bodyDecodingStopped_ && !bodyLeftUnread_) {
        // The whole body is here: a coded stream that ends inside a unit is an error.
        if (handler_) handler_->OnDecodedInput(true);
        const DecodeStatus status = bodyDecoding_.Finish();
        if (handler_) handler_->OnDecodedInput(false);
        NoteDecodeStatus(status, false);
    }
    NoteMultipartAnomalies(true);
    messageOpen_ = false;
    if (handler_) handler_->OnMessageEnd();
    return 0;
}

}  // namespace hix
