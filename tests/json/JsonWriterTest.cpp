// The writer and its array type as another module uses them, through the library's exports.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "json/CHixJSONRead.h"
#include "json/CHixJsonArray.h"
#include "json/CHixJsonSubRead.h"
#include "json/CHixJsonWrite.h"
#include "JsonTestFiles.h"

namespace {

TEST(JsonWriter, Serialisation) {
    EXPECT_EQ(CHixJsonWrite().GetJson(), "{}");

    CHixJsonWrite w;
    w.WriteInt("a", -1);
    w.WriteString("b", "x");
    EXPECT_EQ(w.GetJson(), R"({"a":-1,"b":"x"})");

    struct Case {
        const char* name;
        void (*write)(CHixJsonWrite&);
        const char* expected;
    } cases[] = {
        {"float widened", [](CHixJsonWrite& j) { j.WriteFloat("f", 0.1f); }, R"({"f":0.10000000149011612})"},
        {"float zero", [](CHixJsonWrite& j) { j.WriteFloat("f", 0); }, R"({"f":0.0})"},
        {"float negative zero", [](CHixJsonWrite& j) { j.WriteFloat("f", -0.0f); }, R"({"f":-0.0})"},
        {"int64", [](CHixJsonWrite& j) { j.WriteInt64("n", -9223372036854775807LL - 1); },
         R"({"n":-9223372036854775808})"},
        {"escapes", [](CHixJsonWrite& j) { j.WriteString("s", "a\n\x01\"\\/\t\b\f\r\x1f\xe9"); },
         "{\"s\":\"a\\n\\u0001\\\"\\\\/\\t\\b\\f\\r\\u001F\xe9\"}"},
        {"wide value to UTF-8", [](CHixJsonWrite& j) { j.WriteString("k", L"\x952E\x00E9"); },
         "{\"k\":\"\xE9\x94\xAE\xC3\xA9\"}"},
        {"empty wide value", [](CHixJsonWrite& j) { j.WriteString("k", L""); }, R"({"k":""})"},
        {"null wide value", [](CHixJsonWrite& j) { j.WriteString("k", static_cast<const wchar_t*>(nullptr)); },
         R"({"k":""})"},
        {"wide key to ANSI", [](CHixJsonWrite& j) { j.WriteInt(L"\x952E", 1); }, "{\"\xBC\xFC\":1}"},
        {"wide key and value", [](CHixJsonWrite& j) { j.WriteString(L"k", L"v"); }, R"({"k":"v"})"},
        {"duplicate keys", [](CHixJsonWrite& j) { j.WriteInt("a", 1); j.WriteInt("a", 2); }, R"({"a":1,"a":2})"},
        {"empty int array", [](CHixJsonWrite& j) { j.WriteIntArray("n", nullptr, 0); }, R"({"n":[]})"},
        {"int array",
         [](CHixJsonWrite& j) {
             int v[] = {3, -1, 2147483647};
             j.WriteIntArray(L"n", v, 3);
         },
         R"({"n":[3,-1,2147483647]})"},
        {"narrow string array",
         [](CHixJsonWrite& j) {
             const char* v[] = {"a", "", "c"};
             j.WriteStrArray("s", v, 3);
         },
         R"({"s":["a","","c"]})"},
        {"wide string array",
         [](CHixJsonWrite& j) {
             const wchar_t* v[] = {L"\x00E9", nullptr, L""};
             j.WriteStrArray("s", v, 3);
         },
         "{\"s\":[\"\xC3\xA9\",\"\",\"\"]}"},
        {"NaN stops the text", [](CHixJsonWrite& j) {
             j.WriteInt("a", 1);
             j.WriteFloat("f", std::numeric_limits<float>::quiet_NaN());
             j.WriteInt("b", 2);
         },
         R"({"a":1,"f":)"},
    };
    for (const Case& c : cases) {
        CHixJsonWrite j;
        c.write(j);
        EXPECT_EQ(j.GetJson(), c.expected) << c.name;
    }
}

TEST(JsonWriter, GetJsonAnswersTheCurrentDocumentEachTime) {
    CHixJsonWrite w;
    w.WriteInt("a", 1);
    EXPECT_EQ(w.GetJson(), R"({"a":1})");
    EXPECT_EQ(w.GetJson(), R"({"a":1})");
    w.WriteInt("b", 2);
    EXPECT_EQ(w.GetJson(), R"({"a":1,"b":2})");

    CHixJsonWrite stopped;
    stopped.WriteFloat("f", std::numeric_limits<float>::infinity());
    EXPECT_EQ(stopped.GetJson(), R"({"f":)");
    EXPECT_EQ(stopped.GetJson(), R"({"f":)");  // the writer starts afresh after a stop
}

TEST(JsonWriter, AddObjectMovesTheValueIn) {
    CHixJsonWrite w;
    HixJsonAllocator& a = w.GetMyAllocator();
    CHixJsonArray fields(a);
    for (int i = 0; i < 2; ++i) {
        HixJsonValue field(rapidjson::kObjectType);
        std::string name = "f" + std::to_string(i);
        field.AddMember("name", HixJsonValue(name.c_str(), a), a);  // copied: `name` may go
        field.AddMember("value_type", i, a);
        fields.PushBack(field);
        EXPECT_TRUE(field.IsNull());
    }
    EXPECT_EQ(fields.Size(), 2u);
    w.AddObject("fields", fields);
    EXPECT_TRUE(fields.GetValue().IsNull());
    EXPECT_EQ(fields.Size(), 0u);

    HixJsonValue object(rapidjson::kObjectType);
    object.AddMember("k", "v", a);
    w.AddObject("o", object);
    EXPECT_TRUE(object.IsNull());
    EXPECT_EQ(w.GetJson(), R"({"fields":[{"name":"f0","value_type":0},{"name":"f1","value_type":1}],"o":{"k":"v"}})");

    // an array moved out starts a new one on the next append
    HixJsonValue one(1);
    fields.PushBack(one);
    EXPECT_EQ(fields.Size(), 1u);
}

TEST(JsonWriter, FileWrittenAndReadBack) {
    hixtest::TempFolder folder("json_writer_file");
    std::wstring path = folder.Path("out.json");
    folder.Remove("out.json");
    {
        CHixJsonWrite w(path.c_str());
        w.WriteString(L"name", L"\x00E9t\x00E9");
        w.WriteInt64("size", 4294967296LL);
        w.WriteFloat("ratio", 0.5f);
        int values[] = {1, 2};
        w.WriteIntArray("list", values, 2);
        EXPECT_FALSE(folder.Exists("out.json"));  // nothing before WriteFile or the end
        EXPECT_TRUE(w.WriteFile());
        EXPECT_EQ(folder.Read("out.json"), w.GetJson());  // the bytes exactly: no BOM, no line break
        w.WriteInt("late", 1);
    }
    // the end writes the document once more, as it is then
    std::string text = folder.Read("out.json");
    EXPECT_EQ(text, "{\"name\":\"\xC3\xA9t\xC3\xA9\",\"size\":4294967296,\"ratio\":0.5,\"list\":[1,2],\"late\":1}");

    CHixJSONRead reader(path.c_str());
    ASSERT_TRUE(reader.IsPrepared());
    EXPECT_EQ(reader.ReadString(L"name"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(reader.ReadInt64("size", 0), 4294967296LL);
    EXPECT_EQ(CHixJsonSubRead(reader.GetObjectW("x")).GetFloat("ratio", 0.f), 0.f);
    EXPECT_EQ(CHixJsonSubRead(reader.GetArray("list")).GetSize(), 2);
    EXPECT_EQ(reader.ReadInt("late", 0), 1);
}

TEST(JsonWriter, WriteFileAnswersFalseWhenNothingIsWritten) {
    CHixJsonWrite noPath;
    EXPECT_FALSE(noPath.WriteFile());
    CHixJsonWrite nullPath(nullptr);
    EXPECT_FALSE(nullPath.WriteFile());

    hixtest::TempFolder folder("json_writer_fail");
    std::wstring unopenable = folder.Path("no-such-folder") + (folder.Path("x")[0] == L'/' ? L"/" : L"\\") + L"out.json";
    CHixJsonWrite w(unopenable.c_str());
    w.WriteInt("a", 1);
    EXPECT_FALSE(w.WriteFile());
}

}  // namespace
