// The multipart state machine on its own: grammar, held-back bytes, and the same events
// whatever the runs the body is fed in.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "http/MultipartParser.h"

using hix::MultipartParserExecute;
using hix::MultipartParserFree;
using hix::MultipartParserInit;
using hix::MultipartParserSettings;
using hix::MultipartParserState;
using hix::kMultipartAnomalyAmbiguous;
using hix::kMultipartAnomalyBadHeader;
using hix::kMultipartEnd;
using hix::kMultipartMaxHeaderBlock;
using hix::kMultipartMaxPadding;
using hix::kMultipartPieceContinues;

namespace {

// Event log with pieces joined: consecutive data pieces merge, a name or value piece that
// was marked as continuing merges with the next.
struct Log {
    std::vector<std::string> events;
    bool continuing = false;
    // Where data pieces lie: the run being fed, or elsewhere (the parser's own buffer).
    const char* runBegin = nullptr;
    const char* runEnd = nullptr;
    size_t callbacksInRun = 0;
    size_t outsideBytes = 0;       // data bytes of this run that came from elsewhere
    bool outsideNotFirst = false;  // a piece from elsewhere came after other callbacks of its run
    std::vector<std::pair<const char*, size_t>> pieces;  // data pieces of the current part

    void Piece(char kind, const char* at, size_t n, bool continues) {
        if (kind == 'D') {
            const bool inRun = at >= runBegin && at + n <= runEnd;
            if (!inRun) {
                outsideBytes += n;
                if (callbacksInRun > 0) outsideNotFirst = true;
            }
            pieces.emplace_back(at, n);
        }
        ++callbacksInRun;
        if (!events.empty() && events.back()[0] == kind && (kind == 'D' || continuing)) {
            events.back().append(at, n);
        } else {
            events.push_back(std::string(1, kind) + std::string(at, n));
        }
        continuing = continues;
    }
    void Mark(char kind) {
        ++callbacksInRun;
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
    [](MultipartParserState* p) { LogOf(p)->Mark('B'); LogOf(p)->pieces.clear(); return 0; },
    [](MultipartParserState* p) { LogOf(p)->Mark('H'); return 0; },
    [](MultipartParserState* p) { LogOf(p)->Mark('E'); return 0; },
    [](MultipartParserState* p) { LogOf(p)->Mark('Z'); return 0; },
};

struct Outcome {
    std::vector<std::string> events;
    size_t consumed;  // bytes accepted in all
    uint32_t anomalies;
    uint32_t delimiters;
    size_t maxOutside;  // most data bytes of one run delivered from outside that run
    bool outsideNotFirst;
};

// Feeds `body` in runs ending at `cuts`, each run a copy of its own so that the pieces'
// addresses tell the run from the parser's buffer.
Outcome Feed(const std::string& delimiter, const std::string& body, const std::vector<size_t>& cuts) {
    Log log;
    MultipartParserState* parser = MultipartParserInit(delimiter.c_str(), &kLogSettings, &log);
    Outcome outcome{{}, 0, 0, 0, 0, false};
    std::vector<size_t> ends = cuts;
    ends.push_back(body.size());
    size_t start = 0;
    for (size_t end : ends) {
        if (end <= start) continue;
        const std::string run = body.substr(start, end - start);
        log.runBegin = run.data();
        log.runEnd = run.data() + run.size();
        log.callbacksInRun = 0;
        log.outsideBytes = 0;
        const size_t used = MultipartParserExecute(parser, run.data(), run.size());
        outcome.consumed += used;
        if (log.outsideBytes > outcome.maxOutside) outcome.maxOutside = log.outsideBytes;
        if (used != run.size()) break;
        start = end;
    }
    outcome.events = log.events;
    outcome.anomalies = parser->anomalies;
    outcome.delimiters = parser->delimitersSeen;
    outcome.outsideNotFirst = log.outsideNotFirst;
    MultipartParserFree(parser);
    return outcome;
}

struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> events;
    uint32_t delimiters;
    uint32_t anomalies;
};

const std::string kDelim = "--AaB03x";
const std::string kCd = "Content-Disposition: form-data; name=\"f\"; filename=\"a.txt\"";
const std::string kCdValue = "form-data; name=\"f\"; filename=\"a.txt\"";

std::vector<Case> Cases() {
    const std::string tricky = std::string("x\r\n--AaB03") + "y\r\n-\r\r\n--AaB\r\n";
    const std::string lookAlikes = "a\r\n" + kDelim + "X\r\nb\n" + kDelim + "-x\r\n" + kDelim + " \tz\r\n" +
                                   kDelim + "\x01\r\n-" + kDelim + "\r\nend";
    const std::vector<std::string> onePart = {"B", "FX", "Vy", "H", "Dd", "E", "Z"};
    return {
        {"two parts",
         kDelim + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nhello\r\n" + kDelim + "\r\n" + kCd +
             "\r\nContent-Type: text/plain\r\n\r\nline1\r\nline2\r\n" + kDelim + "--\r\nepilogue",
         {"B", "FContent-Disposition", "Vform-data; name=\"a\"", "H", "Dhello", "E", "B", "FContent-Disposition",
          "V" + kCdValue, "FContent-Type", "Vtext/plain", "H", "Dline1\r\nline2", "E", "Z"},
         3, 0},
        {"delimiter look-alikes are data, in order", kDelim + "\r\nX: y\r\n\r\n" + tricky + "\r\n" + kDelim + "--",
         {"B", "FX", "Vy", "H", "D" + tricky, "E", "Z"}, 2, 0},
        {"lines beginning with the delimiter text are data", kDelim + "\r\nX: y\r\n\r\n" + lookAlikes + "\r\n" + kDelim + "--",
         {"B", "FX", "Vy", "H", "D" + lookAlikes, "E", "Z"}, 2, kMultipartAnomalyAmbiguous},
        {"empty part", kDelim + "\r\nX: y\r\n\r\n\r\n" + kDelim + "--", {"B", "FX", "Vy", "H", "E", "Z"}, 2, 0},
        // Go ends an empty part there; PHP keeps the line as the part's data.
        {"delimiter at the start of part data ends an empty part, named",
         kDelim + "\r\nX: y\r\n\r\n" + kDelim + "\r\nX: z\r\n\r\nd\r\n" + kDelim + "--",
         {"B", "FX", "Vy", "H", "E", "B", "FX", "Vz", "H", "Dd", "E", "Z"}, 3, kMultipartAnomalyAmbiguous},
        {"closing delimiter at the start of part data, named", kDelim + "\r\nX: y\r\n\r\n" + kDelim + "--",
         {"B", "FX", "Vy", "H", "E", "Z"}, 2, kMultipartAnomalyAmbiguous},
        {"preamble line", "preamble text\r\n" + kDelim + "\r\nX: y\r\n\r\nd\r\n" + kDelim + "--", onePart, 2, 0},
        {"preamble of one CR LF", "\r\n" + kDelim + "\r\nX: y\r\n\r\nd\r\n" + kDelim + "--", onePart, 2, 0},
        {"preamble: delimiter after text on its line, after a dash, after a look-alike",
         kDelim + "Q\r\nab-" + kDelim + "\r\nX: y\r\n\r\nd\r\n" + kDelim + "--", onePart, 2, 0},
        {"preamble only, closed", "x\r\n" + kDelim + "--\r\n", {"Z"}, 1, 0},
        {"no delimiter at all", "just text\r\n--AaB03\r\n", {}, 0, 0},
        {"padding after delimiters",
         kDelim + " \t\r\nX: y\r\n\r\nd\r\n" + kDelim + "\t\v\f \r\nX: z\r\n\r\ne\r\n" + kDelim + "--  \r\n",
         {"B", "FX", "Vy", "H", "Dd", "E", "B", "FX", "Vz", "H", "De", "E", "Z"}, 3, 0},
        {"bare LF line ends", kDelim + "\nX: y\n\nd\n" + kDelim + " \nX: z\n\ne\n" + kDelim + "--\n",
         {"B", "FX", "Vy", "H", "Dd", "E", "B", "FX", "Vz", "H", "De", "E", "Z"}, 3, 0},
        // Receivers that keep to the first delimiter line's kind of line break read these
        // delimiter lines as data (or keep the CR before them); the shape is named.
        {"line breaks of another kind than the first delimiter line's",
         kDelim + "\r\nX: y\r\n\r\nd\n" + kDelim + "\r\nX: z\r\n\r\ne\r\n" + kDelim + "\nX: w\n\nf\r" + kDelim + "--",
         {"B", "FX", "Vy", "H", "Dd", "E", "B", "FX", "Vz", "H", "De", "E", "B", "FX", "Vw", "H", "Df", "E", "Z"}, 4,
         kMultipartAnomalyAmbiguous},
        {"a CR LF delimiter line in an LF body", kDelim + "\nX: y\n\nd\r\n" + kDelim + "--",
         {"B", "FX", "Vy", "H", "Dd", "E", "Z"}, 2, kMultipartAnomalyAmbiguous},
        {"bare CR line ends", kDelim + "\rX: y\rZ: w\r\rd\r" + kDelim + "--",
         {"B", "FX", "Vy", "FZ", "Vw", "H", "Dd", "E", "Z"}, 2, 0},
        {"CR before a CR LF delimiter stays data", kDelim + "\r\nX: y\r\n\r\nd\r\r\n" + kDelim + "--\n\r\n",
         {"B", "FX", "Vy", "H", "Dd\r", "E", "Z"}, 2, 0},
        {"header names of token characters, blanks before the colon",
         kDelim + "\r\nContent-MD5: abc\r\nX_Trace:1\r\nContent-Type \t: text/plain\r\nA!#$%&'*+.^`|~9: q\r\n\r\nd\r\n" +
             kDelim + "--",
         {"B", "FContent-MD5", "Vabc", "FX_Trace", "V1", "FContent-Type", "Vtext/plain", "FA!#$%&'*+.^`|~9", "Vq", "H",
          "Dd", "E", "Z"},
         2, 0},
        {"folded header lines",
         kDelim + "\r\nContent-Disposition: form-data;\r\n name=\"f\";\r\n\t  filename=\"a.txt\"\r\nX: y\r\n \r\n\r\nd\r\n" +
             kDelim + "--",
         {"B", "FContent-Disposition", "Vform-data; name=\"f\"; filename=\"a.txt\"", "FX", "Vy ", "H", "Dd", "E", "Z"},
         2, 0},
        {"lines that are not headers are skipped, with their continuations",
         kDelim + "\r\nno colon here\r\n continued: x\r\n@bad: z\r\n: empty name\r\nX Y: w\r\nX: y\r\nA:\r\n\r\nd\r\n" +
             kDelim + "--",
         {"B", "FX", "Vy", "FA", "V", "H", "Dd", "E", "Z"}, 2, 0},
        {"first header line led by blanks", kDelim + "\r\n  X: y\r\n\r\nd\r\n" + kDelim + "--", onePart, 2, 0},
        {"a delimiter line inside a header block is a header line",
         kDelim + "\r\nX: y\r\n" + kDelim + "\r\nZ: w\r\n\r\nd\r\n" + kDelim + "--",
         {"B", "FX", "Vy", "FZ", "Vw", "H", "Dd", "E", "Z"}, 2, 0},
        {"closing delimiter needs its hyphens at once", kDelim + "\r\nX: y\r\n\r\nd\r\n" + kDelim + " --\r\n" + kDelim + "--",
         {"B", "FX", "Vy", "H", "Dd\r\n" + kDelim + " --", "E", "Z"}, 2, kMultipartAnomalyAmbiguous},
        // PHP looks for delimiter lines to the end of the body: a line after the closing
        // delimiter that is exactly the delimiter text begins a part there; the shape is named.
        {"a delimiter line after the closing delimiter",
         kDelim + "\r\nX: y\r\n\r\nd\r\n" + kDelim + "--\r\n" + kDelim + "\r\nX: z\r\n\r\ne\r\n", onePart, 2,
         kMultipartAnomalyAmbiguous},
        {"an LF delimiter line after the closing delimiter",
         kDelim + "\r\nX: y\r\n\r\nd\r\n" + kDelim + "--\nepilogue\n" + kDelim + "\n", onePart, 2, kMultipartAnomalyAmbiguous},
        {"epilogue lines that are not the delimiter line",
         kDelim + "\r\nX: y\r\n\r\nd\r\n" + kDelim + "--" + kDelim + "\r\n" + kDelim + "--\r\n" + kDelim + " \r\n" +
             kDelim + "x\r\n-" + kDelim + "\r\nx" + kDelim + "\r\n" + kDelim + "\r" + kDelim,
         onePart, 2, 0},
        {"data cut off by the end of the body", kDelim + "\r\nX: y\r\n\r\nabc\r\n--AaB", {"B", "FX", "Vy", "H", "Dabc"}, 1, 0},
        {"value cut off by the end of the body", kDelim + "\r\nX: y", {"B", "FX", "Vy"}, 1, 0},
    };
}

// The events in short, for messages.
std::string Brief(const std::vector<std::string>& events) {
    std::string text;
    for (const std::string& e : events) {
        std::string shown = e.size() > 24 ? e.substr(0, 16) + "..(" + std::to_string(e.size()) + ")" : e;
        for (char& ch : shown)
            if (static_cast<unsigned char>(ch) < 32) ch = '~';
        text += " [" + shown + "]";
    }
    return text;
}

void ExpectSame(const Outcome& a, const Outcome& b, const std::string& what) {
    const std::string shortWhat = what.size() > 80 ? what.substr(0, 80) + "..." : what;
    ASSERT_TRUE(a.events == b.events) << shortWhat << "\n got" << Brief(a.events) << "\nwant" << Brief(b.events);
    ASSERT_EQ(a.consumed, b.consumed) << shortWhat;
    ASSERT_EQ(a.anomalies, b.anomalies) << shortWhat;
    ASSERT_EQ(a.delimiters, b.delimiters) << shortWhat;
}

TEST(MultipartParser, Grammar) {
    for (const Case& c : Cases()) {
        const Outcome whole = Feed(kDelim, c.body, {});
        EXPECT_TRUE(whole.events == c.events) << c.name << "\n got" << Brief(whole.events) << "\nwant" << Brief(c.events);
        EXPECT_EQ(whole.consumed, c.body.size()) << c.name;
        EXPECT_EQ(whole.delimiters, c.delimiters) << c.name;
        EXPECT_EQ(whole.anomalies, c.anomalies) << c.name;
        EXPECT_EQ(whole.maxOutside, 0u) << c.name << ": data of one run comes from that run";
    }
}

// Held-back bytes come from the parser's buffer only when they crossed the end of a run,
// before anything else of the next run, and never more than a delimiter line's worth.
void CheckSplits(const std::string& name, const std::string& body) {
    const Outcome whole = Feed(kDelim, body, {});
    const size_t heldMost = 2 + kDelim.size() + kMultipartMaxPadding;
    for (size_t cut = 1; cut < body.size(); ++cut) {
        const Outcome split = Feed(kDelim, body, {cut});
        ExpectSame(split, whole, name + " cut at " + std::to_string(cut));
        ASSERT_LE(split.maxOutside, heldMost) << name;
        ASSERT_FALSE(split.outsideNotFirst) << name;
    }
    std::vector<size_t> everyByte;
    for (size_t i = 1; i < body.size(); ++i) everyByte.push_back(i);
    const Outcome bytes = Feed(kDelim, body, everyByte);
    ExpectSame(bytes, whole, name + " byte by byte");
    ASSERT_FALSE(bytes.outsideNotFirst) << name;
}

TEST(MultipartParser, SameEventsAtEverySplitAndByteByByte) {
    for (const Case& c : Cases()) CheckSplits(c.name, c.body);
}

// Bodies made of the pieces the grammar turns on, in random order: whatever they mean, the
// events are the same fed whole, in random runs and byte by byte.
TEST(MultipartParser, RandomBodiesSplitInvariant) {
    const std::vector<std::string> pieces = {"\r", "\n", "\r\n", kDelim, "--AaB0", "-", "--", " ", "\t", ":", "X",
                                             "X: y", "a", "\r\n" + kDelim + "\r\n", "\r\n\r\n", std::string(70, ' ')};
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        std::string body;
        const int count = 1 + static_cast<int>(random() % 40);
        for (int k = 0; k < count; ++k) body += pieces[random() % pieces.size()];
        const Outcome whole = Feed(kDelim, body, {});
        std::vector<size_t> cuts;
        for (size_t at = 1 + random() % 5; at < body.size(); at += 1 + random() % 9) cuts.push_back(at);
        ExpectSame(Feed(kDelim, body, cuts), whole, "random runs of " + body);
        std::vector<size_t> everyByte;
        for (size_t i = 1; i < body.size(); ++i) everyByte.push_back(i);
        ExpectSame(Feed(kDelim, body, everyByte), whole, "bytes of " + body);
    }
}

