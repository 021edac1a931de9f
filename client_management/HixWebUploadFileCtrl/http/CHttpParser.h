// Turns one captured HTTP request into request facts (host, decoded target, content type
// and length, body kind) and a stream of IHttpAnalysis events. HTTP/1.x framing is
// http-parser's; multipart bodies go through the multipart parser.
//
// Per captured buffer: ResetParserState(), then ExecuteOnce() over the whole buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <http_parser.h>

#include "http/CDecodingChain.h"
#include "http/CMultipartParser.h"
#include "http/HeaderParameters.h"
#include "http/IHttpAnalysis.h"
#include "http/UploadAnomaly.h"
#include "settings/UploadSettings.h"

namespace hix {

class CHttpParser : public CMultipartParser {
public:
    CHttpParser();
    ~CHttpParser() override;

    // CMultipartParser: part-level callbacks.
    int OnPartHeaderField(MultipartParserState* parser, const char* data, size_t length) override;
    int OnPartHeaderValue(MultipartParserState* parser, const char* data, size_t length) override;
    int OnPartHeadersComplete(MultipartParserState* parser) override;
    int OnPartDataBegin(MultipartParserState* parser) override;
    int OnPartData(MultipartParserState* parser, const char* data, size_t length) override;
    int OnPartDataEnd(MultipartParserState* parser) override;
    int OnPartBodyEnd(MultipartParserState* parser) override;

    // http-parser callbacks.
    virtual int OnMessageBegin(http_parser* parser);
    virtual int OnUrl(http_parser* parser, const char* data, size_t length);
    virtual int OnStatus(http_parser* parser, const char* data, size_t length);
    virtual int OnHeaderField(http_parser* parser, const char* data, size_t length);
    virtual int OnHeaderValue(http_parser* parser, const char* data, size_t length);
    virtual int OnHeadersComplete(http_parser* parser);
    virtual int OnBody(http_parser* parser, const char* data, size_t length);
    virtual int OnChunkHeader(http_parser* parser);
    virtual int OnChunkComplete(http_parser* parser);
    virtual int OnMessageComplete(http_parser* parser);

    void SetHandler(IHttpAnalysis* handler) { handler_ = handler; }
    // Media types that make bodies and parts files, and the other upload settings.
    void SetUploadSettings(const UploadSettings& settings) { settings_ = settings; }
    const UploadSettings& Settings() const { return settings_; }
    // Decoded bytes kept per body and per part; beyond them the file counts as beyond the
    // limit and the rest is not decoded.
    void SetDecodeLimit(uint64_t limit) { decodeLimit_ = limit; }
    // Host names whose requests follow the webmail large-file protocol (substring match, without
    // regard to ASCII case).
    void SetWebmailHosts(std::vector<std::string> hosts) { webmailHosts_ = std::move(hosts); }

    // Re-initialises the http-parser state as a request parser, keeping its link to this object.
    void ResetParserState();
    // One http-parser run over the whole buffer. A request that http-parser refused after
    // its request line gets the anomaly http_framing_error.
    void ExecuteOnce(const char* data, size_t length);
    void Reset();
    // A message began in this buffer and has not ended (the buffer cut it, or it broke).
    bool MessageOpen() const { return messageOpen_; }
    // The buffer ended inside the current message: the anomalies of what it holds.
    void FinishOpenMessage();

    std::string GetUploadUrl() const { return host_ + url_; }
    const std::string& Host() const { return host_; }
    const std::string& Url() const { return url_; }
    // The request target as sent (not decoded).
    const std::string& RawUrl() const { return rawUrl_; }
    bool IsMultipart() const { return isMultipart_; }
    bool IsOctetStream() const { return isOctetStream_; }
    // A body of a file media type (POST) or of any media type but text and forms (PUT,
    // PATCH): one file, as octet-stream bodies are.
    bool IsRawFile() const { return isRawFile_; }
    // The request is an upload that the policy decides.
    bool IsUpload() const { return isMultipart_ || isOctetStream_ || isRawFile_; }
    // What made the current request unreadable; None when nothing did.
    UploadAnomaly Anomaly() const { return anomaly_; }
    // Memory ran out (or another failure) inside a callback; nothing more was collected.
    bool Failed() const { return failed_; }
    void SetFailed() { failed_ = true; }
    unsigned Method() const { return httpState_.method; }
    // True when the multipart parser refused a byte of this request's body.
    bool MultipartStopped() const { return multipartStopped_; }

