#include "GatewaySession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RequestFramer.h"

using hixgate::FramedHead;
using hixgate::GatewaySession;
using hixgate::RequestFramer;

// The service keeps GatewaySession::HeadRoom(lines, bound) bytes free before a body it
// stores in memory and writes the framed head there: for every body length up to the bound
// the head must fit, else the decision falls back to copying the whole request.
TEST(GatewaySession, HeadRoomHoldsTheFramedHeadForEveryLengthUpToTheBound) {
    const uint64_t bound = 64ull * 1024 * 1024;
    const std::vector<std::vector<std::string>> heads = {
        {"POST http://files.example.com/upload HTTP/1.1", "Host: files.example.com", "Content-Length: 5"},
        {"POST http://files.example.com:8080/u?x=1 HTTP/1.1", "Content-Type: a/b", "Transfer-Encoding: chunked"},
        {"PUT https://u@dav.example.com/a HTTP/1.1"},
    };
    for (const auto& lines : heads) {
        const std::size_t room = GatewaySession::HeadRoom(lines, bound);
        ASSERT_GT(room, 0u) << lines[0];
        for (uint64_t length : {uint64_t{0}, uint64_t{9}, uint64_t{10}, uint64_t{1} << 20, bound}) {
            FramedHead framed;
            std::string why;
            ASSERT_TRUE(RequestFramer::Frame(lines, length, framed, why)) << why;
            EXPECT_LE(framed.head.size(), room) << lines[0] << " with a body of " << length;
        }
    }
    EXPECT_EQ(GatewaySession::HeadRoom({"no request line"}, bound), 0u);
}
