// The rapidjson instantiation the JSON toolkit is built on, and its export.
//
// The toolkit's interface hands out values of this instantiation by reference, so the module
// library exports its member functions (and those of the document and of its allocator):
// a program that links the module uses the module's copies.
#pragma once

#include "json/internal/RapidJsonConfig.h"

#include <rapidjson/allocators.h>
#include <rapidjson/document.h>
#include <rapidjson/encodings.h>

#include "hixsdk/HixAbi.h"

using HixJsonAllocator = rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>;
using HixJsonValue = rapidjson::GenericValue<rapidjson::UTF8<char>, HixJsonAllocator>;
using HixJsonDocument = rapidjson::GenericDocument<rapidjson::UTF8<char>, HixJsonAllocator, rapidjson::CrtAllocator>;

// Instantiated once, in json/HixJsonTypes.cpp.
extern template class HIX_MODULE_API rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>;
extern template class HIX_MODULE_API rapidjson::GenericValue<rapidjson::UTF8<char>, HixJsonAllocator>;
extern template class HIX_MODULE_API
    rapidjson::GenericDocument<rapidjson::UTF8<char>, HixJsonAllocator, rapidjson::CrtAllocator>;
