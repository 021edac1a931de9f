// ISettingsService of the host module "talvex.ext", over "settings" of the configuration:
// an object of sections, each an object of keys. A key's JSON value gives its type:
//   true/false                   -> GetBoolValue
//   integer                      -> GetInt64Value (GetInt32Value when it fits), GetDoubleValue
//   other number                 -> GetDoubleValue
//   string                       -> GetStringValue (bytes as given, through ISimpleString::Assign)
//   array or object              -> GetJsonValue (its compact JSON text)
//   {"$json": "text"}            -> GetJsonValue answers the text as it stands (may be no JSON)
//   {"$error": {"code": N, "message": "M"}} -> every read fails with code N and message M
// Failures: kMissingKey for a missing section or key, kWrongType for a value of another type,
// kBadArgument for a null argument; the code is the answer and is written to the error record
// with a UTF-8 message. Success writes code 0 and an empty message. The output is touched
// only on success. Set and RemoveKey change the values until the next configuration.
// With "files.settingsTrace" set, every read is appended there as one JSON line
// {"op":"GetBoolValue","section":"...","key":"...","code":0}.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <rapidjson/document.h>

#include "framework/common/FrameworkConfig.h"
#include "hixsdk/HixFramework.h"

namespace hixfw {

class SettingsService final : public NSFRAMEWORK::ISettingsService {
public:
    static constexpr int32_t kMissingKey = 1;
    static constexpr int32_t kWrongType = 2;
    static constexpr int32_t kBadArgument = 3;

    // The one object of the library; never destroyed.
    static SettingsService& Instance();


    // ISmartUnknown: the object lives as long as the process; QueryInterface answers the
    // generic object id only.
    uint32_t HIX_ROF_CALL AddRef() override { return ++refs_; }
    uint32_t HIX_ROF_CALL Release() override { return --refs_; }
    int32_t HIX_ROF_CALL QueryInterface(const Base::RofIid* iid, void** out) override;

    // ISettingsService
    int32_t HIX_ROF_CALL GetServiceVersion() override { return 1; }
    int32_t HIX_ROF_CALL HasSection(const char* section) override;
    int32_t HIX_ROF_CALL HasKey(const char* section, const char* key) override;
    int32_t HIX_ROF_CALL SetInt64Value(NSFRAMEWORK::SettingsError* e, const char* s, const char* k, int64_t v, int32_t r) override;
    int32_t HIX_ROF_CALL SetBoolValue(NSFRAMEWORK::SettingsError* e, const char* s, const char* k, bool v, int32_t r) override;
    int32_t HIX_ROF_CALL SetDoubleValue(NSFRAMEWORK::SettingsError* e, const char* s, const char* k, double v, int32_t r) override;
    int32_t HIX_ROF_CALL SetStringValue(NSFRAMEWORK::SettingsError* e, const char* s, const char* k, const char* v, int32_t r) override;
    int32_t HIX_ROF_CALL SetJsonValue(NSFRAMEWORK::SettingsError* e, const char* s, const char* k, const char* v, int32_t r) override;
    int32_t HIX_ROF_CALL RemoveKey(NSFRAMEWORK::SettingsError* e, const char* s, const char* k, int32_t r) override;
    int32_t HIX_ROF_CALL Subscribe(const char*, void*) override { return Base::kRofOk; }
    int32_t HIX_ROF_CALL Unsubscribe(const char*, void*) override { return Base::kRofOk; }
    int32_t HIX_ROF_CALL Commit() override { return Base::kRofOk; }
    int32_t HIX_ROF_CALL Reload() override { return Base::kRofOk; }
    int32_t HIX_ROF_CALL GetInt32Value(NSFRAMEWORK::SettingsError* e, const char* s, const char* k, int32_t* out, int32_t r) override;
    int32_t HIX_ROF_CALL GetInt64Value(NSFRAMEWORK::SettingsError* e, const char* s, const char* k, int64_t* out, int32_t r) override;
    int32_t HIX_ROF_CALL GetBoolValue(NSFRAMEWORK::SettingsError* e, const char* s, const char* k, uint8_t* out, int32_t r) override;
    int32_t HIX_ROF_CALL GetDoubleValue(NSFRAMEWORK::SettingsError* e, const char* s, const char* k, double* out, int32_t r) override;
    int32_t HIX_ROF_CALL GetStringValue(NSFRAMEWORK::SettingsError* e, const char* s, const char* k, NSFRAMEWORK::ISimpleString* out, int32_t r) override;
    int32_t HIX_ROF_CALL GetJsonValue(NSFRAMEWORK::SettingsError* e, const char* s, const char* k, NSFRAMEWORK::ISimpleString* out, int32_t r) override;

private:
    enum class Kind { Bool, Int32, Int64, Double, String, Json };
    SettingsService() = default;
    ~SettingsService() = default;

    // Reads one value of the kind into the output; answers the code.
    int32_t Read(const char* op, Kind kind, NSFRAMEWORK::SettingsError* e, const char* s, const char* k, void* out);
    using Allocator = rapidjson::Document::AllocatorType;
    using ValueBuilder = std::function<void(rapidjson::Value&, Allocator&)>;
    int32_t Write(NSFRAMEWORK::SettingsError* e, const char* s, const char* k, const ValueBuilder& build);
    rapidjson::Value* Find(const char* section, const char* key);
    // Under lock_: takes the values of the configuration in force when it is not the one
    // the values came from.
    void Sync();

    std::mutex lock_;
    rapidjson::Document values_;
    std::shared_ptr<const FrameworkConfig> loadedFrom_;
    std::atomic<uint32_t> refs_{1};
};

}  // namespace hixfw
