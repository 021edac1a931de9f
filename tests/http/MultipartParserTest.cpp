// The multipart state machine on its own: grammar, held-back bytes, and the same events
// whatever the runs the body is fed in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/MultipartParser.h"

namespace {

// Event log with pieces joined: consecutive data pieces merge, a name or value piece that
// was marked as continuing merges with the next.
struct Log {
    std::vector<std::string> events;
    bool continuing = false;

    void Piece(char kind, const char* at, size_t n, bool continues) {
        if (!events.empty() && events.back()[0] == kind && (kind == 'D' || continuing)) {
            events.back().append(at, n);
        } else {
            events.push_back(std::string(1, kind) + std::string(at, n));
        }
        continuing = continues;
    }
    void Mark(char kind) {
        events.push_back(std::string(1, kind));
        continuing = false;
    }
};

Log* LogOf(MultipartParserState* p) { return static_cast<Log*>(p->userData); }
bool Continues(MultipartParserState* p) { return (p->flags & kMultipartPieceContinues) != 0; }

const MultipartParserSettings kLogSettings = {
    [](MultipartParserState* p, const char* at, size_t n) { LogOf(p)->Piece('F', at, n, Continues(p)); return 0; },
    [](MultipartParserState* p, const char* at, size_t n) { LogOf(p)->Piece('V', at, n, Continues(p)); return 0; },
    [](MultipartParserState* p, const char* at, size_t n) { LogOf(p)->Piece('D', at, n, Continues(p)); return 0; },
    [](MultipartParserState* p) { LogOf(p)->Mark('B'); return 0; },
    [](MultipartParserState* p) { LogOf(p)->Mark('H'); return 0; },
    [](MultipartParserState* p) { LogOf(p)->Mark('E'); return 0; },
    [](MultipartParserState* p) { LogOf(p)->Mark('Z'); return 0; },
};

struct Outcome {
    std::vector<std::string> events;
    size_t stoppedAt;  // offset in the whole body of the refused byte; body size when none
};

// Feeds `body` in runs ending at `cuts`; stops feeding at the first refused byte.
Outcome Feed(const std::string& delimiter, const std::string& body, const std::vector<size_t>& cuts) {
    Log log;
    MultipartParserState* parser = MultipartParserInit(delimiter.c_str(), &kLogSettings, &log);
    size_t start = 0;
    Outcome outcome{{}, body.size()};
    std::vector<size_t> ends = cuts;
    ends.push_back(body.size());
    for (size_t end : ends) {
        if (end <= start) continue;
        const size_t used = MultipartParserExecute(parser, body.data() + start, end - start);
        if (used != end - start) {
            outcome.stoppedAt = start + used;
            break;
        }
        start = end;
    }
    MultipartParserFree(parser);
    // A name or value piece cut off by a run's end and never completed is not a header.
    if (outcome.stoppedAt != body.size() && log.continuing && !log.events.empty() && log.events.back()[0] != 'D') {
        log.events.pop_back();
    }
    outcome.events = log.events;
    return outcome;
}

struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> events;
    size_t stoppedAt;  // npos: accepted whole
};

const std::string kDelim = "--AaB03x";

std::vector<Case> Cases() {
    const std::string tricky = std::string("x\r\n--AaB03") + "y\r\n-\r\r\n--AaB\r\n";
    return {
        {"two parts",
         kDelim + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nhello\r\n" + kDelim +
             "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"x.bin\"\r\nContent-Type: text/plain\r\n\r\n" +
             "line1\r\nline2\r\n" + kDelim + "--\r\nepilogue",
         {"B", "FContent-Disposition", "Vform-data; name=\"a\"", "H", "Dhello", "E", "B", "FContent-Disposition",
          "Vform-data; name=\"f\"; filename=\"x.bin\"", "FContent-Type", "Vtext/plain", "H", "Dline1\r\nline2", "E",
          "Z"},
         std::string::npos},
        {"delimiter look-alikes are data, in order",
         kDelim + "\r\nX: 1\r\n\r\n" + tricky + "\r\n" + kDelim + "--",
         {"B", "FX", "V1", "H", "D" + tricky, "E", "Z"},
         std::string::npos},
        {"empty part", kDelim + "\r\nX: y\r\n\r\n\r\n" + kDelim + "--", {"B", "FX", "Vy", "H", "E", "Z"}, std::string::npos},
        {"preamble before the first delimiter", "preamble\r\n" + kDelim + "\r\n", {}, 0},
        {"digit in a header name", kDelim + "\r\nX1: y\r\n", {"B"}, kDelim.size() + 3},
        {"delimiter followed by junk", kDelim + "\r\nX: y\r\n\r\nabc\r\n" + kDelim + "Q",
         {"B", "FX", "Vy", "H", "Dabc", "E"}, kDelim.size() + 2 + 6 + 2 + 3 + 2 + kDelim.size()},
        {"missing LF after a header value", kDelim + "\r\nX: y\rZ", {"B", "FX", "Vy"}, kDelim.size() + 2 + 5},
    };
}

