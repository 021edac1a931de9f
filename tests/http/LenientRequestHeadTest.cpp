// The lenient request head: requests that http-parser refuses to frame are read as lenient
// servers read them, and http-parser over CanonicalHead() followed by the original body bytes
// delivers the body such a server takes (Content-Length and chunked).
#include <gtest/gtest.h>
#include <http_parser.h>

#include <string>
#include <vector>

#include "http/CLenientRequestHead.h"

using hix::CLenientRequestHead;

namespace {

struct Framed {
    bool ok = false;  // no http-parser error and the message completed
    std::string error;
    std::string url;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool complete = false;
};

Framed Frame(const std::string& bytes) {
    Framed f;
    http_parser parser;
    http_parser_init(&parser, HTTP_REQUEST);
    parser.data = &f;
    http_parser_settings settings;
    http_parser_settings_init(&settings);
    settings.on_url = [](http_parser* p, const char* at, size_t n) {
        static_cast<Framed*>(p->data)->url.append(at, n);
        return 0;
    };
    settings.on_header_field = [](http_parser* p, const char* at, size_t n) {
        auto& h = static_cast<Framed*>(p->data)->headers;
        if (h.empty() || !h.back().second.empty()) h.emplace_back();
        h.back().first.append(at, n);
        return 0;
    };
    settings.on_header_value = [](http_parser* p, const char* at, size_t n) {
        static_cast<Framed*>(p->data)->headers.back().second.append(at, n);
        return 0;
    };
    settings.on_body = [](http_parser* p, const char* at, size_t n) {
        static_cast<Framed*>(p->data)->body.append(at, n);
        return 0;
    };
    settings.on_message_complete = [](http_parser* p) {
        static_cast<Framed*>(p->data)->complete = true;
        return 0;
    };
    http_parser_execute(&parser, &settings, bytes.data(), bytes.size());
    const http_errno e = HTTP_PARSER_ERRNO(&parser);
    f.error = http_errno_name(e);
    f.ok = e == HPE_OK && f.complete;
    return f;
}

std::string HeaderOf(const Framed& f, const std::string& name) {
    for (const auto& h : f.headers) {
        if (h.first == name) return h.second;
    }
    return "<none>";
}

// http-parser over the canonical head and the bytes after the lenient head.
Framed FrameCanonical(const std::string& request, CLenientRequestHead& head) {
    EXPECT_TRUE(head.Parse(request.data(), request.size()));
    EXPECT_TRUE(head.Complete());
    return Frame(head.CanonicalHead() + request.substr(head.HeadLength()));
}

const std::string kChunkedBody = "5\r\nhello\r\n7;ext=1\r\n, world\r\n0\r\n\r\n";

struct Row {
    const char* name;
    std::string request;
    bool parserDiffers;    // http-parser refuses the request as sent, or frames another body
    std::string body;      // the body a lenient server takes
    std::string contentType;
    std::string contentEncoding;  // "<none>" when the canonical head has none
};

std::vector<Row> Rows() {
    const std::string big(100 * 1024, 'c');
    return {
        {"@ in a header name",
         "POST /up HTTP/1.1\r\nHost: h\r\nX-Trace@id: 1\r\nContent-Type: text/csv\r\nContent-Length: 5\r\n\r\nhello",
         true, "hello", "text/csv", "<none>"},
        {"control byte in a header value",
         "POST /up HTTP/1.1\r\nHost: h\r\nX-Note: a\x01z\r\nContent-Type: text/csv; x=\x02\r\nContent-Length: 5\r\n\r\nhello",
         true, "hello", "text/csv; x= ", "<none>"},
        {"header block above 80 KiB",
         "POST /up HTTP/1.1\r\nHost: h\r\nCookie: " + big + "\r\nContent-Length: 5\r\n\r\nhello", true, "hello",
         "<none>", "<none>"},
        {"chunked, gzip", "POST /up HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked, gzip\r\n\r\n" + kChunkedBody,
         true, "hello, world", "<none>", "gzip"},
        {"transfer and content codings in order",
         "POST /up HTTP/1.1\r\nContent-Encoding: deflate\r\nTransfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n"
         "\r\n" + kChunkedBody,
         false, "hello, world", "<none>", "deflate, gzip"},
        {"bare LF line ends", "POST /up HTTP/1.1\nHost: h\nContent-Type: text/csv\nContent-Length: 5\n\nhello", false,
         "hello", "text/csv", "<none>"},
        {"folded header line",
         "POST /up HTTP/1.1\r\nContent-Type: multipart/form-data;\r\n\tboundary=abc\r\nContent-Length: 5\r\n\r\nhello",
         false, "hello", "multipart/form-data; boundary=abc", "<none>"},
        {"blank before the colon", "PUT /f.pdf HTTP/1.1\r\nContent-Length : 5\r\n\r\nhello", false, "hello", "<none>",
         "<none>"},
        {"repeated equal lengths", "PUT /f HTTP/1.1\r\nContent-Length: 5, 5\r\nContent-Length: 005\r\n\r\nhello",
         true, "hello", "<none>", "<none>"},
        {"empty lines before, tabs and lower case in the request line",
         "\r\n\r\nPOST\t/up  http/1.0\r\nContent-Length: 5\r\n\r\nhello", true, "hello", "<none>", "<none>"},
        {"a line without a colon is skipped",
         "POST /up HTTP/1.1\r\nnot a header\r\nContent-Length: 5\r\n\r\nhello", true, "hello", "<none>", "<none>"},
        {"a method in lower case", "post /up HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", true, "hello", "<none>",
         "<none>"},
        {"a method the grammar does not name", "UPLOAD /up HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", true,
         "hello", "<none>", "<none>"},
        {"body bytes that look like a head",
         "POST /up HTTP/1.1\r\nContent-Length: 12\r\n\r\nX: y\r\n\r\nabcd", false, "X: y\r\n\r\nabcd", "<none>",
         "<none>"},
    };
}

TEST(LenientRequestHead, CanonicalHeadFramesTheBodyALenientServerTakes) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        const Framed asSent = Frame(row.request);
        EXPECT_EQ(!asSent.ok || asSent.body != row.body, row.parserDiffers) << asSent.error;
        CLenientRequestHead head;
        const Framed f = FrameCanonical(row.request, head);
        EXPECT_TRUE(f.ok) << f.error << "\n" << head.CanonicalHead().substr(0, 300);
        EXPECT_EQ(f.body, row.body);
        EXPECT_EQ(HeaderOf(f, "Content-Type"), row.contentType);
        EXPECT_EQ(HeaderOf(f, "Content-Encoding"), row.contentEncoding);
        EXPECT_LE(head.CanonicalHead().size(), size_t(HTTP_MAX_HEADER_SIZE));
    }
}

