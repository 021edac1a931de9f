#include "policy/CServicePolicyAnalysis.h"

#include <cstdint>
#include <utility>

#include "hostaccess/HostServices.h"
#include "hostaccess/SimpleString.h"
#include "json/CHixJsonSubRead.h"
#include "json/HixJsonTypes.h"
#include "json/internal/JsonLookup.h"
#include "log/ModuleLog.h"
#include "platform/Platform.h"
#include "util/StringUtil.h"

namespace hix {

using host::Cp936ToWide;
using host::Utf8ToWide;
using host::WideToCp936;
using log::kLevelFailure;
using log::kLevelProgress;

namespace {

constexpr const char* kSection = "client_management";
constexpr const wchar_t* kAnalysisPolicy = L"CServicePolicyAnalysis::AnalysisPolicy";
// The function name the white-list parse's log lines carry.
constexpr const wchar_t* kWhiteListParse = L"CServicePolicyAnalysis::AnalysisPolicy::<lambda_1>::operator ()";

// One run's calls into the settings service. The error record is shared by the run's calls
// and not cleared before each of them (the service writes the code of every read).
class SettingsReader {
public:
    explicit SettingsReader(NSFRAMEWORK::ISettingsService& settings) : settings_(settings) {}

    bool GetBool(const char* key, bool& value) {
        uint8_t out = 0;
        settings_.GetBoolValue(&error_, kSection, key, &out, 0);
        if (!Succeeded()) return false;
        value = out != 0;
        return true;
    }
    bool GetInt64(const char* key, int64_t& value) {
        int64_t out = 0;
        settings_.GetInt64Value(&error_, kSection, key, &out, 0);
        if (!Succeeded()) return false;
        value = out;
        return true;
    }
    bool GetString(const char* key, std::string& value) {
        NSFRAMEWORK::SimpleString out;
        settings_.GetStringValue(&error_, kSection, key, &out, 0);
        if (!Succeeded()) return false;
        value.swap(out.String());
        return true;
    }
    bool GetJson(const char* key, std::string& value) {
        NSFRAMEWORK::SimpleString out;
        settings_.GetJsonValue(&error_, kSection, key, &out, 0);
        if (!Succeeded()) return false;
        value.swap(out.String());
        return true;
    }

    // Logs the failure of the last read with the key's failure text.
    void LogFailure(const wchar_t* format) {
        HIX_LOG(kLevelFailure, kAnalysisPolicy, format, static_cast<int>(error_.code),
                Utf8ToWide(std::string(error_.message)).c_str());
    }

private:
    bool Succeeded() {
        error_.message[sizeof error_.message - 1] = '\0';
        return error_.code == 0;
    }