TEST(MultipartParser, EventsAndErrors) {
    for (const Case& c : Cases()) {
        const Outcome whole = Feed(kDelim, c.body, {});
        EXPECT_EQ(whole.events, c.events) << c.name;
        EXPECT_EQ(whole.stoppedAt, c.stoppedAt == std::string::npos ? c.body.size() : c.stoppedAt) << c.name;
    }
}

TEST(MultipartParser, SameEventsAtEverySplitAndByteByByte) {
    std::vector<Case> cases = Cases();
    cases.push_back({"random data", kDelim + "\r\nContent-Disposition: form-data; filename=\"r\"\r\n\r\n" +
                                        std::string("\r\n--AaB03\r\n--AaB0\r\r\n\r") + "\r\n" + kDelim + "--",
                     {}, std::string::npos});
    for (const Case& c : cases) {
        const Outcome whole = Feed(kDelim, c.body, {});
        for (size_t cut = 1; cut < c.body.size(); ++cut) {
            const Outcome split = Feed(kDelim, c.body, {cut});
            ASSERT_EQ(split.events, whole.events) << c.name << " cut at " << cut;
            ASSERT_EQ(split.stoppedAt, whole.stoppedAt) << c.name << " cut at " << cut;
        }
        std::vector<size_t> everyByte;
        for (size_t i = 1; i < c.body.size(); ++i) everyByte.push_back(i);
        const Outcome bytes = Feed(kDelim, c.body, everyByte);
        EXPECT_EQ(bytes.events, whole.events) << c.name;
        EXPECT_EQ(bytes.stoppedAt, whole.stoppedAt) << c.name;
    }
}

// Long part data: one data event however long the stretch, with look-alikes and the
// closing delimiter at and around every 64 KiB of data, fed whole and in odd runs.
TEST(MultipartParser, LongDataWithDelimitersNearEveryStretchEdge) {
    const std::string lookAlike = "\r\n--AaB03";
    for (size_t length : {65535u, 65536u, 65537u, 65546u, 131072u, 200000u}) {
        std::string data(length, 'q');
        for (size_t at = 65536 - 12; at + lookAlike.size() <= length; at += 65536 - 5)
            data.replace(at, lookAlike.size(), lookAlike);
        data[length / 3] = '\r';
        const std::string body = kDelim + "\r\nX: y\r\n\r\n" + data + "\r\n" + kDelim + "--";
        const std::vector<std::string> expected = {"B", "FX", "Vy", "H", "D" + data, "E", "Z"};
        EXPECT_EQ(Feed(kDelim, body, {}).events, expected) << length;
        EXPECT_EQ(Feed(kDelim, body, {1000, 65537, 65550, 131100, body.size() - 5}).events, expected) << length;
    }
}

TEST(MultipartParser, RefusesUnknownStateAndEndIgnoresTheRest) {
    Log log;
    MultipartParserState* parser = MultipartParserInit("--b", &kLogSettings, &log);
    const std::string body = "--b\r\nX: y\r\n\r\nd\r\n--b--anything\r\n--b\r\n";
    EXPECT_EQ(MultipartParserExecute(parser, body.data(), body.size()), body.size());
    EXPECT_EQ(parser->state, kMultipartEnd);
    parser->state = 99;
    EXPECT_EQ(MultipartParserExecute(parser, "x", 1), 0u);
    MultipartParserFree(parser);
    EXPECT_EQ(MultipartParserInit("", &kLogSettings, &log), nullptr);
}

}  // namespace
