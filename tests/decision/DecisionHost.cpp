#include "DecisionHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "FingerprintRegistry.h"

namespace fs = std::filesystem;

namespace decision {

namespace {

const char* const kBoundary = "----hixBoundary7MA4YWxkTrZu0gW";

std::string Request(const std::string& method, const std::string& target, const std::string& host,
                    const std::string& contentType, const std::string& body) {
    std::string r = method + " " + target + " HTTP/1.1\r\nHost: " + host + "\r\nUser-Agent: decision-test\r\n";
    if (!contentType.empty()) r += "Content-Type: " + contentType + "\r\n";
    if (!body.empty() || method == "POST" || method == "PUT")
        r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return r + "\r\n" + body;
}

}  // namespace

std::string MultipartRequest(const std::vector<FilePart>& files, const std::string& host, const std::string& target,
                             const std::string& method) {
    std::string body = std::string("--") + kBoundary +
                       "\r\nContent-Disposition: form-data; name=\"comment\"\r\n\r\nhello\r\n";
    for (const FilePart& f : files) {
        body += std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                f.name + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + f.data + "\r\n";
    }
    body += std::string("--") + kBoundary + "--\r\n";
    return Request(method, target, host, std::string("multipart/form-data; boundary=") + kBoundary, body);
}

std::string BodyRequest(const std::string& contentType, const std::string& body, const std::string& host,
                        const std::string& target, const std::string& method) {
    return Request(method, target, host, contentType, body);
}

std::string GetRequest(const std::string& host, const std::string& target) {
    return Request("GET", target, host, "", "");
}

DecisionHost::DecisionHost(const std::string& name, const std::function<void(hixhost::HostConfig&)>& beforeLoad)
    : folder_(hixhost::HostEnvironment::MakeWorkFolder("decision-" + name)),
      config_(hixhost::HostConfig::ForWorkFolder(folder_)) {
    SetPolicy(false);
    if (beforeLoad) beforeLoad(config_);
    // Libraries already loaded by an earlier host of the process are configured anew.
    host_.reset(new hixhost::HostEnvironment(config_));
    std::string error;
    EXPECT_TRUE(host_->Load(&error)) << error;
    EXPECT_TRUE(host_->LoadModule(&error)) << error;
}

DecisionHost::~DecisionHost() {
    ReleaseModule();
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

void DecisionHost::Apply() {
    std::string error;
    EXPECT_TRUE(host_->Apply(config_, &error)) << error;
}

void DecisionHost::SetPolicy(bool enabled, uint64_t maxMB, bool permit, bool largeFileEnabled) {
    config_.SetBool("net_protection.enabled", enabled)
        .SetBool("net_protection.web_upload.enabled", enabled)
        .SetBool("net_protection.web_upload.large_file.enabled", largeFileEnabled)
        .SetInt64("net_protection.web_upload.large_file.max_value", static_cast<int64_t>(maxMB))
        .SetInt64("net_protection.web_upload.large_file.permit", permit ? 1 : 0)
        .SetJson("net_protection.web_upload.white_list.list", "[]")
        .SetBool("net_protection.web_upload.dlp.enabled", true)
        .SetBool("net_protection.web_upload.message.enabled", false)
        .SetString("net_protection.web_upload.message", "");
}

void DecisionHost::SetWhiteList(const std::string& json) {
    config_.SetJson("net_protection.web_upload.white_list.list", json);
}

void DecisionHost::SetMessage(bool enabled, const std::string& message) {
    config_.SetBool("net_protection.web_upload.message.enabled", enabled)
        .SetString("net_protection.web_upload.message", message);
}

std::string DecisionHost::EngineFolder() const {
    return (fs::path(config_.ProgramFolder()) / kestrum::FingerprintRegistry::kEngineRelativeFolder).string();
}

void DecisionHost::InstallEngine(bool pin) {
    fs::create_directories(EngineFolder());
    const fs::path target = fs::path(EngineFolder()) / kestrum::FingerprintRegistry::kEngineFileName;
    fs::copy_file(HIX_ENGINE_FILE, target, fs::copy_options::overwrite_existing);
    if (pin) {
        EXPECT_TRUE(config_.PinFile(target.string()));
    }
}

void DecisionHost::Register(const std::string& data, int32_t count, const std::string& name) {
    const fs::path file = fs::path(folder_) / name;
    {
        FILE* f = std::fopen(file.string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    kestrum::FingerprintRegistry registry(
        (fs::path(EngineFolder()) / kestrum::FingerprintRegistry::kDatabaseFileName).string());
    std::string error;
    EXPECT_TRUE(registry.AddFile(file.string(), count, error)) << error;
}

DLPSUBMODULE::IDlpModule* DecisionHost::StartModule() {
    ReleaseModule();
    Apply();
    auto create = host_->ModuleFunction<DLPSUBMODULE::CreateDlpModuleFn>(DLPSUBMODULE::kCreateDlpModuleExport);
    EXPECT_NE(create, nullptr);
    if (!create) return nullptr;
    module_ = create();
    EXPECT_NE(module_, nullptr);
    if (module_) {
        EXPECT_TRUE(module_->ModuleInit());
    }
    return module_;
}

void DecisionHost::ReleaseModule() {
    if (module_) module_->Release();
    module_ = nullptr;
}

int32_t DecisionHost::Deliver(const std::string& request, const std::string& remoteAddress, uint32_t remotePort,
                              uint32_t subKind, uint32_t kind) {
    return DeliverBytes(request.data(), request.size(), remoteAddress, remotePort, subKind, kind);
}

int32_t DecisionHost::DeliverBytes(const char* data, size_t length, const std::string& remoteAddress,
                                   uint32_t remotePort, uint32_t subKind, uint32_t kind) {
    DLPSUBMODULE::HttpRequestPayload payload{};
    payload.length = static_cast<uint32_t>(length);
    payload.data = data;
    DLPSUBMODULE::NetFilterEvent event{};
    std::strncpy(event.remoteAddress, remoteAddress.c_str(), sizeof event.remoteAddress - 1);
    event.remotePort = remotePort;
    event.subKind = subKind;
    event.kind = kind;
    event.payload = &payload;
    DLPSUBMODULE::INetFilterHandler* handler = module_ ? module_->GetNetFilterHandler() : nullptr;
    EXPECT_NE(handler, nullptr);
    return handler ? handler->OnNetFilterEvent(&event) : -1;
}

std::vector<std::string> DecisionHost::LogLinesWith(const std::string& text) const {
    std::vector<std::string> out;
    for (const std::string& line : host_->LogLines())
        if (line.find(text) != std::string::npos) out.push_back(line);
    return out;
}

}  // namespace decision
