// Events from request capture to upload extraction.
#pragma once

#include <cstddef>
#include <string>

namespace hix {

class IHttpAnalysis {
public:
    virtual ~IHttpAnalysis() = default;

    // Body bytes of an application/octet-stream request that is not a webmail request.
    virtual int OnOctetStreamData(const char* data, size_t length) = 0;
    // The target of a webmail request contains "/cgi-bin/ftnCreatefile".
    virtual int OnLargeFileCreate() = 0;
    // Body bytes of a webmail request typed form-urlencoded or text/xml.
    virtual int OnLargeFileJson(const char* data, size_t length) = 0;
    // Body bytes of any other non-multipart webmail request.
    virtual int OnLargeFileData(const char* data, size_t length) = 0;
    // A request message begins (its facts were reset).
    virtual int OnRequestBegin() = 0;
    // A multipart part's headers were read: whether the part is a file (it names a file,
    // or its type is not text). Its name, when it has one, follows through OnFileName.
    virtual int OnFilePartBegin(bool isFile) = 0;
    // Data bytes of a multipart part (decoded, when the part has a coding).
    virtual int OnFilePartData(const char* data, size_t length) = 0;
    // Data bytes of a multipart part whose coding (Content-Transfer-Encoding,
    // Content-Encoding) is being undone, as sent: what receivers that keep a part as sent
    // (PHP, Go for base64, busboy, commons-fileupload) store.
    virtual int OnFilePartRawData(const char* data, size_t length) = 0;
    // A multipart part has ended.
    virtual int OnFilePartEnd() = 0;
    // A part holding a multipart body of its own (read as its parts, which follow as parts)
    // begins, ends, and its bytes as sent: a file too, named `name` (empty: unnamed), as
    // receivers that do not read nested bodies (PHP, Go, busboy) store it.
    virtual int OnNestedBodyBegin(const std::string& name) = 0;
    virtual int OnNestedBodyData(const char* data, size_t length) = 0;
    virtual int OnNestedBodyEnd() = 0;
    // A file name was announced (part header or "Mail-Upload-name" request header).
    virtual int OnFileName(const std::string& name) = 0;
    // The request's message is complete: the body segments delivered since the request
    // began belong to one body.
    virtual int OnMessageEnd() = 0;
    // The rest of the current body cannot change the request's verdict (a file already
    // above a forbidding size limit, the file bound reached): it need not be read.
    virtual bool BodyDecided() const = 0;
    // Decoded bytes reached the decoding limit in the file being read (a part or a body):
    // it counts as beyond the limit. False when no file is being read.
    virtual bool OnDecodeLimit() = 0;
    // The data events that follow carry decoded bytes (true) or bytes of the buffer (false).
    virtual void OnDecodedInput(bool decoded) = 0;
};

}  // namespace hix
