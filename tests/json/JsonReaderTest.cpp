// The reader classes as another module uses them: linked against the built module library,
// through its exports.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "json/CHixJSONRead.h"
#include "json/CHixJsonSubRead.h"
#include "JsonTestFiles.h"

namespace {


// One lookup on the root of a parsed text, as text so that one table holds every family.
struct LookupCase {
    const char* json;
    const char* lookup;    // ReadBool, ReadInt, ReadInt64, ReadString, GetBool, GetInt, GetBigInt, GetFloat, GetString
    const char* expected;  // the answer, printed
};

std::string Lookup(const std::string& json, const std::string& lookup) {
    std::string text = json;
    CHixJSONRead reader(text);
    CHixJsonSubRead root(reader.GetObjectW("r"));
    char out[64];
    if (lookup == "ReadBool") return reader.ReadBool("a", true) ? "true" : "false";
    if (lookup == "ReadInt") std::snprintf(out, sizeof out, "%d", reader.ReadInt("a", 3));
    else if (lookup == "ReadInt64") std::snprintf(out, sizeof out, "%lld", reader.ReadInt64("a", 3));
    else if (lookup == "ReadString") return "[" + reader.ReadString("a") + "]";
    else if (lookup == "GetBool") return root.GetBool("a") ? "true" : "false";
    else if (lookup == "GetInt") std::snprintf(out, sizeof out, "%d", root.GetInt("a", 3));
    else if (lookup == "GetBigInt") std::snprintf(out, sizeof out, "%lld", root.GetBigInt("a", 3));
    else if (lookup == "GetFloat") std::snprintf(out, sizeof out, "%g", static_cast<double>(root.GetFloat("a", 1.5f)));
    else if (lookup == "GetString") return "[" + root.GetString("a") + "]";
    else return "unknown lookup";
    return out;
}

// Read... look at the root; Get... at the object member "r" of the root. Defaults: bool true
// for ReadBool (false for GetBool), 3 for the integers, 1.5 for GetFloat.
const LookupCase kLookups[] = {
    {R"({"a": 7})", "ReadInt", "7"},
    {R"({"a": 7.0})", "ReadInt", "3"},
    {R"({"a": 7e0})", "ReadInt", "3"},
    {R"({"a": "7"})", "ReadInt", "3"},
    {R"({"a": true})", "ReadInt", "3"},
    {R"({"a": null})", "ReadInt", "3"},
    {R"({"a": 2147483647})", "ReadInt", "2147483647"},
    {R"({"a": 2147483648})", "ReadInt", "3"},
    {R"({"a": -2147483648})", "ReadInt", "-2147483648"},
    {R"({"a": -2147483649})", "ReadInt", "3"},
    {R"({"a": 4294967296})", "ReadInt64", "4294967296"},
    {R"({"a": 9223372036854775807})", "ReadInt64", "9223372036854775807"},
    {R"({"a": -9223372036854775808})", "ReadInt64", "-9223372036854775808"},
    {R"({"a": 9223372036854775808})", "ReadInt64", "3"},
    {R"({"a": 18446744073709551616})", "ReadInt64", "3"},
    {R"({"a": 5.0})", "ReadInt64", "3"},
    {R"({"b": 1})", "ReadInt", "3"},
    {R"({"A": 1})", "ReadInt", "3"},
    {R"({"a": 1, "a": 2})", "ReadInt", "1"},
    {R"({"a": false})", "ReadBool", "false"},
    {R"({"a": 0})", "ReadBool", "true"},
    {R"({"a": "false"})", "ReadBool", "true"},
    {R"({"a": "x\u0000y"})", "ReadString", "[x]"},
    {R"({"a": "caf\u00e9/"})", "ReadString", "[caf\xc3\xa9/]"},
    {R"({"a": 1})", "ReadString", "[]"},
    {R"([1, 2])", "ReadInt", "3"},
    {R"("text")", "ReadString", "[]"},
    {R"({"r": {"a": true}})", "GetBool", "true"},
    {R"({"r": {"a": 1}})", "GetBool", "false"},
    {R"({"r": {"a": "true"}})", "GetBool", "false"},
    {R"({"r": {"a": 5}})", "GetInt", "5"},
    {R"({"r": {"a": 5.5}})", "GetInt", "3"},
    {R"({"r": {"a": 4294967296}})", "GetBigInt", "4294967296"},
    {R"({"r": {"a": 9223372036854775808}})", "GetBigInt", "3"},
    {R"({"r": {"a": 2}})", "GetFloat", "1.5"},
    {R"({"r": {"a": 2.25}})", "GetFloat", "2.25"},
    {R"({"r": {"a": 25e-1}})", "GetFloat", "2.5"},
    {R"({"r": {"a": 1e39}})", "GetFloat", "1.5"},
    {R"({"r": {"a": -1e39}})", "GetFloat", "1.5"},
    {R"({"r": {"a": "2.5"}})", "GetFloat", "1.5"},
    {R"({"r": {"a": "x\u0000y"}})", "GetString", "[x]"},
    {R"({"r": {"a": ["x"]}})", "GetString", "[]"},
    // null chains: "r" missing or of another kind gives a null value, and every lookup on it
    // its default
    {R"({})", "GetInt", "3"},
    {R"({"r": [1]})", "GetInt", "3"},
    {R"({"r": "a"})", "GetString", "[]"},
    // not JSON: an unprepared reader answers defaults
    {R"({"a": })", "ReadInt", "3"},
    {R"({"a": 1,})", "ReadInt", "3"},
    {R"({"a": 1} // c)", "ReadInt", "3"},
    {R"({"a": NaN})", "ReadInt", "3"},
    {"{\"a\": 1} \t\r\n", "ReadInt", "1"},
    {"{\"a\": 1} x", "ReadInt", "3"},
};

TEST(JsonReader, LookupTable) {
    for (const LookupCase& c : kLookups)
        EXPECT_EQ(Lookup(c.json, c.lookup), c.expected) << c.lookup << " on " << c.json;
}

TEST(JsonReader, PreparedAfterParseEvenWhenTextIsNoJson) {
    std::string bad = R"({"a": })";
    CHixJSONRead reader(bad);
    EXPECT_FALSE(reader.IsPrepared());
    EXPECT_EQ(reader.ReadInt("a", 3), 3);
    EXPECT_TRUE(reader.Parse(bad));
    EXPECT_TRUE(reader.IsPrepared());
    EXPECT_EQ(reader.ReadInt("a", 3), 3);

    std::string good = R"({"a": 4, "list": [1]})";
    EXPECT_TRUE(reader.Parse(good));
    EXPECT_EQ(reader.ReadInt("a", 3), 4);
    EXPECT_TRUE(reader.HasMember("list"));
    EXPECT_TRUE(reader.Parse(bad));  // replaces the document
    EXPECT_FALSE(reader.HasMember("list"));
}

// HasMember, GetArray and GetObjectW do not look at `prepared`.
TEST(JsonReader, UnpreparedReaderStillAnswersStructureLookups) {
    std::string text = R"({"a": [1, 2]})";
    CHixJSONRead reader(text);
    ASSERT_TRUE(reader.IsPrepared());
    CHixJSONRead moved(std::move(reader));
    EXPECT_TRUE(moved.HasMember("a"));
    EXPECT_EQ(CHixJsonSubRead(moved.GetArray("a")).GetSize(), 2);
    // the source is a null document with an empty text, still safe to use and to parse
    EXPECT_FALSE(reader.IsPrepared());
    EXPECT_FALSE(reader.HasMember("a"));
    EXPECT_TRUE(reader.GetArray("a").IsNull());
    std::string again = R"({"b": 1})";
    reader.Parse(again);
    EXPECT_EQ(reader.ReadInt("b", 0), 1);

    CHixJSONRead assigned(again);
    assigned = std::move(moved);
    EXPECT_EQ(CHixJsonSubRead(assigned.GetArray("a")).GetSize(), 2);
    EXPECT_FALSE(assigned.HasMember("b"));
}

TEST(JsonReader, IndexedLookups) {
    std::string text =
        R"({"list": [{"n": 5, "s": "x", "f": 0.5, "b": true, "o": {"k": 1}, "l": [1, 2, 3]},
                     {"n": true}, "str", 7, null]})";
    CHixJSONRead reader(text);
    CHixJsonSubRead list(reader.GetArray("list"));
    EXPECT_EQ(list.GetSize(), 5);
    EXPECT_EQ(list.GetBigIntAt(0, "n", -1), 5);
    EXPECT_EQ(list.GetBigIntAt(1, "n", -1), -1);
    EXPECT_EQ(list.GetIntAt(0, "n", -1), 5);
    EXPECT_EQ(list.GetStringAt(0, "s"), "x");
    EXPECT_FLOAT_EQ(list.GetFloatAt(0, "f", 9.f), 0.5f);
    EXPECT_TRUE(list.GetBoolAt(0, "b"));
    EXPECT_TRUE(list.GetBoolAt(1, "n"));
    EXPECT_EQ(CHixJsonSubRead(list.GetObjectAt(0, "o")).GetInt("k", 0), 1);
    EXPECT_EQ(CHixJsonSubRead(list.GetArrayAt(0, "l")).GetSize(), 3);
    EXPECT_TRUE(list.GetArrayAt(0, "o").IsNull());
    EXPECT_TRUE(list.GetObjectAt(0, "l").IsNull());
    EXPECT_EQ(list.GetStringAt(2), "str");
    EXPECT_EQ(list.GetStringAt(3), "");
    EXPECT_TRUE(list.GetObjectAt(3).IsInt());  // the element itself, whatever its kind
    EXPECT_TRUE(list.GetObjectAt(4).IsNull());
    // out of range, and keyed lookups on elements that are no objects: defaults
    EXPECT_TRUE(list.GetObjectAt(5).IsNull());
    EXPECT_EQ(list.GetIntAt(5, "n", -2), -2);
    EXPECT_EQ(list.GetIntAt(2, "n", -2), -2);
    EXPECT_EQ(list.GetStringAt(99), "");
    // ...At on an object, keyed lookups on an array: defaults
    CHixJsonSubRead object(list.GetObjectAt(0));
    EXPECT_EQ(object.GetSize(), 6);
    EXPECT_EQ(object.GetIntAt(0, "n", -3), -3);
    EXPECT_EQ(list.GetInt("n", -4), -4);
    EXPECT_EQ(CHixJsonSubRead(list.GetObjectAt(2)).GetSize(), 0);  // a string has no size
}

