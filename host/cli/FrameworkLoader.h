// Loads the host framework libraries by file, in the order the agent does (Tervo,
// RofBase, the service libraries, the settings host module), and hands each the host
// configuration through its HixHostConfigure export.
#pragma once

#include <string>
#include <vector>

namespace hixcli {

class FrameworkLoader {
public:
    ~FrameworkLoader();
    bool Load(const std::string& folder, const std::string& configText, std::string& error);

private:
    std::vector<void*> libraries_;
};

}  // namespace hixcli
