#include "json/HixJsonTypes.h"

template class HIX_MODULE_API rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>;
template class HIX_MODULE_API rapidjson::GenericValue<rapidjson::UTF8<char>, HixJsonAllocator>;
template class HIX_MODULE_API
    rapidjson::GenericDocument<rapidjson::UTF8<char>, HixJsonAllocator, rapidjson::CrtAllocator>;

#if defined(_WIN32)
#define HIX_EXPORT_SYMBOL(name) \
    __asm__(".section .drectve\n\t.ascii \" -export:\\\"" name "\\\"\"\n\t.text");
#include "json/internal/RapidJsonExports.inc"
#undef HIX_EXPORT_SYMBOL
#endif
