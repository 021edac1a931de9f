#include "HostConfig.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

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

std::string HostConfig::ExecutableFolder() {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    std::string exe(buffer, static_cast<std::size_t>(n));
    std::string::size_type slash = exe.rfind('/');
    return slash == std::string::npos ? "." : exe.substr(0, slash);
}

std::string HostConfig::DefaultPath() { return ExecutableFolder() + "/../demo/host-config.json"; }

}  // namespace hixcli
