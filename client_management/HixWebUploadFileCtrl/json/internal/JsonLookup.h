// Lookups shared by the reader classes. Each checks the value's kind before the typed access
// and answers the caller's default otherwise, so no rapidjson assertion is ever reached.
#pragma once

#include <string>

#include "json/HixJsonTypes.h"

namespace hix {
namespace json {

// The first member named `key` (exact bytes, document order) of an object; null when
// `object` is not an object, `key` is null or there is no such member.
const HixJsonValue* FindMember(const HixJsonValue& object, const char* key);
// Element `index` of an array; null when `array` is not an array or index is out of range.
const HixJsonValue* ElementAt(const HixJsonValue& array, unsigned index);

bool BoolOr(const HixJsonValue* v, bool def);
int IntOr(const HixJsonValue* v, int def);
long long Int64Or(const HixJsonValue* v, long long def);
float FloatOr(const HixJsonValue* v, float def);
// The string's bytes up to the first NUL; "" for anything else.
std::string StringOf(const HixJsonValue* v);
const HixJsonValue& ObjectOr(const HixJsonValue* v, const HixJsonValue& fallback);
const HixJsonValue& ArrayOr(const HixJsonValue* v, const HixJsonValue& fallback);
// Element count of an array, member count of an object, 0 for every other kind.
int SizeOf(const HixJsonValue& v);

// Parses NUL-terminated text into `document`, replacing its content; true on success.
bool ParseText(HixJsonDocument& document, const char* text);

}  // namespace json
}  // namespace hix