// Data dense with the delimiter's own bytes (no line break, so no candidate but the real
// delimiter lines), for delimiters down to one byte: the search finds each delimiter line
// at every offset, whole and byte by byte.
TEST(MultipartParser, ShortAndLongDelimitersInDenseData) {
    std::mt19937 random(11);
    for (const std::string& delimiter : {std::string("-"), std::string("--"), std::string("--ab"), kDelim}) {
        const std::string alphabet = delimiter + "q";
        for (size_t offset = 0; offset < 3 * delimiter.size() + 8; ++offset) {
            std::string data1 = "q", data2 = "q";
            for (size_t k = 0; k < offset + 100; ++k) data1 += alphabet[random() % alphabet.size()];
            for (size_t k = 0; k < offset + 7; ++k) data2 += alphabet[random() % alphabet.size()];
            const std::string body = delimiter + "\r\nX: y\r\n\r\n" + data1 + "\r\n" + delimiter + "\r\nX: z\r\n\r\n" +
                                     data2 + "\r\n" + delimiter + "--";
            const std::vector<std::string> want = {"B", "FX", "Vy", "H", "D" + data1, "E",
                                                   "B", "FX", "Vz", "H", "D" + data2, "E", "Z"};
            const Outcome whole = Feed(delimiter, body, {});
            ASSERT_TRUE(whole.events == want) << delimiter << " at " << offset << "\n got" << Brief(whole.events);
            ASSERT_EQ(whole.anomalies, 0u) << delimiter << " at " << offset;
            std::vector<size_t> everyByte;
            for (size_t i = 1; i < body.size(); ++i) everyByte.push_back(i);
            ExpectSame(Feed(delimiter, body, everyByte), whole, delimiter + " byte by byte");
        }
    }
}