TEST(JsonReader, NullChainAnswersDefaults) {
    std::string text = R"({"a": 1})";
    CHixJSONRead reader(text);
    CHixJsonSubRead missing(reader.GetObjectW("x"));
    CHixJsonSubRead deeper(missing.GetObjectW("y"));
    for (const CHixJsonSubRead* r : {&missing, &deeper}) {
        EXPECT_EQ(r->GetSize(), 0);
        EXPECT_FALSE(r->GetBool("a"));
        EXPECT_EQ(r->GetInt("a", 8), 8);
        EXPECT_EQ(r->GetBigInt("a", 8), 8);
        EXPECT_EQ(r->GetFloat("a", 8.f), 8.f);
        EXPECT_EQ(r->GetString("a"), "");
        EXPECT_TRUE(r->GetObjectAt(0).IsNull());
        EXPECT_EQ(r->GetStringAt(0), "");
    }
}

// Wide keys are converted to the system ANSI code page (936 here), not to UTF-8.
TEST(JsonReader, WideKeysMatchAnsiNames) {
    // "键" is BC FC in code page 936 and E9 94 AE in UTF-8.
    std::string text = "{\"\xBC\xFC\": 11, \"\xE9\x94\xAE\": 22, \"k\": \"v\", \"n\": 4294967296, \"\": 5}";
    CHixJSONRead reader(text);
    EXPECT_EQ(reader.ReadInt(L"\x952E", 0), 11);
    EXPECT_EQ(reader.ReadString(L"k"), "v");
    EXPECT_EQ(reader.ReadInt64(L"n", 0), 4294967296LL);
    EXPECT_EQ(reader.ReadInt(L"n", 0), 0);
    EXPECT_EQ(reader.ReadInt(L"", 0), 5);  // the empty key matches the empty name only
}

