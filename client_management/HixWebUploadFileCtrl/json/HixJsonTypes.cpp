#include "json/HixJsonTypes.h"

template class HIX_MODULE_API rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>;
template class HIX_MODULE_API rapidjson::GenericValue<rapidjson::UTF8<char>, HixJsonAllocator>;
template class HIX_MODULE_API
    rapidjson::GenericDocument<rapidjson::UTF8<char>, HixJsonAllocator, rapidjson::CrtAllocator>;

// Member templates are not covered by the class instantiations above. The ones the export
// list names are instantiated here, so that they are emitted whatever the optimisation level
// (an optimised build would otherwise inline them away and the export list would name a
// missing symbol). Overloaded ones are pinned by taking their address.
namespace rapidjson {
using HixUtf8 = UTF8<char>;
template HixJsonValue::MemberIterator HixJsonValue::FindMember<HixJsonAllocator>(const HixJsonValue&);
template HixJsonValue::ConstMemberIterator HixJsonValue::FindMember<HixJsonAllocator>(const HixJsonValue&) const;
template bool HixJsonValue::EraseMember<HixJsonAllocator>(const HixJsonValue&);
template bool HixJsonValue::RemoveMember<HixJsonAllocator>(const HixJsonValue&);
template bool HixJsonValue::StringEqual<HixJsonAllocator>(const HixJsonValue&) const;
template bool HixJsonValue::operator!=<HixJsonAllocator>(const HixJsonValue&) const;
template HixJsonValue::GenericValue(bool, void*);
template HixJsonDocument& HixJsonDocument::ParseStream<0u, HixUtf8, EncodedInputStream<HixUtf8, MemoryStream>>(
    EncodedInputStream<HixUtf8, MemoryStream>&);
template HixJsonDocument& HixJsonDocument::ParseStream<0u, HixUtf8, GenericStringStream<HixUtf8>>(
    GenericStringStream<HixUtf8>&);
template HixJsonDocument& HixJsonDocument::ParseStream<1u, HixUtf8, GenericInsituStringStream<HixUtf8>>(
    GenericInsituStringStream<HixUtf8>&);

namespace {
struct EmittedMemberTemplates {
    HixJsonValue& (HixJsonValue::*pushBackStringRef)(GenericStringRef<char>, HixJsonAllocator&);
    HixJsonDocument& (HixJsonDocument::*parse)(const char*);
    HixJsonDocument& (HixJsonDocument::*parseLength)(const char*, size_t);
    HixJsonDocument& (HixJsonDocument::*parseEncoded)(const char*);
    HixJsonDocument& (HixJsonDocument::*parseEncodedLength)(const char*, size_t);
    HixJsonDocument& (HixJsonDocument::*parseInsitu)(char*);
    HixJsonDocument& (HixJsonDocument::*parseInsituStream)(GenericInsituStringStream<HixUtf8>&);
};
[[gnu::used]] const EmittedMemberTemplates kEmittedMemberTemplates = {
    &HixJsonValue::PushBack<GenericStringRef<char>>,
    &HixJsonDocument::Parse<0u>,
    &HixJsonDocument::Parse<0u>,
    &HixJsonDocument::Parse<0u, HixUtf8>,
    &HixJsonDocument::Parse<0u, HixUtf8>,
    &HixJsonDocument::ParseInsitu<0u>,
    &HixJsonDocument::ParseStream<1u>,
};
}  // namespace
}  // namespace rapidjson

#if defined(_WIN32)
#define HIX_EXPORT_SYMBOL(name) \
    __asm__(".section .drectve\n\t.ascii \" -export:\\\"" name "\\\"\"\n\t.text");
#include "json/internal/RapidJsonExports.inc"
#undef HIX_EXPORT_SYMBOL
#endif
