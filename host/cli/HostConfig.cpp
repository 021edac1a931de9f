#include "HostConfig.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "hixhost/HostEnvironment.h"

namespace hixcli {

namespace {

std::string StringMember(const rapidjson::Value& object, const char* group, const char* name) {
    if (!object.IsObject()) return std::string();
    auto g = object.FindMember(group);
    if (g == object.MemberEnd() || !g->value.IsObject()) return std::string();
    auto m = g->value.FindMember(name);
    if (m == g->value.MemberEnd() || !m->value.IsString()) return std::string();
    return std::string(m->value.GetString(), m->value.GetStringLength());
}

}  // namespace

bool HostConfig::Load(const std::string& file, std::string& error) {
    path = file;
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
    doc.Parse(text.c_str());
    if (doc.HasParseError()) {
        error = "bad host configuration " + file + ": " + rapidjson::GetParseError_En(doc.GetParseError()) +
                " at offset " + std::to_string(doc.GetErrorOffset());
        return false;
    }
    if (!doc.IsObject()) {
        error = "bad host configuration " + file + ": not a JSON object";
        return false;
    }
    logFile = StringMember(doc, "files", "log");
    reportFile = StringMember(doc, "files", "report");
    popupFile = StringMember(doc, "files", "popup");
    programFolder = StringMember(doc, "folders", "program");
    auto settings = doc.FindMember("settings");
    if (settings != doc.MemberEnd() && settings->value.IsObject()) {
        auto section = settings->value.FindMember("client_management");
        if (section != settings->value.MemberEnd() && section->value.IsObject()) {
            auto m = section->value.FindMember("net_protection.web_upload.message");
            if (m != section->value.MemberEnd()) {
                const rapidjson::Value* v = &m->value;
                // A typed value may be written as {"type": ..., "value": ...}.
                if (v->IsObject() && v->HasMember("value")) v = &(*v)["value"];
                if (v->IsString()) message.assign(v->GetString(), v->GetStringLength());
            }
        }
    }
    return true;
}

std::string HostConfig::ExecutableFolder() { return hixhost::HostEnvironment::DefaultLibraryFolder(); }

std::string HostConfig::DefaultPath() { return ExecutableFolder() + "/../demo/host-config.json"; }

}  // namespace hixcli
