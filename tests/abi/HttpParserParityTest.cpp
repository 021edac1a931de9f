// The native build links Debian's libhttp-parser, the Windows build one compiled from
// Debian's source package: both must read the same requests the same way.
#include <gtest/gtest.h>

#include <http_parser.h>

#include <string>

namespace {

// Every callback as one line of a log.
struct Trace {
    std::string log;
};

int Data(http_parser* p, const char* tag, const char* at, size_t length) {
    static_cast<Trace*>(p->data)->log += std::string(tag) + "=" + std::string(at, length) + "\n";
    return 0;
}
int Event(http_parser* p, const char* tag) {
    static_cast<Trace*>(p->data)->log += std::string(tag) + "\n";
    return 0;
}

std::string Parse(const std::string& request) {
    http_parser_settings settings;
    http_parser_settings_init(&settings);
    settings.on_message_begin = [](http_parser* p) { return Event(p, "begin"); };
    settings.on_url = [](http_parser* p, const char* at, size_t n) { return Data(p, "url", at, n); };
    settings.on_header_field = [](http_parser* p, const char* at, size_t n) { return Data(p, "field", at, n); };
    settings.on_header_value = [](http_parser* p, const char* at, size_t n) { return Data(p, "value", at, n); };
    settings.on_headers_complete = [](http_parser* p) { return Event(p, "headers"); };
    settings.on_body = [](http_parser* p, const char* at, size_t n) { return Data(p, "body", at, n); };
    settings.on_message_complete = [](http_parser* p) { return Event(p, "complete"); };
    Trace trace;
    http_parser parser;
    http_parser_init(&parser, HTTP_REQUEST);
    parser.data = &trace;
    size_t used = http_parser_execute(&parser, &settings, request.data(), request.size());
    trace.log += "method=" + std::string(http_method_str(static_cast<http_method>(parser.method))) +
                 " used=" + std::to_string(used) + " error=" +
                 http_errno_name(static_cast<http_errno>(parser.http_errno));
    return trace.log;
}

TEST(HttpParserParity, Version) {
    unsigned long v = http_parser_version();
    EXPECT_EQ(v, (2ul << 16) | (9ul << 8) | 4ul);
}

TEST(HttpParserParity, SameEventsOnBothBuilds) {
    struct Case {
        const char* name;
        std::string request;
        std::string expected;
    } cases[] = {
        {"multipart post",
         "POST /up?a=1 HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\nabc",
         "begin\nurl=/up?a=1\nfield=Host\nvalue=h\nfield=Content-Length\nvalue=3\nheaders\nbody=abc\ncomplete\n"
         "method=POST used=56 error=HPE_OK"},
        {"chunked put",
         "PUT /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         "begin\nurl=/x\nfield=Transfer-Encoding\nvalue=chunked\nheaders\nbody=abc\ncomplete\n"
         "method=PUT used=60 error=HPE_OK"},
        {"transfer-encoding not ending in chunked (CVE-2020-8287 fix)",
         "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: eee\r\n\r\n",
         "begin\nurl=/\nfield=Transfer-Encoding\nvalue=chunked\nfield=Transfer-Encoding\nvalue=eee\n"
         "headers\nmethod=POST used=70 error=HPE_INVALID_TRANSFER_ENCODING"},
        {"bad method",
         "FETCH / HTTP/1.1\r\n\r\n",
         "method=DELETE used=0 error=HPE_INVALID_METHOD"},
        {"8-bit bytes in the target (accepted without HTTP_PARSER_STRICT)",
         "GET /\xE4\xB8\xAD.txt HTTP/1.1\r\n\r\n",
         "begin\nurl=/\xE4\xB8\xAD.txt\nheaders\ncomplete\nmethod=GET used=25 error=HPE_OK"},
        {"header overflow",
         "GET / HTTP/1.1\r\nX: " + std::string(81 * 1024, 'a') + "\r\n\r\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string got = Parse(c.request);
        if (c.expected.empty()) {
            EXPECT_NE(got.find("error=HPE_HEADER_OVERFLOW"), std::string::npos) << got;
        } else {
            EXPECT_EQ(got, c.expected);
        }
    }
}

}  // namespace
