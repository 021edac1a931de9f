#include "http/CHttpParser.h"

#include <cstdlib>
#include <cstring>

#include "http/ContentDisposition.h"
#include "http/HeaderParameters.h"
#include "http/StringUtil.h"

namespace {

const char kCreateFileCall[] = "/cgi-bin/ftnCreatefile";

CHttpParser* Owner(http_parser* parser) { return static_cast<CHttpParser*>(parser->data); }

int ForwardMessageBegin(http_parser* p) { return Owner(p)->OnMessageBegin(p); }
int ForwardUrl(http_parser* p, const char* at, size_t n) { return Owner(p)->OnUrl(p, at, n); }
int ForwardStatus(http_parser* p, const char* at, size_t n) { return Owner(p)->OnStatus(p, at, n); }
int ForwardHeaderField(http_parser* p, const char* at, size_t n) { return Owner(p)->OnHeaderField(p, at, n); }
int ForwardHeaderValue(http_parser* p, const char* at, size_t n) { return Owner(p)->OnHeaderValue(p, at, n); }
int ForwardHeadersComplete(http_parser* p) { return Owner(p)->OnHeadersComplete(p); }
int ForwardBody(http_parser* p, const char* at, size_t n) { return Owner(p)->OnBody(p, at, n); }
int ForwardMessageComplete(http_parser* p) { return Owner(p)->OnMessageComplete(p); }
int ForwardChunkHeader(http_parser* p) { return Owner(p)->OnChunkHeader(p); }
int ForwardChunkComplete(http_parser* p) { return Owner(p)->OnChunkComplete(p); }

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

void CHttpParser::ResetParserState() {
    http_parser_init(&httpState_, HTTP_REQUEST);
    httpState_.data = this;
}

void CHttpParser::ExecuteOnce(const char* data, size_t length) {
    if (!data || length == 0) return;
    http_parser_execute(&httpState_, &httpSettings_, data, length);
}

void CHttpParser::Reset() {
    host_.clear();
    url_.clear();
    rawUrl_.clear();
    headerField_.clear();
    headerValue_.clear();
    contentType_.clear();
    boundary_.clear();
    contentLength_ = 0;
    isMultipart_ = isOctetStream_ = isTextXml_ = isFormUrlEncoded_ = false;
    isWebmailHost_ = false;
    multipartStopped_ = false;
    lastWasField_ = false;
    partFieldContinues_ = partValueContinues_ = false;
}

// Multipart part callbacks.

int CHttpParser::OnPartHeaderField(MultipartParserState* parser, const char* data, size_t length) {
    if (partFieldContinues_) {
        headerField_.append(data, length);
    } else {
        headerField_.assign(data, length);
    }
    partFieldContinues_ = (parser->flags & kMultipartPieceContinues) != 0;
    if (handler_) handler_->OnRawHeaderField(data, length);
    return 0;
}

int CHttpParser::OnPartHeaderValue(MultipartParserState* parser, const char* data, size_t length) {
    if (partValueContinues_) {
        headerValue_.append(data, length);
    } else {
        headerValue_.assign(data, length);
    }
    partValueContinues_ = (parser->flags & kMultipartPieceContinues) != 0;
    if (handler_) handler_->OnRawHeaderValue(data, length);
    if (partValueContinues_) return 0;  // the rest of the value comes with the next run
    if (EqualsNoCase(headerField_, "Content-Disposition") && handler_) {
        handler_->OnFileName(ExtractFileName(headerValue_));
    }
    headerField_.clear();
    headerValue_.clear();
    partFieldContinues_ = false;
    return 0;
}

int CHttpParser::OnPartHeadersComplete(MultipartParserState*) { return 0; }
int CHttpParser::OnPartDataBegin(MultipartParserState*) { return 0; }

int CHttpParser::OnPartData(MultipartParserState*, const char* data, size_t length) {
    if (handler_) handler_->OnFilePartData(data, length);
    return 0;
}

int CHttpParser::OnPartDataEnd(MultipartParserState*) {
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
    return 0;
}

int CHttpParser::OnUrl(http_parser*, const char* data, size_t length) {
    // The target may arrive in pieces; the decoded form is always of the whole.
    rawUrl_.append(data, length);
    url_ = UrlDecodeToAnsi(rawUrl_);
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
    if (handler_) handler_->OnRawHeaderField(data, length);
    return 0;
}

int CHttpParser::OnHeaderValue(http_parser*, const char* data, size_t length) {
    if (lastWasField_) headerValue_.clear();
    headerValue_.append(data, length);
    lastWasField_ = false;
    if (handler_) handler_->OnRawHeaderValue(data, length);
    return 0;
}

int CHttpParser::OnHeadersComplete(http_parser*) {
    ProcessHeader();
    headerField_.clear();
    headerValue_.clear();
    lastWasField_ = false;
    ClassifyBody();
    return 0;
}

void CHttpParser::ProcessHeader() {
    if (headerValue_.empty()) return;
    if (EqualsNoCase(headerField_, "Host")) {
        host_ = headerValue_;
        for (const std::string& webmail : webmailHosts_) {
            if (!webmail.empty() && host_.find(webmail) != std::string::npos) isWebmailHost_ = true;
        }
        if (isWebmailHost_ && url_.find(kCreateFileCall) != std::string::npos && handler_) {
            handler_->OnLargeFileCreate();
        }
    } else if (EqualsNoCase(headerField_, "Content-Type")) {
        contentType_ = headerValue_;
    } else if (EqualsNoCase(headerField_, "Content-Length")) {
        contentLength_ = static_cast<int32_t>(std::atoi(headerValue_.c_str()));
    } else if (EqualsNoCase(headerField_, "Mail-Upload-name")) {
        if (handler_) handler_->OnFileName(headerValue_);
    }
    headerField_.clear();
    headerValue_.clear();
}

void CHttpParser::ClassifyBody() {
    if (httpState_.method != HTTP_POST && httpState_.method != HTTP_PUT) return;
    if (contentType_.empty()) return;
    std::string mediaType;
    std::vector<HeaderParameter> parameters;
    ParseHeaderParameters(contentType_, mediaType, parameters);
    if (EqualsNoCase(mediaType, "application/x-www-form-urlencoded")) {
        isFormUrlEncoded_ = true;
    } else if (EqualsNoCase(mediaType, "application/octet-stream")) {
        isOctetStream_ = true;
    } else if (EqualsNoCase(mediaType, "text/xml")) {
        isTextXml_ = true;
    } else if (EqualsNoCase(mediaType, "multipart/form-data")) {
        std::string parameter;
        // An empty boundary still makes the delimiter "--". One with a NUL byte could not be
        // matched as text; it is not usable.
        if (FindHeaderParameter(parameters, "boundary", parameter) && parameter.find('\0') == std::string::npos) {
            boundary_ = "--" + parameter;
            CreateMultipartState(boundary_.c_str());
            isMultipart_ = multipartState != nullptr;
            if (!isMultipart_) boundary_.clear();
        }
    }
}

int CHttpParser::OnBody(http_parser*, const char* data, size_t length) {
    if (isMultipart_) {
        if (multipartState && !multipartStopped_) {
            if (MultipartParserExecute(multipartState, data, length) != length) multipartStopped_ = true;
        }
    } else if (isFormUrlEncoded_ || isTextXml_) {
        if (isWebmailHost_ && handler_) handler_->OnLargeFileJson(data, length);
    } else if (isWebmailHost_) {
        if (handler_) handler_->OnLargeFileData(data, length);
    } else if (isOctetStream_) {
        if (handler_) handler_->OnOctetStreamData(data, length);
    }
    return 0;
}

int CHttpParser::OnChunkHeader(http_parser*) { return 0; }
int CHttpParser::OnChunkComplete(http_parser*) { return 0; }

int CHttpParser::OnMessageComplete(http_parser*) {
    if (handler_) handler_->OnMessageEnd();
    return 0;
}
