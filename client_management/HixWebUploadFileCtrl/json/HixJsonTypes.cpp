#include "json/HixJsonTypes.h"

template class HIX_MODULE_API rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>;
template class HIX_MODULE_API rapidjson::GenericValue<rapidjson::UTF8<char>, HixJsonAllocator>;
template class HIX_MODULE_API
    rapidjson::GenericDocument<rapidjson::UTF8<char>, HixJsonAllocator, rapidjson::CrtAllocator>;