TEST(LenientRequestHead, CanonicalMethodIsOneHttpParserKnows) {
    const struct {
        const char* sent;
        const char* canonical;
    } rows[] = {{"post", "POST"}, {"Put", "PUT"}, {"propfind", "PROPFIND"}, {"UPLOAD", "POST"}, {"x-send", "POST"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sent);
        const std::string request = std::string(row.sent) + " /up HTTP/1.1\r\nContent-Length: 0\r\n\r\n";
        CLenientRequestHead head;
        ASSERT_TRUE(head.Parse(request.data(), request.size()));
        EXPECT_EQ(head.Method(), row.sent);
        EXPECT_EQ(head.CanonicalHead().substr(0, head.CanonicalHead().find(' ')), row.canonical);
    }
}

TEST(LenientRequestHead, ReadsNamesValuesAndTheTarget) {
    const std::string request =
        "POST /up\x01load?name=a%20b HTTP/1.1\r\n"
        "Host:  files.example.com \r\n"
        "X@Odd Name : v1\r\n"
        "Mail-Upload-name: first\r\n"
        "mail-upload-NAME:\r\n"
        "Content-Type: multipart/form-data;\r\n"
        " \r\n"
        "   boundary=xyz\r\n"
        "\r\n";
    CLenientRequestHead head;
    ASSERT_TRUE(head.Parse(request.data(), request.size()));
    EXPECT_TRUE(head.Complete());
    EXPECT_EQ(head.HeadLength(), request.size());
    EXPECT_EQ(head.Method(), "POST");
    EXPECT_EQ(head.Target(), "/up\x01load?name=a%20b");
    ASSERT_EQ(head.Headers().size(), 5u);
    EXPECT_EQ(head.Headers()[1].name, "X@Odd Name");
    EXPECT_EQ(head.Headers()[1].value, "v1");
    EXPECT_EQ(head.Value("HOST"), "files.example.com");
    EXPECT_EQ(head.Value("Mail-Upload-Name"), "first");  // the last non-empty value
    EXPECT_EQ(head.Value("content-type"), "multipart/form-data; boundary=xyz");
    EXPECT_EQ(head.Value("Content-Length"), "");

    const Framed f = Frame(head.CanonicalHead());
    EXPECT_TRUE(f.ok) << f.error;
    EXPECT_EQ(f.url, "/up%01load?name=a%20b");
    EXPECT_EQ(HeaderOf(f, "Host"), "files.example.com");
    EXPECT_EQ(HeaderOf(f, "Mail-Upload-name"), "first");
    EXPECT_EQ(HeaderOf(f, "X@Odd Name"), "<none>");  // only the headers that matter are kept
}

