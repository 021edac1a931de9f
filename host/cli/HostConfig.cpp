#include "HostConfig.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "hixhost/HostEnvironment.h"

namespace hixcli {

namespace {

enum class Kind { kString, kBool, kInt, kObject, kArray, kSwitches, kSettingBool, kSettingInt, kSettingString, kSettingJson };

struct MemberRule {
    const char* path;  // members joined by '/'
    Kind kind;
};

// The members the host and the module read, with the type each must have. A member of
// another type would be ignored and its default used (a policy switch written as the text
// "true" would switch protection off): it is refused instead.
const MemberRule kRules[] = {
    {"folders", Kind::kObject}, {"folders/program", Kind::kString}, {"folders/logSettings", Kind::kString},
    {"files", Kind::kObject}, {"files/log", Kind::kString}, {"files/report", Kind::kString},
    {"files/popup", Kind::kString}, {"files/settingsTrace", Kind::kString},
    {"libraries", Kind::kSwitches}, {"services", Kind::kSwitches}, {"interfaces", Kind::kSwitches},
    {"log", Kind::kObject}, {"log/writeAnswer", Kind::kInt},
    {"memory", Kind::kObject}, {"memory/failAllocations", Kind::kBool},
    {"kernel", Kind::kObject}, {"kernel/processRole", Kind::kInt},
    {"popup", Kind::kObject}, {"popup/permission", Kind::kInt}, {"popup/showStatus", Kind::kInt},
    {"popup/answer", Kind::kObject}, {"popup/answer/enabled", Kind::kBool}, {"popup/answer/num", Kind::kInt},
    {"popup/answer/actionType", Kind::kInt}, {"popup/answer/windowId", Kind::kInt}, {"popup/answer/key", Kind::kString},
    {"report", Kind::kObject}, {"report/code", Kind::kInt}, {"report/message", Kind::kString},
    {"signature", Kind::kObject}, {"signature/waived", Kind::kBool}, {"signature/pinnedSha256", Kind::kArray},
    {"settings", Kind::kObject}, {"settings/client_management", Kind::kObject},
    {"settings/client_management/net_protection.enabled", Kind::kSettingBool},
    {"settings/client_management/net_protection.web_upload.enabled", Kind::kSettingBool},
    {"settings/client_management/net_protection.web_upload.large_file.enabled", Kind::kSettingBool},
    {"settings/client_management/net_protection.web_upload.large_file.max_value", Kind::kSettingInt},
    {"settings/client_management/net_protection.web_upload.large_file.permit", Kind::kSettingInt},
    {"settings/client_management/net_protection.web_upload.white_list.list", Kind::kSettingJson},
    {"settings/client_management/net_protection.web_upload.dlp.enabled", Kind::kSettingBool},
    {"settings/client_management/net_protection.web_upload.message.enabled", Kind::kSettingBool},
    {"settings/client_management/net_protection.web_upload.message", Kind::kSettingString},
};

// The test hooks of the settings service: {"$error": {...}} and {"$json": "..."}.
bool IsSettingHook(const rapidjson::Value& v) {
    return v.IsObject() && v.MemberCount() == 1 && (v.HasMember("$error") || (v.HasMember("$json") && v["$json"].IsString()));
}

bool HasKind(const rapidjson::Value& v, Kind kind) {
    switch (kind) {
    case Kind::kString: return v.IsString();
    case Kind::kBool: return v.IsBool();
    case Kind::kInt: return v.IsInt64();
    case Kind::kObject: return v.IsObject();
    case Kind::kArray: {
        if (!v.IsArray()) return false;
        for (const auto& e : v.GetArray())
            if (!e.IsString()) return false;
        return true;
    }
    case Kind::kSwitches: {
        if (!v.IsObject()) return false;
        for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it)
            if (!it->value.IsBool()) return false;
        return true;
    }
    case Kind::kSettingBool: return v.IsBool() || IsSettingHook(v);
    case Kind::kSettingInt: return v.IsInt64() || IsSettingHook(v);
    case Kind::kSettingString: return v.IsString() || IsSettingHook(v);
    case Kind::kSettingJson: return v.IsArray() || v.IsObject();
    }
    return false;
}

const char* KindText(Kind kind) {
    switch (kind) {
    case Kind::kString: return "a string";
    case Kind::kBool: return "true or false";
    case Kind::kInt: return "an integer";
    case Kind::kObject: return "an object";
    case Kind::kArray: return "an array of strings";
    case Kind::kSwitches: return "an object of true/false members";
    case Kind::kSettingBool: return "true or false (a bool setting)";
    case Kind::kSettingInt: return "an integer (an int64 setting)";
    case Kind::kSettingString: return "a string (a string setting)";
    case Kind::kSettingJson: return "an array or object (a JSON setting)";
    }
    return "";
}

// Deeper than this, a configuration is refused: the framework copies and writes the
// document recursively.
constexpr std::size_t kMaxDepth = 64;

// Nesting depth of a value (1 for a scalar), measured without recursion.
std::size_t Depth(const rapidjson::Value& root) {
    std::vector<std::pair<const rapidjson::Value*, std::size_t>> stack{{&root, 1}};
    std::size_t deepest = 0;
    while (!stack.empty()) {
        auto [v, depth] = stack.back();
        stack.pop_back();
        if (depth > deepest) deepest = depth;
        if (depth > kMaxDepth) break;
        if (v->IsObject())
            for (auto it = v->MemberBegin(); it != v->MemberEnd(); ++it) stack.push_back({&it->value, depth + 1});
        else if (v->IsArray())
            for (const auto& e : v->GetArray()) stack.push_back({&e, depth + 1});
    }
    return deepest;
}

// The first member of a wrong type, as "member "a/b" must be ...".
bool CheckTypes(const rapidjson::Value& root, std::string& why) {
    for (const MemberRule& rule : kRules) {
        const rapidjson::Value* v = &root;
        std::string path = rule.path;
        std::size_t start = 0;
        bool present = true;
        while (present && start <= path.size()) {
            std::size_t slash = path.find('/', start);
            std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            auto it = v->IsObject() ? v->FindMember(name.c_str()) : v->MemberEnd();
            if (!v->IsObject() || it == v->MemberEnd()) present = false;
            else v = &it->value;
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        if (present && !HasKind(*v, rule.kind)) {
            why = std::string("member \"") + rule.path + "\" must be " + KindText(rule.kind);
            return false;
        }
    }
    return true;
}

}  // namespace

bool HostConfig::Load(const std::string& file, std::string& error) {
    path = file;
    if (!IsRegularFileOrMissing(file)) {
        error = "cannot read the host configuration " + file + ": not a regular file";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read the host configuration " + file + ": " + std::strerror(errno);
        if (file == DefaultPath()) error += " (make demo lays it out; or name one with --config)";
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    rapidjson::Document doc;
    // The iterative parser: nesting however deep takes no stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (doc.HasParseError()) {
        error = "bad host configuration " + file + ": " + rapidjson::GetParseError_En(doc.GetParseError()) +
                " at offset " + std::to_string(doc.GetErrorOffset());
        return false;
    }
    if (!doc.IsObject()) {
        error = "bad host configuration " + file + ": not a JSON object";
        return false;
    }
    std::string why;
    if (Depth(doc) > kMaxDepth) {
        error = "bad host configuration " + file + ": nested deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
    if (!CheckTypes(doc, why)) {
        error = "bad host configuration " + file + ": " + why;
        return false;
    }
    host.Document().Swap(doc);
    logFile = host.LogFile();
    reportFile = host.ReportFile();
    popupFile = host.PopupFile();
    programFolder = host.ProgramFolder();
    logSettingsFolder = host.LogSettingsFolder();
    signatureWaived = host.SignatureWaived();
    message = host.StringSetting("net_protection.web_upload.message");
    return true;
}

bool HostConfig::IsRegularFileOrMissing(const std::string& file) {
    struct stat st {};
    if (stat(file.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
    return S_ISREG(st.st_mode);
}

std::string HostConfig::ExecutableFolder() { return hixhost::HostEnvironment::DefaultLibraryFolder(); }

std::string HostConfig::DefaultPath() { return ExecutableFolder() + "/../demo/host-config.json"; }

}  // namespace hixcli
