// A JSON array built with a writer's allocator, for CHixJsonWrite::AddObject.
//
//   CHixJsonWrite writer;
//   CHixJsonArray fields(writer.GetMyAllocator());
//   HixJsonValue field(rapidjson::kObjectType);
//   field.AddMember("name", HixJsonValue("time", writer.GetMyAllocator()), writer.GetMyAllocator());
//   fields.PushBack(field);                 // field is null afterwards
//   writer.AddObject("fields", fields);     // fields' value is null afterwards
#pragma once

#include "json/HixJsonTypes.h"

class HIX_MODULE_API CHixJsonArray {
public:
    // An empty array whose elements are appended with `allocator` (which must live at least
    // as long as every document the array is moved into).
    explicit CHixJsonArray(HixJsonAllocator& allocator);
    CHixJsonArray(const CHixJsonArray&) = delete;
    CHixJsonArray& operator=(const CHixJsonArray&) = delete;
    ~CHixJsonArray();

    // Moves element to the end of the array (element is null afterwards). After the array
    // itself was moved into a writer, the next append starts a new empty array.
    CHixJsonArray& PushBack(HixJsonValue& element);
    // Elements held now (0 once the array was moved into a writer).
    unsigned Size() const;

    HixJsonValue& GetValue();
    const HixJsonValue& GetValue() const;
    HixJsonAllocator& GetAllocator();

private:
    HixJsonValue value_;  // leading member: AddObject moves exactly this value
    HixJsonAllocator* allocator_;
};