    // The file name of a Content-Disposition value: its "filename" parameter (a quoted one
    // with its surrounding quotes, for the name cleaning to remove), or the decoded
    // "filename*" (RFC 5987) one when only that is given; empty without either.
    static std::string ExtractFileName(const std::string& value);

private:
    void ProcessHeader();
    // A repeated request header: the first is kept; a type that reads the body another way,
    // or any coding but identity, is the anomaly http_conflicting_headers.
    void KeepFirstHeader(std::string& kept, bool isType);
    // A repeated part header: the first is kept; one that reads the part another way makes
    // the body ambiguous.
    void KeepFirstPartHeader(std::string& kept, bool isType);
    // The part whose headers just ended holds a multipart body of its own: its data goes to
    // the nested parser. False when the part is read as it is.
    bool BeginNestedBody(const std::string& mediaType, const std::vector<HeaderParameter>& typeParameters);
    // The part holding a nested body ended (the outer delimiter came): its open part ends too.
    void EndNestedBody();
    void FreeNestedBody();
    uint32_t MultipartAnomalies() const;
    void ClassifyBody();
    void NoteMultipartAnomalies(bool bodyEnded);
    // Body bytes after the content coding was undone.
    void RouteBody(const char* data, size_t length);
    void NoteDecodeStatus(DecodeStatus status, bool partLevel);
    void StartPartDecoding(bool isFile);
    bool IsTextMediaType(const std::string& mediaType) const;

    std::string host_;
    std::string url_;
    std::string rawUrl_;
    std::string headerField_;
    std::string headerValue_;
    std::string contentType_;
    std::string boundary_;
    bool isMultipart_ = false;
    bool isOctetStream_ = false;
    bool isTextXml_ = false;
    bool isFormUrlEncoded_ = false;
    bool isWebmailHost_ = false;
    bool isRawFile_ = false;
    bool isFormData_ = false;  // the multipart body is multipart/form-data
    bool multipartStopped_ = false;
    // The rest of the body was not read: the request's verdict no longer depends on it.
    bool bodyLeftUnread_ = false;
    bool bodyKnown_ = false;
    bool delimiterSeen_ = false;  // a part began
    // A part of the body that holds a multipart body (RFC 2388 file sets: multipart/mixed in
    // a form-data part) is read by a second parser instance, one level deep only: deeper
    // bodies are parts of the nested one, read as files by their type.
    MultipartParserState* nestedState_ = nullptr;  // owned; the nested body being read
    bool nestedPartOpen_ = false;                  // a part of the nested body began and has not ended
    // Anomaly bits of nested bodies and of part headers; a nested body that ended without
    // its closing delimiter, or without any delimiter.
    uint32_t extraAnomalies_ = 0;
    bool nestedUnterminated_ = false;
    bool nestedNoDelimiter_ = false;
    // The captured buffer of the current run, and where the current request begins in it.
    const char* bufferBegin_ = nullptr;
    const char* bufferEnd_ = nullptr;
    const char* messageStart_ = nullptr;
    bool bodyStarted_ = false;  // the headers were read and the body classified
    bool messageOpen_ = false;
    bool requestLineRead_ = false;
    bool failed_ = false;
    UploadAnomaly anomaly_ = UploadAnomaly::None;
    // Headers of the multipart part being read.
    std::string partDisposition_;
    std::string partContentType_;
    std::string partTransferEncoding_;
    std::string partContentEncoding_;
    std::string contentEncoding_;
    std::string transferEncoding_;
    CDecodingChain bodyDecoding_;
    CDecodingChain partDecoding_;
    bool bodyDecodingStopped_ = false;
    bool partDecodingStopped_ = false;
    uint64_t decodeLimit_ = UINT64_MAX;
    UploadSettings settings_ = UploadSettings::Defaults();
    // Joining of pieces: the last HTTP header callback was a name; a part header name or
    // value piece was cut off by the end of a body run.
    bool lastWasField_ = false;
    bool partFieldContinues_ = false;
    bool partValueContinues_ = false;
    http_parser_settings httpSettings_;
    http_parser httpState_;
    IHttpAnalysis* handler_ = nullptr;
    std::vector<std::string> webmailHosts_;
};

}  // namespace hix
