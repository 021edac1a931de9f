// Part-level callbacks of the multipart parser as virtual operations, and the parser
// instance they are bound to.
#pragma once

#include <cstddef>

#include "http/MultipartParser.h"

namespace hix {

class CMultipartParser {
public:
    CMultipartParser();
    virtual ~CMultipartParser();
    CMultipartParser(const CMultipartParser&) = delete;
    CMultipartParser& operator=(const CMultipartParser&) = delete;

    // Every operation answers 0.
    virtual int OnPartHeaderField(MultipartParserState* parser, const char* data, size_t length) = 0;
    virtual int OnPartHeaderValue(MultipartParserState* parser, const char* data, size_t length) = 0;
    virtual int OnPartHeadersComplete(MultipartParserState* parser) = 0;
    virtual int OnPartDataBegin(MultipartParserState* parser) = 0;
    virtual int OnPartData(MultipartParserState* parser, const char* data, size_t length) = 0;
    virtual int OnPartDataEnd(MultipartParserState* parser) = 0;
    virtual int OnPartBodyEnd(MultipartParserState* parser) = 0;

protected:
    // Replaces the parser instance with a new one for `delimiter`; null when it cannot be made.
    void CreateMultipartState(const char* delimiter);

    MultipartParserSettings multipartSettings;
    MultipartParserState* multipartState = nullptr;  // owned
};

}  // namespace hix