// A part whose bytes lie in one run comes as contiguous pieces of that run, look-alike lines
// and all, so a consumer can record views of the captured buffer.
TEST(MultipartParser, DataPiecesOfOneRunAreContiguous) {
    const std::string file = "a\r\n" + kDelim + "X\r\n\r\n--\r\nb\n" + kDelim + " z\r";
    const std::string body = kDelim + "\r\nX: y\r\n\r\n" + file + "\r\n" + kDelim + "--";
    Log log;
    MultipartParserState* parser = MultipartParserInit(kDelim.c_str(), &kLogSettings, &log);
    log.runBegin = body.data();
    log.runEnd = body.data() + body.size();
    ASSERT_EQ(MultipartParserExecute(parser, body.data(), body.size()), body.size());
    MultipartParserFree(parser);
    ASSERT_FALSE(log.pieces.empty());
    const char* at = body.data() + body.find(file);
    for (const auto& piece : log.pieces) {
        EXPECT_EQ(piece.first, at);
        at += piece.second;
    }
    EXPECT_EQ(at, body.data() + body.find(file) + file.size());
}

// Padding is held back up to a bound; past it the delimiter is taken, and a line that then
// does not end is named and skipped to the next delimiter line.
TEST(MultipartParser, LongPadding) {
    const std::string head = kDelim + "\r\nX: y\r\n\r\nd\r\n" + kDelim;
    const std::string next = "\r\n" + kDelim + "\r\nX: z\r\n\r\ne\r\n" + kDelim + "--";
    const std::string most(kMultipartMaxPadding, ' ');
    const std::string more(kMultipartMaxPadding + 1, '\t');
    const std::vector<Case> cases = {
        {"padding at the bound, then text: data", head + most + "q" + next,
         {"B", "FX", "Vy", "H", "Dd\r\n" + kDelim + most + "q", "E", "B", "FX", "Vz", "H", "De", "E", "Z"}, 3, kMultipartAnomalyAmbiguous},
        {"padding past the bound, then a line end: delimiter", head + more + "\r\nX: w\r\n\r\nf" + next,
         {"B", "FX", "Vy", "H", "Dd", "E", "B", "FX", "Vw", "H", "Df", "E", "B", "FX", "Vz", "H", "De", "E", "Z"}, 4, 0},
        {"padding past the bound, then text: named, skipped", head + more + "q\r\nX: w\r\n\r\nf" + next,
         {"B", "FX", "Vy", "H", "Dd", "E", "B", "FX", "Vz", "H", "De", "E", "Z"}, 4, kMultipartAnomalyBadHeader},
    };
    for (const Case& c : cases) {
        const Outcome whole = Feed(kDelim, c.body, {});
        EXPECT_TRUE(whole.events == c.events) << c.name << "\n got" << Brief(whole.events) << "\nwant" << Brief(c.events);
        EXPECT_EQ(whole.delimiters, c.delimiters) << c.name;
        EXPECT_EQ(whole.anomalies, c.anomalies) << c.name;
        CheckSplits(c.name, c.body);
    }
}

