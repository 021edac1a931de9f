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

#include "http/CMultipartParser.h"
#include "http/IHttpAnalysis.h"

class CHttpParser : public CMultipartParser {
public:
    CHttpParser();
    ~CHttpParser() override = default;

    // CMultipartParser: part-level callbacks.
    int OnPartHeaderField(MultipartParserState* parser, const char* data, size_t length) override;
    int OnPartHeaderValue(MultipartParserState* parser, const char* data, size_t length) override;
    int OnPartHeadersComplete(MultipartParserState* parser) override;
    int OnPartDataBegin(MultipartParserState* parser) override;
    int OnPartData(MultipartParserState* parser, const char* data, size_t length) override;
    int OnPartDataEnd(MultipartParserState* parser) override;
    int OnPartBodyEnd(MultipartParserState* parser) override;

    // http-parser callbacks, slots 7 to 16.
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
    // Host names whose requests follow the webmail large-file protocol (substring match).
    void SetWebmailHosts(std::vector<std::string> hosts) { webmailHosts_ = std::move(hosts); }

    // Re-initialises the http-parser state as a request parser, keeping its link to this object.
    void ResetParserState();
    // One http-parser run over the whole buffer; the result is not examined.
    void ExecuteOnce(const char* data, size_t length);
    void Reset();

    std::string GetUploadUrl() const { return host_ + url_; }
    const std::string& Host() const { return host_; }
    const std::string& Url() const { return url_; }
    const std::string& ContentType() const { return contentType_; }
    const std::string& Boundary() const { return boundary_; }
    int32_t ContentLength() const { return contentLength_; }
    bool IsMultipart() const { return isMultipart_; }
    bool IsOctetStream() const { return isOctetStream_; }
    bool IsTextXml() const { return isTextXml_; }
    bool IsFormUrlEncoded() const { return isFormUrlEncoded_; }
    bool IsWebmailHost() const { return isWebmailHost_; }
    unsigned Method() const { return httpState_.method; }
    // True when the multipart parser refused a byte of this request's body.
    bool MultipartStopped() const { return multipartStopped_; }

    // The file name of a Content-Disposition value: its "filename" parameter (a quoted one
    // with its surrounding quotes, for the name cleaning to remove), or the decoded
    // "filename*" (RFC 5987) one when only that is given; empty without either.
    static std::string ExtractFileName(const std::string& value);

private:
    void ProcessHeader();
    void ClassifyBody();

    std::string host_;
    std::string url_;
    std::string rawUrl_;
    std::string headerField_;
    std::string headerValue_;
    std::string contentType_;
    int32_t contentLength_ = 0;
    std::string boundary_;
    bool isMultipart_ = false;
    bool isOctetStream_ = false;
    bool isTextXml_ = false;
    bool isFormUrlEncoded_ = false;
    bool isWebmailHost_ = false;
    bool multipartStopped_ = false;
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
