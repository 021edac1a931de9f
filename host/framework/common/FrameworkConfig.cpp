#include "framework/common/FrameworkConfig.h"

#include <cctype>

#include <rapidjson/error/en.h>

namespace hixfw {
namespace {

const rapidjson::Value* Member(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject()) return nullptr;
    auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

void ReadString(const rapidjson::Value& object, const char* name, std::string& out) {
    const rapidjson::Value* v = Member(object, name);
    if (v && v->IsString()) out.assign(v->GetString(), v->GetStringLength());
}

void ReadBool(const rapidjson::Value& object, const char* name, bool& out) {
    const rapidjson::Value* v = Member(object, name);
    if (v && v->IsBool()) out = v->GetBool();
}

void ReadInt32(const rapidjson::Value& object, const char* name, int32_t& out) {
    const rapidjson::Value* v = Member(object, name);
    if (v && v->IsInt()) out = v->GetInt();
}

void ReadUint32(const rapidjson::Value& object, const char* name, uint32_t& out) {
    const rapidjson::Value* v = Member(object, name);
    if (v && v->IsUint()) out = v->GetUint();
    else if (v && v->IsInt()) out = static_cast<uint32_t>(v->GetInt());
}

// Members of "object" whose value is false.
void ReadSwitchedOff(const rapidjson::Value& root, const char* name, std::set<std::string>& out) {
    const rapidjson::Value* v = Member(root, name);
    if (!v || !v->IsObject()) return;
    for (auto it = v->MemberBegin(); it != v->MemberEnd(); ++it)
        if (it->value.IsBool() && !it->value.GetBool())
            out.insert(std::string(it->name.GetString(), it->name.GetStringLength()));
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

bool FrameworkConfig::Parse(const char* jsonText, FrameworkConfig& out, std::string* error) {
    auto doc = std::make_shared<rapidjson::Document>();
    doc->Parse<rapidjson::kParseIterativeFlag>(jsonText ? jsonText : "");
    if (doc->HasParseError() || !doc->IsObject()) {
        if (error) {
            *error = doc->HasParseError() ? std::string(rapidjson::GetParseError_En(doc->GetParseError())) +
                                                " at offset " + std::to_string(doc->GetErrorOffset())
                                          : std::string("the configuration is not a JSON object");
        }
        return false;
    }
    FrameworkConfig c;
    const rapidjson::Value& root = *doc;
    if (const rapidjson::Value* v = Member(root, "folders")) {
        ReadString(*v, "program", c.programFolder);
        ReadString(*v, "logSettings", c.logSettingsFolder);
    }
    if (const rapidjson::Value* v = Member(root, "files")) {
        ReadString(*v, "log", c.logFile);
        ReadString(*v, "report", c.reportFile);
        ReadString(*v, "popup", c.popupFile);
        ReadString(*v, "settingsTrace", c.settingsTraceFile);
    }
    ReadSwitchedOff(root, "services", c.servicesOff);
    ReadSwitchedOff(root, "interfaces", c.interfacesOff);
    if (const rapidjson::Value* v = Member(root, "log")) ReadInt32(*v, "writeAnswer", c.logWriteAnswer);
    if (const rapidjson::Value* v = Member(root, "memory")) ReadBool(*v, "failAllocations", c.failAllocations);
    if (const rapidjson::Value* v = Member(root, "kernel")) ReadUint32(*v, "processRole", c.processRole);
    if (const rapidjson::Value* v = Member(root, "popup")) {
        ReadInt32(*v, "permission", c.popupPermission);
        ReadInt32(*v, "showStatus", c.showWindowStatus);
        if (const rapidjson::Value* a = Member(*v, "answer")) {
            ReadBool(*a, "enabled", c.answerEnabled);
            ReadUint32(*a, "num", c.answerNum);
            ReadInt32(*a, "actionType", c.answerActionType);
            ReadUint32(*a, "windowId", c.answerWindowId);
            ReadString(*a, "key", c.answerKey);
        }
    }
    if (const rapidjson::Value* v = Member(root, "report")) {
        ReadInt32(*v, "code", c.reportCode);
        ReadString(*v, "message", c.reportMessage);
    }
    if (const rapidjson::Value* v = Member(root, "signature")) {
        ReadBool(*v, "waived", c.signatureWaived);
        ReadString(*v, "replaceAfterCheck", c.replaceAfterCheck);
        const rapidjson::Value* pins = Member(*v, "pinnedSha256");
        if (pins && pins->IsArray()) {
            for (const auto& pin : pins->GetArray())
                if (pin.IsString()) c.pinnedSha256.push_back(Lower(pin.GetString()));
        }
    }
    c.document = doc;
    out = std::move(c);
    return true;
}

}  // namespace hixfw
