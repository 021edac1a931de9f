#include "http/CMultipartParser.h"

namespace hix {

namespace {

CMultipartParser* Owner(MultipartParserState* parser) { return static_cast<CMultipartParser*>(parser->userData); }

int ForwardHeaderField(MultipartParserState* p, const char* at, size_t n) { return Owner(p)->OnPartHeaderField(p, at, n); }
int ForwardHeaderValue(MultipartParserState* p, const char* at, size_t n) { return Owner(p)->OnPartHeaderValue(p, at, n); }
int ForwardPartData(MultipartParserState* p, const char* at, size_t n) { return Owner(p)->OnPartData(p, at, n); }
int ForwardPartDataBegin(MultipartParserState* p) { return Owner(p)->OnPartDataBegin(p); }
int ForwardHeadersComplete(MultipartParserState* p) { return Owner(p)->OnPartHeadersComplete(p); }
int ForwardPartDataEnd(MultipartParserState* p) { return Owner(p)->OnPartDataEnd(p); }
int ForwardBodyEnd(MultipartParserState* p) { return Owner(p)->OnPartBodyEnd(p); }

}  // namespace

CMultipartParser::CMultipartParser()
    : multipartSettings{ForwardHeaderField,     ForwardHeaderValue,     ForwardPartData, ForwardPartDataBegin,
                        ForwardHeadersComplete, ForwardPartDataEnd, ForwardBodyEnd} {}

CMultipartParser::~CMultipartParser() { MultipartParserFree(multipartState); }

void CMultipartParser::CreateMultipartState(const char* delimiter) {
    MultipartParserFree(multipartState);
    multipartState = MultipartParserInit(delimiter, &multipartSettings, this);
}

}  // namespace hix
