#include "json/CHixJsonSubRead.h"

#include "json/internal/JsonLookup.h"

using hix::json::FindMember;

CHixJsonSubRead::CHixJsonSubRead(const HixJsonValue& v) : value_(&v) {}

CHixJsonSubRead::CHixJsonSubRead(CHixJsonSubRead&& other) noexcept : value_(other.value_) {}

CHixJsonSubRead& CHixJsonSubRead::operator=(CHixJsonSubRead&& other) noexcept {
    value_ = other.value_;
    return *this;
}

CHixJsonSubRead::~CHixJsonSubRead() = default;

const HixJsonValue& CHixJsonSubRead::Element(unsigned index) const {
    const HixJsonValue* element = hix::json::ElementAt(*value_, index);
    return element ? *element : nullValue_;
}

int CHixJsonSubRead::GetSize() const { return hix::json::SizeOf(*value_); }

bool CHixJsonSubRead::GetBool(const char* key) const { return hix::json::BoolOr(FindMember(*value_, key), false); }

bool CHixJsonSubRead::GetBoolAt(unsigned index, const char* key) const {
    return hix::json::BoolOr(FindMember(Element(index), key), false);
}

int CHixJsonSubRead::GetInt(const char* key, int def) const { return hix::json::IntOr(FindMember(*value_, key), def); }

int CHixJsonSubRead::GetIntAt(unsigned index, const char* key, int def) const {
    return hix::json::IntOr(FindMember(Element(index), key), def);
}

long long CHixJsonSubRead::GetBigInt(const char* key, long long def) const {
    return hix::json::Int64Or(FindMember(*value_, key), def);
}

long long CHixJsonSubRead::GetBigIntAt(unsigned index, const char* key, long long def) const {
    return hix::json::Int64Or(FindMember(Element(index), key), def);
}

float CHixJsonSubRead::GetFloat(const char* key, float def) const {
    return hix::json::FloatOr(FindMember(*value_, key), def);
}

float CHixJsonSubRead::GetFloatAt(unsigned index, const char* key, float def) const {
    return hix::json::FloatOr(FindMember(Element(index), key), def);
}

std::string CHixJsonSubRead::GetString(const char* key) const { return hix::json::StringOf(FindMember(*value_, key)); }

std::string CHixJsonSubRead::GetStringAt(unsigned index, const char* key) const {
    return hix::json::StringOf(FindMember(Element(index), key));
}

std::string CHixJsonSubRead::GetStringAt(unsigned index) const { return hix::json::StringOf(&Element(index)); }

const HixJsonValue& CHixJsonSubRead::GetObjectW(const char* key) const {
    return hix::json::ObjectOr(FindMember(*value_, key), nullValue_);
}

const HixJsonValue& CHixJsonSubRead::GetObjectAt(unsigned index, const char* key) const {
    return hix::json::ObjectOr(FindMember(Element(index), key), nullValue_);
}

const HixJsonValue& CHixJsonSubRead::GetArrayAt(unsigned index, const char* key) const {
    return hix::json::ArrayOr(FindMember(Element(index), key), nullValue_);
}

const HixJsonValue& CHixJsonSubRead::GetObjectAt(unsigned index) const { return Element(index); }
