#include "RequestFramer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using hixgate::FramedHead;
using hixgate::RequestFramer;

namespace {

struct FrameCase {
    const char* name;
    std::vector<std::string> lines;
    uint64_t body;
    bool ok;
    const char* head;  // expected head, or the expected error
    const char* host;
    uint32_t port;
};

}  // namespace

TEST(RequestFramer, HeadsAsTheModuleSeesThem) {
    const FrameCase cases[] = {
        {"absolute form to origin form, the body's length stated (a chunked upload without framing headers)",
         {"POST http://files.example.com/upload?x=1 HTTP/1.1", "Host: files.example.com", "Content-Type: a/b"},
         4096, true,
         "POST /upload?x=1 HTTP/1.1\r\nHost: files.example.com\r\nContent-Type: a/b\r\nContent-Length: 4096\r\n\r\n",
         "files.example.com", 80},
        {"a stale Content-Length and Transfer-Encoding are replaced",
         {"PUT http://dav.example.com:8080/a HTTP/1.1", "Host: dav.example.com:8080", "Content-Length: 5",
          "transfer-encoding: chunked"},
         12, true, "PUT /a HTTP/1.1\r\nHost: dav.example.com:8080\r\nContent-Length: 12\r\n\r\n", "dav.example.com",
         8080},
        {"no Host header: the target's authority, without user information",
         {"POST https://u@Files.Example.com HTTP/1.1"}, 0, true,
         "POST / HTTP/1.1\r\nHost: Files.Example.com\r\nContent-Length: 0\r\n\r\n", "Files.Example.com", 443},
        {"query without path", {"POST http://a.example?q HTTP/1.1", "Host: a.example"}, 1, true,
         "POST /?q HTTP/1.1\r\nHost: a.example\r\nContent-Length: 1\r\n\r\n", "a.example", 80},
        {"origin form with Host; a GET without body gets no length",
         {"GET /x HTTP/1.1", "Host: 192.0.2.7:81"}, 0, true, "GET /x HTTP/1.1\r\nHost: 192.0.2.7:81\r\n\r\n",
         "192.0.2.7", 81},
        {"CONNECT", {"CONNECT files.example.com:443 HTTP/1.1", "Host: files.example.com:443"}, 0, true,
         "CONNECT files.example.com:443 HTTP/1.1\r\nHost: files.example.com:443\r\n\r\n", "files.example.com", 443},
        {"IPv6 authority", {"POST http://[2001:db8::1]:8443/u HTTP/1.1"}, 2, true,
         "POST /u HTTP/1.1\r\nHost: [2001:db8::1]:8443\r\nContent-Length: 2\r\n\r\n", "2001:db8::1", 8443},
        {"no lines", {}, 0, false, "no request line", "", 0},
        {"request line without version", {"POST /upload"}, 0, false, "malformed request line", "", 0},
        {"not HTTP", {"POST /upload FTP/1.0", "Host: a"}, 0, false, "malformed request line", "", 0},
        {"origin form without Host", {"POST /upload HTTP/1.1"}, 0, false, "no host named by the request", "", 0},
        {"bad port", {"POST http://a.example:99999/ HTTP/1.1"}, 0, false, "no host named by the request", "", 0},
        {"port not a number", {"POST http://a.example:8x/ HTTP/1.1"}, 0, false, "no host named by the request", "", 0},
        {"unclosed bracket", {"POST http://[::1/ HTTP/1.1"}, 0, false, "no host named by the request", "", 0},
        {"line end inside a header", {"POST /u HTTP/1.1", "Host: a\r\nX-Evil: 1"}, 0, false,
         "a line end or NUL inside a header line", "", 0},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        FramedHead out;
        std::string error;
        ASSERT_EQ(RequestFramer::Frame(c.lines, c.body, out, error), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(out.head, c.head);
            EXPECT_EQ(out.host, c.host);
            EXPECT_EQ(out.port, c.port);
        } else {
            EXPECT_EQ(error, c.head);
        }
    }
}

TEST(RequestFramer, BoundsTheHead) {
    std::vector<std::string> lines = {"POST /u HTTP/1.1", "Host: a"};
    lines.resize(RequestFramer::kMaxLines + 1, "X-Pad: 1");
    FramedHead out;
    std::string error;
    EXPECT_FALSE(RequestFramer::Frame(lines, 0, out, error));
    EXPECT_EQ(error, "too many header lines");
    lines = {"POST /u HTTP/1.1", "Host: a", "X-Big: " + std::string(RequestFramer::kMaxHeadBytes, 'x')};
    EXPECT_FALSE(RequestFramer::Frame(lines, 0, out, error));
    EXPECT_EQ(error, "request head too large");
}
