#include "hixhost/HostConfig.h"
#include "hixhost/Utf8Path.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "framework/common/FrameworkNames.h"
#include "framework/common/Sha256.h"

namespace hixhost {
namespace {

rapidjson::Value Text(const std::string& s, rapidjson::Document::AllocatorType& a) {
    return rapidjson::Value(s.data(), static_cast<rapidjson::SizeType>(s.size()), a);
}

std::string Utf8Of(const std::filesystem::path& p) {
#if defined(_WIN32)
    return p.u8string();
#else
    return p.string();
#endif
}

}  // namespace

HostConfig::HostConfig() : doc_(new rapidjson::Document()) {
    doc_->SetObject();
    for (const char* f : {hixfw::kTervoFile, hixfw::kRofBaseFile, hixfw::kCoreFile, hixfw::kTrustFile,
                          hixfw::kNotifierFile, hixfw::kRelayFile, hixfw::kTalvexFile})
        SetLibraryPresent(f, true);
    for (const char* s : {"module.core", "module.tervo", "module.notifier", "module.relay"}) SetServicePresent(s, true);
    Object(*doc_, "interfaces");
    Object(*doc_, "settings");
}

HostConfig::HostConfig(const HostConfig& other) : doc_(new rapidjson::Document()) {
    doc_->CopyFrom(*other.doc_, doc_->GetAllocator());
}

HostConfig& HostConfig::operator=(const HostConfig& other) {
    if (this != &other) {
        std::unique_ptr<rapidjson::Document> copy(new rapidjson::Document());
        copy->CopyFrom(*other.doc_, copy->GetAllocator());
        doc_ = std::move(copy);
    }
    return *this;
}

HostConfig HostConfig::ForWorkFolder(const std::string& folder) {
    HostConfig c;
    std::filesystem::path root = PathOf(folder);
    std::error_code ec;
    std::filesystem::create_directories(root / "program", ec);
    std::filesystem::create_directories(root / "logsettings", ec);
    c.SetProgramFolder(Utf8Of(root / "program"));
    c.SetLogSettingsFolder(Utf8Of(root / "logsettings"));
    c.SetLogFile(Utf8Of(root / "host.log"));
    c.SetReportFile(Utf8Of(root / "reports.jsonl"));
    c.SetPopupFile(Utf8Of(root / "popups.jsonl"));
    c.SetSettingsTraceFile(Utf8Of(root / "settings-reads.jsonl"));
    return c;
}

bool HostConfig::FromJson(const std::string& text, HostConfig& out, std::string* error) {
    std::unique_ptr<rapidjson::Document> doc(new rapidjson::Document());
    doc->Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (doc->HasParseError() || !doc->IsObject()) {
        if (error) *error = "the host configuration is not a JSON object (offset " + std::to_string(doc->GetErrorOffset()) + ")";
        return false;
    }
    out.doc_ = std::move(doc);
    return true;
}

bool HostConfig::FromFile(const std::string& path, HostConfig& out, std::string* error) {
    std::ifstream in(PathOf(path), std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return FromJson(text.str(), out, error);
}

std::string HostConfig::ToJson() const {
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    doc_->Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

rapidjson::Value& HostConfig::Object(rapidjson::Value& parent, const char* name) {
    auto& a = doc_->GetAllocator();
    auto it = parent.FindMember(name);
    if (it == parent.MemberEnd()) {
        parent.AddMember(rapidjson::Value(name, a), rapidjson::Value(rapidjson::kObjectType), a);
        it = parent.FindMember(name);
    } else if (!it->value.IsObject()) {
        it->value.SetObject();
    }
    return it->value;
}

HostConfig& HostConfig::SetMember(const char* object, const char* name, rapidjson::Value value) {
    auto& a = doc_->GetAllocator();
    rapidjson::Value& o = Object(*doc_, object);
    auto it = o.FindMember(name);
    if (it != o.MemberEnd()) it->value = value;
    else o.AddMember(rapidjson::Value(name, a), value, a);
    return *this;
}

std::string HostConfig::GetString(const char* object, const char* name) const {
    auto o = doc_->FindMember(object);
    if (o == doc_->MemberEnd() || !o->value.IsObject()) return std::string();
    auto it = o->value.FindMember(name);
    if (it == o->value.MemberEnd() || !it->value.IsString()) return std::string();
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

HostConfig& HostConfig::SetProgramFolder(const std::string& p) { return SetMember("folders", "program", Text(p, doc_->GetAllocator())); }
HostConfig& HostConfig::SetLogSettingsFolder(const std::string& p) { return SetMember("folders", "logSettings", Text(p, doc_->GetAllocator())); }
HostConfig& HostConfig::SetLogFile(const std::string& p) { return SetMember("files", "log", Text(p, doc_->GetAllocator())); }
HostConfig& HostConfig::SetReportFile(const std::string& p) { return SetMember("files", "report", Text(p, doc_->GetAllocator())); }
HostConfig& HostConfig::SetPopupFile(const std::string& p) { return SetMember("files", "popup", Text(p, doc_->GetAllocator())); }
HostConfig& HostConfig::SetSettingsTraceFile(const std::string& p) { return SetMember("files", "settingsTrace", Text(p, doc_->GetAllocator())); }
std::string HostConfig::ProgramFolder() const { return GetString("folders", "program"); }
std::string HostConfig::LogSettingsFolder() const { return GetString("folders", "logSettings"); }
std::string HostConfig::LogFile() const { return GetString("files", "log"); }
std::string HostConfig::ReportFile() const { return GetString("files", "report"); }
std::string HostConfig::PopupFile() const { return GetString("files", "popup"); }
std::string HostConfig::SettingsTraceFile() const { return GetString("files", "settingsTrace"); }

HostConfig& HostConfig::SetLibraryPresent(const std::string& f, bool present) {
    return SetMember("libraries", f.c_str(), rapidjson::Value(present));
}
HostConfig& HostConfig::SetServicePresent(const std::string& n, bool present) {
    return SetMember("services", n.c_str(), rapidjson::Value(present));
}
HostConfig& HostConfig::SetInterfacePresent(const std::string& n, bool present) {
    return SetMember("interfaces", n.c_str(), rapidjson::Value(present));
}

bool HostConfig::LibraryPresent(const std::string& fileName) const {
    auto o = doc_->FindMember("libraries");
    if (o == doc_->MemberEnd() || !o->value.IsObject()) return true;
    auto it = o->value.FindMember(fileName.c_str());
    return it == o->value.MemberEnd() || !it->value.IsBool() || it->value.GetBool();
}

rapidjson::Value& HostConfig::SettingsSection(const std::string& section) {
    return Object(Object(*doc_, "settings"), section.c_str());
}

HostConfig& HostConfig::SetSetting(const std::string& section, const std::string& key, rapidjson::Value value) {
    auto& a = doc_->GetAllocator();
    rapidjson::Value& s = SettingsSection(section);
    auto it = s.FindMember(key.c_str());
    if (it != s.MemberEnd()) it->value = value;
    else s.AddMember(Text(key, a), value, a);
    return *this;
}

HostConfig& HostConfig::SetBool(const std::string& k, bool v, const std::string& s) { return SetSetting(s, k, rapidjson::Value(v)); }
HostConfig& HostConfig::SetInt64(const std::string& k, int64_t v, const std::string& s) {
    return SetSetting(s, k, rapidjson::Value(static_cast<int64_t>(v)));
}
HostConfig& HostConfig::SetDouble(const std::string& k, double v, const std::string& s) { return SetSetting(s, k, rapidjson::Value(v)); }
HostConfig& HostConfig::SetString(const std::string& k, const std::string& v, const std::string& s) {
    return SetSetting(s, k, Text(v, doc_->GetAllocator()));
}

HostConfig& HostConfig::SetJson(const std::string& k, const std::string& jsonText, const std::string& s) {
    rapidjson::Document parsed;
    parsed.Parse(jsonText.c_str(), jsonText.size());
    if (parsed.HasParseError() || !(parsed.IsArray() || parsed.IsObject())) return SetRawJson(k, jsonText, s);
    rapidjson::Value value;
    value.CopyFrom(parsed, doc_->GetAllocator());
    return SetSetting(s, k, std::move(value));
}

HostConfig& HostConfig::SetRawJson(const std::string& k, const std::string& text, const std::string& s) {
    auto& a = doc_->GetAllocator();
    rapidjson::Value value(rapidjson::kObjectType);
    value.AddMember("$json", Text(text, a), a);
    return SetSetting(s, k, std::move(value));
}

HostConfig& HostConfig::SetError(const std::string& k, int32_t code, const std::string& message, const std::string& s) {
    auto& a = doc_->GetAllocator();
    rapidjson::Value error(rapidjson::kObjectType);
    error.AddMember("code", rapidjson::Value(code), a);
    error.AddMember("message", Text(message, a), a);
    rapidjson::Value value(rapidjson::kObjectType);
    value.AddMember("$error", error, a);
    return SetSetting(s, k, std::move(value));
}

HostConfig& HostConfig::RemoveSetting(const std::string& k, const std::string& s) {
    SettingsSection(s).RemoveMember(k.c_str());
    return *this;
}

HostConfig& HostConfig::ClearSettings() {
    Object(*doc_, "settings").RemoveAllMembers();
    return *this;
}

HostConfig& HostConfig::SetPopupPermission(int32_t answer) { return SetMember("popup", "permission", rapidjson::Value(answer)); }
HostConfig& HostConfig::SetShowWindowStatus(int32_t status) { return SetMember("popup", "showStatus", rapidjson::Value(status)); }

HostConfig& HostConfig::SetPopupAnswer(uint32_t num, int32_t actionType, uint32_t windowId, const std::string& key) {
    auto& a = doc_->GetAllocator();
    rapidjson::Value answer(rapidjson::kObjectType);
    answer.AddMember("enabled", true, a);
    answer.AddMember("num", num, a);
    answer.AddMember("actionType", actionType, a);
    answer.AddMember("windowId", windowId, a);
    answer.AddMember("key", Text(key, a), a);
    return SetMember("popup", "answer", std::move(answer));
}

HostConfig& HostConfig::ClearPopupAnswer() {
    Object(*doc_, "popup").RemoveMember("answer");
    return *this;
}

HostConfig& HostConfig::SetReportAnswer(int32_t code, const std::string& message) {
    SetMember("report", "code", rapidjson::Value(code));
    return SetMember("report", "message", Text(message, doc_->GetAllocator()));
}

HostConfig& HostConfig::PinSha256(const std::string& hexDigest) {
    auto& a = doc_->GetAllocator();
    rapidjson::Value& sig = Object(*doc_, "signature");
    auto it = sig.FindMember("pinnedSha256");
    if (it == sig.MemberEnd() || !it->value.IsArray()) {
        sig.RemoveMember("pinnedSha256");
        sig.AddMember("pinnedSha256", rapidjson::Value(rapidjson::kArrayType), a);
        it = sig.FindMember("pinnedSha256");
    }
    it->value.PushBack(Text(hexDigest, a), a);
    return *this;
}

bool HostConfig::PinFile(const std::string& path) {
    std::ifstream in(PathOf(path), std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    PinSha256(hixfw::Sha256::HexOf(bytes.str()));
    return true;
}

HostConfig& HostConfig::ClearPins() {
    Object(*doc_, "signature").RemoveMember("pinnedSha256");
    return *this;
}

HostConfig& HostConfig::SetSignatureWaived(bool waived) { return SetMember("signature", "waived", rapidjson::Value(waived)); }
bool HostConfig::SignatureWaived() const {
    auto o = doc_->FindMember("signature");
    if (o == doc_->MemberEnd() || !o->value.IsObject()) return false;
    auto it = o->value.FindMember("waived");
    return it != o->value.MemberEnd() && it->value.IsBool() && it->value.GetBool();
}

std::string HostConfig::StringSetting(const std::string& key, const std::string& section) const {
    auto settings = doc_->FindMember("settings");
    if (settings == doc_->MemberEnd() || !settings->value.IsObject()) return std::string();
    auto s = settings->value.FindMember(section.c_str());
    if (s == settings->value.MemberEnd() || !s->value.IsObject()) return std::string();
    auto m = s->value.FindMember(key.c_str());
    if (m == s->value.MemberEnd()) return std::string();
    const rapidjson::Value* v = &m->value;
    if (v->IsObject()) {
        auto typed = v->FindMember("value");
        if (typed == v->MemberEnd()) return std::string();
        v = &typed->value;
    }
    return v->IsString() ? std::string(v->GetString(), v->GetStringLength()) : std::string();
}
HostConfig& HostConfig::SetLogWriteAnswer(int32_t answer) { return SetMember("log", "writeAnswer", rapidjson::Value(answer)); }
HostConfig& HostConfig::SetFailAllocations(bool fail) { return SetMember("memory", "failAllocations", rapidjson::Value(fail)); }
HostConfig& HostConfig::SetProcessRole(uint32_t role) { return SetMember("kernel", "processRole", rapidjson::Value(role)); }

}  // namespace hixhost