TEST(JsonReader, Files) {
    hixtest::TempFolder folder("json_reader_files");
    struct FileCase {
        const char* name;
        std::string bytes;
        bool prepared;
        int a;
    } cases[] = {
        {"plain.json", R"({"a": 1})", true, 1},
        {"bom.json", "\xEF\xBB\xBF{\"a\": 1}", false, 9},
        {"trailing-nul.json", std::string("{\"a\": 1}\0garbage{", 18), true, 1},
        {"empty.json", "", false, 9},
        {"crlf.json", "{\r\n\"a\": 2\r\n}\r\n", true, 2},
    };
    for (const FileCase& c : cases) {
        std::wstring path = folder.Write(c.name, c.bytes);
        CHixJSONRead reader(path.c_str());
        EXPECT_EQ(reader.IsPrepared(), c.prepared) << c.name;
        EXPECT_EQ(reader.ReadInt("a", 9), c.a) << c.name;
    }

    CHixJSONRead missing(folder.Path("no-such-file.json").c_str());
    EXPECT_FALSE(missing.IsPrepared());
    EXPECT_FALSE(missing.HasMember("a"));
    EXPECT_EQ(CHixJsonSubRead(missing.GetArray("a")).GetSize(), 0);
}

// Bad input never takes the host down: deep nesting and a large file are answered, not crashed on.
TEST(JsonReader, DeepNestingIsAnsweredNotCrashedOn) {
    std::string deep(200000, '[');
    CHixJSONRead unclosed(deep);
    EXPECT_FALSE(unclosed.IsPrepared());
    std::string closed = std::string(100000, '[') + std::string(100000, ']');
    CHixJSONRead nested(closed);
    EXPECT_TRUE(nested.IsPrepared());
    EXPECT_EQ(CHixJsonSubRead(nested.GetArray("a")).GetSize(), 0);
}

}  // namespace