    NSFRAMEWORK::ISettingsService& settings_;
    NSFRAMEWORK::SettingsError error_{};
};

std::string Utf8ToCp936(const std::string& text) { return WideToCp936(Utf8ToWide(text)); }

}  // namespace

void CServicePolicyAnalysis::Init() {
    platform::LibraryHandle host = platform::FindLoadedLibrary(NSFRAMEWORK::kSettingsHostModule);
    if (!host) return;
    auto entry = reinterpret_cast<NSFRAMEWORK::GetServiceInterfaceFn>(
        platform::FindExport(host, NSFRAMEWORK::kGetServiceInterfaceExport));
    settingsEntry_.store(entry);
    HIX_LOG(kLevelProgress, L"CServicePolicyAnalysis::Init", L"GetServiceInterface:%d", entry ? 1 : 0);
}

void CServicePolicyAnalysis::AnalysisPolicy(const std::function<void(const WebUploadPolicy&)>& reloaded) {
    try {
        std::lock_guard<std::mutex> reload(reloadLock_);
        WebUploadPolicy fresh;
        NSFRAMEWORK::GetServiceInterfaceFn entry = settingsEntry_.load();
        NSFRAMEWORK::ISettingsService* settings = entry ? entry() : nullptr;
        if (settings) ReadPolicy(*settings, fresh);
        {
            std::lock_guard<std::mutex> lock(policyLock_);
            std::swap(policy_, fresh);
        }
        // `fresh` now holds the previous record and is freed outside the policy lock. Only a
        // reload writes the live record, and this one holds the reload lock: it is read here
        // without the policy lock, as the copies are.
        if (reloaded) reloaded(policy_);
    } catch (...) {
    }
}

void CServicePolicyAnalysis::ReadPolicy(NSFRAMEWORK::ISettingsService& settings, WebUploadPolicy& policy) {
    SettingsReader reader(settings);

    bool netProtection = false;
    if (!reader.GetBool("net_protection.enabled", netProtection)) {
        reader.LogFailure(L"net_protection.enabled failed, code=%d,msg=%s");
        return;
    }
    bool webUpload = false;
    if (!reader.GetBool("net_protection.web_upload.enabled", webUpload)) {
        reader.LogFailure(L"net_protection.web_upload.enabled failed, code=%d,msg=%s");
        return;
    }
    if (!netProtection || !webUpload) {
        policy.enabled = false;
        HIX_LOG(kLevelProgress, kAnalysisPolicy,
                L"net_protection.web_upload.enabled is false, so not control uploadFile, "
                L"net_protection.enabled=%d, net_protection.web_upload.enabled=%d",
                netProtection ? 1 : 0, webUpload ? 1 : 0);
        return;
    }
    policy.enabled = true;

    // The policy's keys in the order they are read; a key that cannot be read is logged and
    // leaves its field as it was.
    enum class Kind { Bool, Int64, Json, String };
    struct Value {
        bool flag = false;
        int64_t number = 0;
        std::string text;
    };
    struct Key {
        const char* name;
        Kind kind;
        const wchar_t* success;
        const wchar_t* failure;
        void (*apply)(WebUploadPolicy& policy, const Value& value);
    };
    static const Key kKeys[] = {
        {"net_protection.web_upload.large_file.enabled", Kind::Bool,
         L"net_protection.web_upload.large_file.enabled success, value is %d",
         L"net_protection.web_upload.large_file.enabled failed, code=%d,msg=%s",
         [](WebUploadPolicy& p, const Value& v) { p.largeFileEnabled = v.flag; }},
        {"net_protection.web_upload.large_file.max_value", Kind::Int64,
         L"net_protection.web_upload.large_file.max_value success, value is %I64d",
         L"net_protection.web_upload.large_file.max_value failed, code=%d,msg=%s",
         [](WebUploadPolicy& p, const Value& v) {
             p.largeFileMaxMB = static_cast<uint32_t>(static_cast<uint64_t>(v.number));
         }},
        {"net_protection.web_upload.large_file.permit", Kind::Int64,
         L"net_protection.web_upload.large_file.permit success, value is %I64d",
         L"net_protection.web_upload.large_file.permit failed, code=%d,msg=%s",
         [](WebUploadPolicy& p, const Value& v) { p.largeFilePermit = v.number == 1; }},
        {"net_protection.web_upload.white_list.list", Kind::Json,
         L"net_protection.web_upload.white_list.list success, content is %s",
         L"net_protection.web_upload.white_list.list failed, code=%d,msg=%s",
         [](WebUploadPolicy& p, const Value& v) { ParseWhiteUrlList(v.text, p.whiteUrlList); }},
        {"net_protection.web_upload.dlp.enabled", Kind::Bool,
         L"net_protection.web_upload.dlp.enabled success, value is %d",
         L"net_protection.web_upload.dlp.enabled failed, code=%d,msg=%s",
         [](WebUploadPolicy& p, const Value& v) { p.dlpEnabled = v.flag; }},
        {"net_protection.web_upload.message.enabled", Kind::Bool,
         L"net_protection.web_upload.message.enabled success, value is %d",
         L"net_protection.web_upload.message.enabled failed, code=%d,msg=%s",
         [](WebUploadPolicy& p, const Value& v) { p.messageEnabled = v.flag; }},
        {"net_protection.web_upload.message", Kind::String, L"net_protection.web_upload.message success, value is %s",
         L"net_protection.web_upload.message failed, code=%d,msg=%s",
         [](WebUploadPolicy& p, const Value& v) { p.message = v.text; }},
    };

    for (const Key& key : kKeys) {
        Value value;
        bool read = false;
        switch (key.kind) {
            case Kind::Bool: read = reader.GetBool(key.name, value.flag); break;
            case Kind::Int64: read = reader.GetInt64(key.name, value.number); break;
            case Kind::Json: read = reader.GetJson(key.name, value.text); break;
            case Kind::String: read = reader.GetString(key.name, value.text); break;
        }
        if (!read) {
            reader.LogFailure(key.failure);
            continue;
        }
        key.apply(policy, value);
        switch (key.kind) {
            case Kind::Bool: HIX_LOG(kLevelProgress, kAnalysisPolicy, key.success, value.flag ? 1 : 0); break;
            case Kind::Int64:
                HIX_LOG(kLevelProgress, kAnalysisPolicy, key.success, static_cast<long long>(value.number));
                break;
            case Kind::Json:
            case Kind::String: HIX_LOG(kLevelProgress, kAnalysisPolicy, key.success, Utf8ToWide(value.text).c_str()); break;
        }
    }
}

// Each element object gives one entry: "url" split into host, port and path, "type" as it
// stands (both from UTF-8 to code page 936). A root that is not an array, elements that are
// not objects, and elements without a host in their "url", give nothing.
bool CServicePolicyAnalysis::ParseWhiteUrlList(const std::string& text, std::vector<WhiteUrlEntry>& list) {
    HixJsonDocument document;
    if (!json::ParseText(document, text.c_str())) return false;
    if (!document.IsArray()) return true;
    CHixJsonSubRead root(document);
    const int size = root.GetSize();
    for (int index = 0; index < size; ++index) {
        const HixJsonValue& element = root.GetObjectAt(static_cast<unsigned>(index));
        if (!element.IsObject()) continue;
        CHixJsonSubRead item(element);
        WhiteUrlEntry entry;
        std::string url = Utf8ToCp936(item.GetString("url"));
        size_t slash = url.find('/');
        if (slash != std::string::npos) {
            entry.path = url.substr(slash + 1);
            size_t question = entry.path.find('?');
            if (question != std::string::npos) entry.path.erase(question);
            url.erase(slash);
        }
        size_t colon = url.find(':');
        if (colon != std::string::npos) {
            entry.port = static_cast<uint32_t>(ReadLeadingDecimal(url.substr(colon + 1)));
            url.erase(colon);
        }
        // No host to compare (no "url", one that is not text, or an empty host part): the
        // entry would white-list requests without a Host header, so it matches nothing.
        if (url.empty()) {
            HIX_LOG(kLevelProgress, L"CServicePolicyAnalysis::ParseWhiteUrlList",
                    L"white-list entry %d has no readable url, ignored", index);
            continue;
        }
        entry.url = url;
        entry.type = Utf8ToCp936(item.GetString("type"));
        HIX_LOG(kLevelProgress, kWhiteListParse, L"url:%s,path:%s,port:%u", Cp936ToWide(entry.url).c_str(),
                Cp936ToWide(entry.path).c_str(), entry.port);
        list.push_back(std::move(entry));
    }
    return true;
}

void CServicePolicyAnalysis::GetPolicy(WebUploadPolicy& out) {
    try {
        std::lock_guard<std::mutex> lock(policyLock_);
        if (&out == &policy_) return;
        out = policy_;
    } catch (...) {
    }
}

}  // namespace hix