// A header block past the bound is named; the part ends at the next delimiter line and the
// parts after it are read.
TEST(MultipartParser, OversizedHeaderBlockResynchronises) {
    const std::string next = kDelim + "\r\n" + kCd + "\r\n\r\nsecret\r\n" + kDelim + "--";
    const std::string longValue = "X: " + std::string(kMultipartMaxHeaderBlock, 'v') + "\r\n\r\nlost\r\n";
    std::string manyLines;
    while (manyLines.size() <= kMultipartMaxHeaderBlock) manyLines += "Y: z\r\n";
    manyLines += "\r\nlost\r\n";
    const std::string exact = "X: " + std::string(kMultipartMaxHeaderBlock - 3 - 4, 'v') + "\r\n\r\nkept\r\n";
    struct Shape {
        const char* name;
        std::string block;
        uint32_t anomalies;
    };
    for (const Shape& s : {Shape{"one long value", longValue, kMultipartAnomalyBadHeader},
                           Shape{"many lines", manyLines, kMultipartAnomalyBadHeader},
                           Shape{"a block of exactly the bound", exact, 0u}}) {
        const std::string body = kDelim + "\r\n" + s.block + next;
        const Outcome whole = Feed(kDelim, body, {});
        EXPECT_EQ(whole.anomalies, s.anomalies) << s.name;
        EXPECT_EQ(whole.delimiters, 3u) << s.name;
        ASSERT_GE(whole.events.size(), 7u) << s.name;
        const std::vector<std::string> tail(whole.events.end() - 7, whole.events.end());
        EXPECT_TRUE(tail == (std::vector<std::string>{"B", "FContent-Disposition", "V" + kCdValue, "H", "Dsecret", "E", "Z"}))
            << s.name << Brief(whole.events);
        const bool readable = s.anomalies == 0;
        EXPECT_EQ(whole.events[whole.events.size() - 8], "E") << s.name;
        EXPECT_EQ(std::count(whole.events.begin(), whole.events.end(), "H"), readable ? 2 : 1) << s.name;
        const size_t bound = kMultipartMaxHeaderBlock;
        for (size_t cut : {size_t{1}, size_t{5000}, bound - 1, bound, bound + 9, bound + 10, bound + 11, body.size() - 30}) {
            ExpectSame(Feed(kDelim, body, {cut}), whole, std::string(s.name) + " cut at " + std::to_string(cut));
        }
        std::vector<size_t> runs;
        for (size_t at = 7; at < body.size(); at += 7) runs.push_back(at);
        ExpectSame(Feed(kDelim, body, runs), whole, std::string(s.name) + " in runs of 7");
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
        data[length / 2] = '\n';
        const std::string body = kDelim + "\r\nX: y\r\n\r\n" + data + "\r\n" + kDelim + "--";
        const std::vector<std::string> expected = {"B", "FX", "Vy", "H", "D" + data, "E", "Z"};
        EXPECT_TRUE(Feed(kDelim, body, {}).events == expected) << length;
        EXPECT_TRUE(Feed(kDelim, body, {1000, 65537, 65550, 131100, body.size() - 5}).events == expected) << length;
    }
}

