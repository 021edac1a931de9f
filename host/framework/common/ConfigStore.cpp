#include "framework/common/ConfigStore.h"

namespace hixfw {

ConfigStore& ConfigStore::Instance() {
    static ConfigStore store;
    return store;
}

ConfigStore::ConfigStore() : current_(std::make_shared<FrameworkConfig>()) {}

bool ConfigStore::Apply(const char* jsonText, std::string* error) {
    auto parsed = std::make_shared<FrameworkConfig>();
    if (!FrameworkConfig::Parse(jsonText, *parsed, error)) return false;
    std::lock_guard<std::mutex> guard(lock_);
    current_ = parsed;
    return true;
}

std::shared_ptr<const FrameworkConfig> ConfigStore::Current() {
    std::lock_guard<std::mutex> guard(lock_);
    return current_;
}

}  // namespace hixfw
