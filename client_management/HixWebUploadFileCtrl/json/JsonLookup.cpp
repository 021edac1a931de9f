#include "json/internal/JsonLookup.h"

#include <rapidjson/reader.h>

namespace hix {
namespace json {

const HixJsonValue* FindMember(const HixJsonValue& object, const char* key) {
    if (!key || !object.IsObject()) return nullptr;
    HixJsonValue::ConstMemberIterator it = object.FindMember(key);
    if (it == object.MemberEnd()) return nullptr;
    return &it->value;
}

const HixJsonValue* ElementAt(const HixJsonValue& array, unsigned index) {
    if (!array.IsArray() || index >= array.Size()) return nullptr;
    return &array[index];
}

bool BoolOr(const HixJsonValue* v, bool def) { return v && v->IsBool() ? v->GetBool() : def; }

int IntOr(const HixJsonValue* v, int def) { return v && v->IsInt() ? v->GetInt() : def; }

long long Int64Or(const HixJsonValue* v, long long def) { return v && v->IsInt64() ? v->GetInt64() : def; }

// IsFloat: a number held as double (written with a fraction or an exponent) within the
// float range.
float FloatOr(const HixJsonValue* v, float def) { return v && v->IsFloat() ? v->GetFloat() : def; }

std::string StringOf(const HixJsonValue* v) {
    if (!v || !v->IsString()) return std::string();
    try {
        return std::string(v->GetString());
    } catch (...) {
        return std::string();
    }
}

const HixJsonValue& ObjectOr(const HixJsonValue* v, const HixJsonValue& fallback) {
    return v && v->IsObject() ? *v : fallback;
}

const HixJsonValue& ArrayOr(const HixJsonValue* v, const HixJsonValue& fallback) {
    return v && v->IsArray() ? *v : fallback;
}

int SizeOf(const HixJsonValue& v) {
    if (v.IsArray()) return static_cast<int>(v.Size());
    if (v.IsObject()) return static_cast<int>(v.MemberCount());
    return 0;
}

// Strict JSON, text taken as it comes (no byte-order mark skipped), nothing but blanks after
// the root. The iterative parser accepts exactly what the recursive one does, but keeps its
// state on the heap: a deeply nested text cannot exhaust the caller's stack.
bool ParseText(HixJsonDocument& document, const char* text) {
    if (!text) text = "";
    document.Parse<rapidjson::kParseIterativeFlag>(text);
    if (document.HasParseError()) {
        document.SetNull();
        return false;
    }
    return true;
}

}  // namespace json
}  // namespace hix