// Data comes in stretches of at most 64 KiB.
TEST(MultipartParser, DataStretchesAreBounded) {
    std::string data(300000, 'q');
    for (size_t at = 100; at + 20 < data.size(); at += 997) data.replace(at, 12, "\r\n" + kDelim + "Z\r");
    const std::string body = kDelim + "\r\nX: y\r\n\r\n" + data + "\r\n" + kDelim + "--";
    struct Longest {
        size_t most = 0;
    } longest;
    MultipartParserSettings settings{};
    settings.onPartData = [](MultipartParserState* p, const char*, size_t n) {
        Longest* l = static_cast<Longest*>(p->userData);
        if (n > l->most) l->most = n;
        return 0;
    };
    MultipartParserState* parser = MultipartParserInit(kDelim.c_str(), &settings, &longest);
    ASSERT_EQ(MultipartParserExecute(parser, body.data(), body.size()), body.size());
    MultipartParserFree(parser);
    EXPECT_LE(longest.most, 64u << 10);
    EXPECT_GT(longest.most, 60000u);
}

TEST(MultipartParser, StopsWhereACallbackAsksAndRefusesUnknownState) {
    MultipartParserSettings settings{};
    settings.onHeadersComplete = [](MultipartParserState*) { return 1; };
    const std::string body = "--b\r\nX: y\r\n\r\nd\r\n--b--";
    MultipartParserState* parser = MultipartParserInit("--b", &settings, nullptr);
    EXPECT_EQ(MultipartParserExecute(parser, body.data(), body.size()), body.find("d\r\n") - 1);
    MultipartParserFree(parser);

    Log log;
    parser = MultipartParserInit("--b", &kLogSettings, &log);
    const std::string closed = "--b\r\nX: y\r\n\r\nd\r\n--b--anything\r\n--b\r\n";
    EXPECT_EQ(MultipartParserExecute(parser, closed.data(), closed.size()), closed.size());
    EXPECT_EQ(parser->state, kMultipartEnd);
    parser->state = 99;
    EXPECT_EQ(MultipartParserExecute(parser, "x", 1), 0u);
    MultipartParserFree(parser);
    EXPECT_EQ(MultipartParserInit("", &kLogSettings, &log), nullptr);
    EXPECT_EQ(MultipartParserInit("--a\nb", &kLogSettings, &log), nullptr);
}

}  // namespace
