// A module of another team, as it would use the upload module's JSON toolkit: it links the
// module library and nothing else of it, writes a settings file, reads it back, walks it with
// the toolkit and with rapidjson's own value functions (the module's copies), and prints what
// it found. Exit code 0 when every answer is the expected one.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "json/CHixJSONRead.h"
#include "json/CHixJsonArray.h"
#include "json/CHixJsonSubRead.h"
#include "json/CHixJsonWrite.h"

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) ++failures;
}

std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

}  // namespace

int main(int argc, char** argv) {
    std::string file = argc > 1 ? argv[1] : "json_consumer.json";
    std::wstring path = Widen(file);

    {
        CHixJsonWrite writer(path.c_str());
        writer.WriteString("product", "uploader");
        writer.WriteInt(L"version", 3);
        const wchar_t* hosts[] = {L"fileserver", L"10.0.0.*"};
        writer.WriteStrArray("hosts", hosts, 2);

        HixJsonAllocator& pool = writer.GetMyAllocator();
        CHixJsonArray rules(pool);
        for (int limit : {50, 100}) {
            HixJsonValue rule(rapidjson::kObjectType);
            rule.AddMember("limit", limit, pool);
            rule.AddMember("permit", limit > 50, pool);
            rules.PushBack(rule);
        }
        writer.AddObject("rules", rules);
        Check(writer.GetJson() ==
                  R"({"product":"uploader","version":3,"hosts":["fileserver","10.0.0.*"],)"
                  R"("rules":[{"limit":50,"permit":false},{"limit":100,"permit":true}]})",
              "writer text");
        Check(writer.WriteFile(), "WriteFile");
    }

    CHixJSONRead reader(path.c_str());
    Check(reader.IsPrepared(), "file parsed");
    Check(reader.ReadString("product") == "uploader", "ReadString");
    Check(reader.ReadInt(L"version", 0) == 3, "ReadInt with a wide key");
    Check(reader.ReadInt64("product", -7) == -7, "a string is no number");

    CHixJsonSubRead hosts(reader.GetArray("hosts"));
    Check(hosts.GetSize() == 2 && hosts.GetStringAt(1) == "10.0.0.*", "string array");

    CHixJsonSubRead rules(reader.GetArray("rules"));
    Check(rules.GetSize() == 2 && rules.GetIntAt(1, "limit", 0) == 100 && rules.GetBoolAt(1, "permit"),
          "indexed lookups");

    // rapidjson's own functions on the values the toolkit hands out
    const HixJsonValue& rule = rules.GetObjectAt(0);
    Check(rule.IsObject() && rule.MemberCount() == 2 && rule.HasMember("limit") && rule["limit"].GetInt() == 50,
          "value functions");
    int sum = 0;
    for (HixJsonValue::ConstValueIterator it = reader.GetArray("rules").Begin(); it != reader.GetArray("rules").End();
         ++it)
        sum += (*it)["limit"].GetInt();
    Check(sum == 150, "element iteration");

    HixJsonDocument own;
    own.Parse("{\"a\":[1,2,3]}");
    Check(!own.HasParseError() && own["a"].Size() == 3, "document parse");
    own.Parse("{\"a\":");
    Check(own.HasParseError(), "parse error query");

    CHixJsonSubRead missing(reader.GetObjectW("absent"));
    Check(missing.GetSize() == 0 && missing.GetInt("x", 4) == 4, "defaults on a missing object");

    std::printf("%d failure(s)\n", failures);
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