TEST(LenientRequestHead, FramingsThatReceiversReadDifferentlyAreRefused) {
    const std::string request = "POST /up HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!";
    CLenientRequestHead head;
    ASSERT_TRUE(head.Parse(request.data(), request.size()));
    EXPECT_FALSE(Frame(head.CanonicalHead() + request.substr(head.HeadLength())).ok);
    const std::string bad = "POST /up HTTP/1.1\r\nContent-Length: 5x\r\n\r\nhello";
    ASSERT_TRUE(head.Parse(bad.data(), bad.size()));
    EXPECT_FALSE(Frame(head.CanonicalHead() + bad.substr(head.HeadLength())).ok);
    // A length beside chunked: Go reads the length of an HTTP/1.0 request, others the chunks.
    for (const char* version : {"1.0", "1.1"}) {
        const std::string both = std::string("POST /up HTTP/") + version +
                                 "\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n" + kChunkedBody;
        ASSERT_TRUE(head.Parse(both.data(), both.size()));
        EXPECT_FALSE(Frame(head.CanonicalHead() + both.substr(head.HeadLength())).ok) << version;
    }
}

TEST(LenientRequestHead, NotARequestIncompleteAndBeyondTheBounds) {
    CLenientRequestHead head;
    for (const std::string& notRequest :
         {std::string(""), std::string("\r\n\r\n"), std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11),
          std::string("GET\r\n\r\n"), std::string("GET / HTTP/2.0\r\n\r\n"), std::string("GET /\r\n\r\n"),
          std::string("PO(ST / HTTP/1.1\r\n\r\n"), std::string("POST / HTTP/1.1")}) {
        EXPECT_FALSE(head.Parse(notRequest.data(), notRequest.size())) << notRequest;
    }
    EXPECT_FALSE(head.Parse(nullptr, 0));

    // Cut inside the headers: what was read, all of the data taken.
    const std::string cut = "POST /up HTTP/1.1\r\nHost: h\r\nContent-Ty";
    ASSERT_TRUE(head.Parse(cut.data(), cut.size()));
    EXPECT_FALSE(head.Complete());
    EXPECT_EQ(head.HeadLength(), cut.size());
    EXPECT_EQ(head.Value("Host"), "h");
    EXPECT_EQ(head.CanonicalHead(), "POST /up HTTP/1.1\r\nHost: h\r\n");

    std::string manyLines = "POST /up HTTP/1.1\r\n";
    for (size_t i = 0; i <= CLenientRequestHead::kMaxHeaderLines; ++i) manyLines += "A: b\r\n";
    manyLines += "\r\n";
    EXPECT_FALSE(head.Parse(manyLines.data(), manyLines.size()));
    std::string atTheBound = "POST /up HTTP/1.1\r\n";
    for (size_t i = 0; i < CLenientRequestHead::kMaxHeaderLines; ++i) atTheBound += "A: b\r\n";
    atTheBound += "\r\n";
    EXPECT_TRUE(head.Parse(atTheBound.data(), atTheBound.size()));

    const std::string longHead = "POST /up HTTP/1.1\r\nCookie: " + std::string(CLenientRequestHead::kMaxHeadLength, 'c') +
                                 "\r\n\r\n";
    EXPECT_FALSE(head.Parse(longHead.data(), longHead.size()));
}

}  // namespace
