// The configuration currently in force in one framework library. Host objects read it on
// every call, so a configuration applied at run time reaches objects the module already holds.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "framework/common/FrameworkConfig.h"

namespace hixfw {

class ConfigStore {
public:
    static ConfigStore& Instance();

    // Parses and installs jsonText; the previous configuration stays on failure.
    bool Apply(const char* jsonText, std::string* error);
    std::shared_ptr<const FrameworkConfig> Current();

private:
    ConfigStore();
    std::mutex lock_;
    std::shared_ptr<const FrameworkConfig> current_;
};

}  // namespace hixfw
