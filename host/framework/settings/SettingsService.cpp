#include "framework/settings/SettingsService.h"

#include <algorithm>
#include <cstring>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "framework/common/ConfigStore.h"
#include "framework/common/JsonText.h"
#include "framework/common/RecordFile.h"

namespace hixfw {
namespace {

void Report(NSFRAMEWORK::SettingsError* e, int32_t code, const std::string& message) {
    if (!e) return;
    e->code = code;
    size_t n = std::min(message.size(), sizeof e->message - 1);
    // Cut at a character boundary so the message stays valid UTF-8.
    while (n > 0 && n < message.size() && (static_cast<unsigned char>(message[n]) & 0xC0) == 0x80) --n;
    std::memcpy(e->message, message.data(), n);
    e->message[n] = '\0';
}

const char* KindName(const rapidjson::Value& v) {
    if (v.IsBool()) return "a bool";
    if (v.IsInt64() || v.IsUint64()) return "an integer";
    if (v.IsNumber()) return "a number";
    if (v.IsString()) return "a string";
    if (v.IsNull()) return "null";
    if (v.IsObject() && v.HasMember("$json")) return "JSON text";
    return "JSON";
}

std::string Describe(const char* section, const char* key) {
    return std::string("key \"") + key + "\" in section \"" + section + "\"";
}

}  // namespace

SettingsService& SettingsService::Instance() {
    static SettingsService* service = new SettingsService();
    return *service;
}

void SettingsService::Sync() {
    auto config = ConfigStore::Instance().Current();
    if (config == loadedFrom_) return;
    loadedFrom_ = config;
    values_.SetObject();
    const rapidjson::Document* doc = config->document.get();
    if (!doc || !doc->IsObject()) return;
    auto it = doc->FindMember("settings");
    if (it != doc->MemberEnd() && it->value.IsObject()) values_.CopyFrom(it->value, values_.GetAllocator());
}

int32_t HIX_ROF_CALL SettingsService::QueryInterface(const Base::RofIid* iid, void** out) {
    if (!out) return Base::kRofFail;
    *out = nullptr;
    if (!iid || !(*iid == Base::IID_RofObject)) return Base::kRofNoInterface;
    AddRef();
    *out = static_cast<NSFRAMEWORK::ISettingsService*>(this);
    return Base::kRofOk;
}

rapidjson::Value* SettingsService::Find(const char* section, const char* key) {
    Sync();
    if (!values_.IsObject()) return nullptr;
    auto s = values_.FindMember(section);
    if (s == values_.MemberEnd() || !s->value.IsObject()) return nullptr;
    if (!key) return &s->value;
    auto k = s->value.FindMember(key);
    return k == s->value.MemberEnd() ? nullptr : &k->value;
}

int32_t HIX_ROF_CALL SettingsService::HasSection(const char* section) {
    if (!section) return 0;
    std::lock_guard<std::mutex> guard(lock_);
    return Find(section, nullptr) ? 1 : 0;
}

int32_t HIX_ROF_CALL SettingsService::HasKey(const char* section, const char* key) {
    if (!section || !key) return 0;
    std::lock_guard<std::mutex> guard(lock_);
    return Find(section, key) ? 1 : 0;
}

int32_t SettingsService::Read(const char* op, Kind kind, NSFRAMEWORK::SettingsError* e, const char* s,
                              const char* k, void* out) {
    int32_t code = 0;
    try {
        if (!e || !s || !k || !out) {
            code = kBadArgument;
            Report(e, code, std::string(op) + ": null argument");
            return code;
        }
        std::string text;
        bool hasText = false;
        {
            std::lock_guard<std::mutex> guard(lock_);
            const rapidjson::Value* v = Find(s, k);
            if (!v) {
                code = kMissingKey;
                Report(e, code, Describe(s, k) + " not found");
            } else if (v->IsObject() && v->HasMember("$error")) {
                const rapidjson::Value& err = (*v)["$error"];
                code = err.IsObject() && err.HasMember("code") && err["code"].IsInt() ? err["code"].GetInt() : -1;
                std::string message = err.IsObject() && err.HasMember("message") && err["message"].IsString()
                                          ? std::string(err["message"].GetString(), err["message"].GetStringLength())
                                          : std::string();
                Report(e, code, message);
            } else {
                bool ok = false;
                switch (kind) {
                case Kind::Bool:
                    if ((ok = v->IsBool())) *static_cast<uint8_t*>(out) = v->GetBool() ? 1 : 0;
                    break;
                case Kind::Int32:
                    if ((ok = v->IsInt())) *static_cast<int32_t*>(out) = v->GetInt();
                    break;
                case Kind::Int64:
                    if ((ok = v->IsInt64())) *static_cast<int64_t*>(out) = v->GetInt64();
                    break;
                case Kind::Double:
                    if ((ok = v->IsNumber())) *static_cast<double*>(out) = v->GetDouble();
                    break;
                case Kind::String:
                    if ((ok = v->IsString())) {
                        text.assign(v->GetString(), v->GetStringLength());
                        hasText = true;
                    }
                    break;
                case Kind::Json:
                    if (v->IsObject() && v->HasMember("$json") && (*v)["$json"].IsString()) {
                        const rapidjson::Value& raw = (*v)["$json"];
                        text.assign(raw.GetString(), raw.GetStringLength());
                        hasText = ok = true;
                    } else if (v->IsArray() || v->IsObject()) {
                        rapidjson::StringBuffer buffer;
                        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
                        v->Accept(writer);
                        text.assign(buffer.GetString(), buffer.GetSize());
                        hasText = ok = true;
                    }
                    break;
                }
                if (ok) {
                    Report(e, 0, std::string());
                } else {
                    code = kWrongType;
                    Report(e, code, Describe(s, k) + " holds " + KindName(*v) + ", which " + op + " does not read");
                }
            }
        }
        // The string is assigned outside the lock: the out-parameter is the caller's code.
        if (code == 0 && hasText)
            static_cast<NSFRAMEWORK::ISimpleString*>(out)->Assign(text.data(), static_cast<uint32_t>(text.size()));
        std::string trace = ConfigStore::Instance().Current()->settingsTraceFile;
        if (!trace.empty()) {
            RecordFile::AppendLine(trace, std::string("{\"op\":\"") + op + "\",\"section\":" + JsonText::Quote(s) +
                                              ",\"key\":" + JsonText::Quote(k) + ",\"code\":" +
                                              std::to_string(code) + "}");
        }
    } catch (...) {
        if (code == 0) code = kBadArgument;
    }
    return code;
}

int32_t SettingsService::Write(NSFRAMEWORK::SettingsError* e, const char* s, const char* k, const ValueBuilder& build) {
    if (!s || !k) {
        Report(e, kBadArgument, "null argument");
        return kBadArgument;
    }
    try {
        std::lock_guard<std::mutex> guard(lock_);
        Sync();
        auto& a = values_.GetAllocator();
        if (!values_.IsObject()) values_.SetObject();
        auto section = values_.FindMember(s);
        if (section == values_.MemberEnd() || !section->value.IsObject()) {
            if (section != values_.MemberEnd()) values_.RemoveMember(section);
            values_.AddMember(rapidjson::Value(s, a), rapidjson::Value(rapidjson::kObjectType), a);
            section = values_.FindMember(s);
        }
        rapidjson::Value value;
        build(value, a);
        auto key = section->value.FindMember(k);
        if (key != section->value.MemberEnd()) key->value = value;
        else section->value.AddMember(rapidjson::Value(k, a), value, a);
        Report(e, 0, std::string());
        return 0;
    } catch (...) {
        Report(e, kBadArgument, "out of memory");
        return kBadArgument;
    }
}

int32_t HIX_ROF_CALL SettingsService::SetInt64Value(NSFRAMEWORK::SettingsError* e, const char* s, const char* k,
                                                    int64_t v, int32_t) {
    return Write(e, s, k, [v](rapidjson::Value& out, Allocator&) { out.SetInt64(v); });
}

int32_t HIX_ROF_CALL SettingsService::SetBoolValue(NSFRAMEWORK::SettingsError* e, const char* s, const char* k,
                                                   bool v, int32_t) {
    return Write(e, s, k, [v](rapidjson::Value& out, Allocator&) { out.SetBool(v); });
}

int32_t HIX_ROF_CALL SettingsService::SetDoubleValue(NSFRAMEWORK::SettingsError* e, const char* s, const char* k,
                                                     double v, int32_t) {
    return Write(e, s, k, [v](rapidjson::Value& out, Allocator&) { out.SetDouble(v); });
}

int32_t HIX_ROF_CALL SettingsService::SetStringValue(NSFRAMEWORK::SettingsError* e, const char* s, const char* k,
                                                     const char* v, int32_t) {
    if (!v) {
        Report(e, kBadArgument, "null argument");
        return kBadArgument;
    }
    return Write(e, s, k, [v](rapidjson::Value& out, Allocator& a) { out.SetString(v, a); });
}

int32_t HIX_ROF_CALL SettingsService::SetJsonValue(NSFRAMEWORK::SettingsError* e, const char* s, const char* k,
                                                   const char* v, int32_t) {
    if (!v) {
        Report(e, kBadArgument, "null argument");
        return kBadArgument;
    }
    return Write(e, s, k, [v](rapidjson::Value& out, Allocator& a) {
        out.SetObject();
        out.AddMember("$json", rapidjson::Value(v, a), a);
    });
}

int32_t HIX_ROF_CALL SettingsService::RemoveKey(NSFRAMEWORK::SettingsError* e, const char* s, const char* k,
                                                int32_t) {
    if (!s || !k) {
        Report(e, kBadArgument, "null argument");
        return kBadArgument;
    }
    std::lock_guard<std::mutex> guard(lock_);
    rapidjson::Value* section = Find(s, nullptr);
    if (!section || !section->HasMember(k)) {
        Report(e, kMissingKey, Describe(s, k) + " not found");
        return kMissingKey;
    }
    section->RemoveMember(k);
    Report(e, 0, std::string());
    return 0;
}

int32_t HIX_ROF_CALL SettingsService::GetInt32Value(NSFRAMEWORK::SettingsError* e, const char* s, const char* k,
                                                    int32_t* out, int32_t) {
    return Read("GetInt32Value", Kind::Int32, e, s, k, out);
}

int32_t HIX_ROF_CALL SettingsService::GetInt64Value(NSFRAMEWORK::SettingsError* e, const char* s, const char* k,
                                                    int64_t* out, int32_t) {
    return Read("GetInt64Value", Kind::Int64, e, s, k, out);
}

int32_t HIX_ROF_CALL SettingsService::GetBoolValue(NSFRAMEWORK::SettingsError* e, const char* s, const char* k,
                                                   uint8_t* out, int32_t) {
    return Read("GetBoolValue", Kind::Bool, e, s, k, out);
}

int32_t HIX_ROF_CALL SettingsService::GetDoubleValue(NSFRAMEWORK::SettingsError* e, const char* s, const char* k,
                                                     double* out, int32_t) {
    return Read("GetDoubleValue", Kind::Double, e, s, k, out);
}

int32_t HIX_ROF_CALL SettingsService::GetStringValue(NSFRAMEWORK::SettingsError* e, const char* s, const char* k,
                                                     NSFRAMEWORK::ISimpleString* out, int32_t) {
    return Read("GetStringValue", Kind::String, e, s, k, out);
}

int32_t HIX_ROF_CALL SettingsService::GetJsonValue(NSFRAMEWORK::SettingsError* e, const char* s, const char* k,
                                                   NSFRAMEWORK::ISimpleString* out, int32_t) {
    return Read("GetJsonValue", Kind::Json, e, s, k, out);
}

}  // namespace hixfw
