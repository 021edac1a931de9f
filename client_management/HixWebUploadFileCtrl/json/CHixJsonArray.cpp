#include "json/CHixJsonArray.h"

CHixJsonArray::CHixJsonArray(HixJsonAllocator& allocator) : value_(rapidjson::kArrayType), allocator_(&allocator) {}

CHixJsonArray::~CHixJsonArray() = default;

CHixJsonArray& CHixJsonArray::PushBack(HixJsonValue& element) {
    if (!value_.IsArray()) value_.SetArray();
    value_.PushBack(element, *allocator_);
    return *this;
}

unsigned CHixJsonArray::Size() const { return value_.IsArray() ? value_.Size() : 0u; }

HixJsonValue& CHixJsonArray::GetValue() { return value_; }

const HixJsonValue& CHixJsonArray::GetValue() const { return value_; }

HixJsonAllocator& CHixJsonArray::GetAllocator() { return *allocator_; }
