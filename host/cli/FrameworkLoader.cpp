#include "FrameworkLoader.h"

#include <dlfcn.h>

#include <cstdint>

namespace hixcli {

namespace {

const char* const kFrameworkFiles[] = {
    "Tervo.dll", "RofBase.dll", "module.core.dll", "module.tervo.dll",
    "module.notifier.dll", "module.relay.dll", "talvex.ext",
};

using ConfigureFn = int32_t (*)(const char* jsonText);

}  // namespace

FrameworkLoader::~FrameworkLoader() {
    // The module keeps framework interfaces until the process ends; so do we.
}

bool FrameworkLoader::Load(const std::string& folder, const std::string& configText, std::string& error) {
    for (const char* file : kFrameworkFiles) {
        std::string path = folder + "/" + file;
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = dlerror();
            error = "cannot load the host framework library " + path + (why ? std::string(": ") + why : "");
            return false;
        }
        libraries_.push_back(library);
        auto configure = reinterpret_cast<ConfigureFn>(dlsym(library, "HixHostConfigure"));
        if (configure && configure(configText.c_str()) != 0) {
            error = std::string(file) + " refused the host configuration";
            return false;
        }
    }
    return true;
}

}  // namespace hixcli
