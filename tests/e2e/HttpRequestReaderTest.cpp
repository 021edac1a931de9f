// Request framing of the serve endpoint: where a request ends, whatever way the bytes
// arrive, and what is refused.
#include <gtest/gtest.h>

#include "HttpRequestReader.h"

namespace {

using State = hixcli::HttpRequestReader::State;

struct FramingCase {
    const char* name;
    std::string bytes;
    std::size_t maxBytes;
    State expected;
    std::size_t requestLength;  // for kComplete: bytes of the request (the rest is left over)
};

std::vector<FramingCase> Cases() {
    const std::string head = "POST /up HTTP/1.1\r\nHost: a\r\n";
    const std::string chunked = head + "Transfer-Encoding: chunked\r\n\r\n3;ext=1\r\nabc\r\n10\r\n0123456789abcdef\r\n0\r\nX-Trailer: t\r\n\r\n";
    return {
        {"GET without body", "GET / HTTP/1.1\r\nHost: a\r\n\r\n", 1024, State::kComplete, 27},
        {"Content-Length body, next request left over", head + "Content-Length: 5\r\n\r\nhelloGET", 1024,
         State::kComplete, head.size() + 21 + 5},
        {"chunked body with extension and trailer", chunked + "NEXT", 1024, State::kComplete, chunked.size()},
        {"Content-Length beyond the bound", head + "Content-Length: 2000\r\n\r\n", 1024, State::kTooLarge, 0},
        {"chunk beyond the bound", head + "Transfer-Encoding: chunked\r\n\r\nfff\r\n", 256, State::kTooLarge, 0},
        {"headers beyond the bound", head + "X-Long: " + std::string(300, 'x'), 256, State::kTooLarge, 0},
        {"bad chunk size", head + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", 1024, State::kBad, 0},
        {"chunk data without its CRLF", head + "Transfer-Encoding: chunked\r\n\r\n3\r\nabcX\r\n", 1024, State::kBad, 0},
        {"conflicting lengths", head + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nab", 1024, State::kBad, 0},
        {"length and chunked together", head + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", 1024,
         State::kBad, 0},
        {"not a request line", "HELLO\r\n\r\n", 1024, State::kBad, 0},
        {"incomplete body", head + "Content-Length: 10\r\n\r\nabc", 1024, State::kNeedMore, 0},
    };
}

// Every case, fed whole and split at every offset into two runs and byte by byte, ends in
// the same state with the same request bytes.
TEST(RequestFraming, SameOutcomeAtEverySplit) {
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<std::size_t>> feeds;
        for (std::size_t split = 0; split <= c.bytes.size(); ++split) feeds.push_back({split, c.bytes.size() - split});
        feeds.push_back(std::vector<std::size_t>(c.bytes.size(), 1));
        for (const auto& feed : feeds) {
            hixcli::HttpRequestReader reader(c.maxBytes);
            std::size_t at = 0;
            State state = State::kNeedMore;
            for (std::size_t n : feed) {
                state = reader.Feed(c.bytes.data() + at, n);
                at += n;
            }
            ASSERT_EQ(state, c.expected) << "first run " << feed[0];
            if (c.expected == State::kComplete) {
                ASSERT_EQ(reader.Request(), c.bytes.substr(0, c.requestLength));
                ASSERT_EQ(reader.Leftover(), c.bytes.substr(c.requestLength));
            }
        }
    }
}

TEST(RequestFraming, ExpectContinueIsSeenOnceTheHeadersAreIn) {
    hixcli::HttpRequestReader reader(1 << 20);
    std::string head = "PUT /f HTTP/1.1\r\nHost: a\r\nContent-Length: 4\r\nexpect: 100-Continue\r\n\r\n";
    EXPECT_EQ(reader.Feed(head.data(), head.size() - 2), State::kNeedMore);
    EXPECT_FALSE(reader.HeadersComplete());
    EXPECT_EQ(reader.Feed(head.data() + head.size() - 2, 2), State::kNeedMore);
    EXPECT_TRUE(reader.HeadersComplete());
    EXPECT_TRUE(reader.ExpectsContinue());
    EXPECT_EQ(reader.Feed("data", 4), State::kComplete);
    EXPECT_EQ(reader.Method(), "PUT");
    EXPECT_EQ(reader.Target(), "/f");
    EXPECT_EQ(reader.Header("content-length"), "4");
}

}  // namespace

// A header block that never ends is cut at the header bound, however it arrives (a flood
// of CR bytes once made every read search the whole buffer again).
TEST(RequestFraming, EndlessHeaderBlockStopsAtTheHeaderBound) {
    hixcli::HttpRequestReader reader(64u << 20, 4096);
    const std::string cr(1024, '\r');
    State state = State::kNeedMore;
    int feeds = 0;
    while (state == State::kNeedMore && feeds < 100) {
        state = reader.Feed(cr.data(), cr.size());
        ++feeds;
    }
    EXPECT_EQ(state, State::kHeadersTooLarge);
    EXPECT_LE(feeds, 5);
}

// Requests one after another on a kept-alive connection, HTTP/1.0 closing unless asked.
TEST(RequestFraming, KeptAliveConnectionCarriesTheNextRequest) {
    struct Row {
        const char* head;
        bool keepAlive;
    };
    const Row rows[] = {
        {"GET / HTTP/1.1\r\nHost: a\r\n\r\n", true},
        {"GET / HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", false},
        {"GET / HTTP/1.0\r\n\r\n", false},
        {"GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.head);
        hixcli::HttpRequestReader reader(1024);
        const std::string second = "POST /b HTTP/1.1\r\nContent-Length: 2\r\n\r\nhi";
        const std::string bytes = std::string(row.head) + second;
        ASSERT_EQ(reader.Feed(bytes.data(), bytes.size()), State::kComplete);
        EXPECT_EQ(reader.KeepAlive(), row.keepAlive);
        ASSERT_EQ(reader.Next(), State::kComplete);
        EXPECT_EQ(reader.Request(), second);
        EXPECT_EQ(reader.Target(), "/b");
        EXPECT_EQ(reader.DeclaredLength(), second.size());
    }
}
