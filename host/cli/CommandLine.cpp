#include "CommandLine.h"

#include <cstdlib>

namespace hixcli {

bool CommandLine::Parse(int argc, char** argv, const std::set<std::string>& valueOptions,
                        const std::set<std::string>& flags) {
    bool operandsOnly = false;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        if (operandsOnly || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            if (subcommand_.empty() && !operandsOnly)
                subcommand_ = arg;
            else
                operands_.push_back(arg);
            continue;
        }
        if (arg == "--") {
            operandsOnly = true;
            continue;
        }
        std::string name = arg.substr(2);
        std::string value;
        bool inlineValue = false;
        std::string::size_type eq = name.find('=');
        if (eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.erase(eq);
            inlineValue = true;
        }
        if (valueOptions.count(name)) {
            if (!inlineValue) {
                if (i + 1 >= argc) {
                    error_ = "option --" + name + " needs a value";
                    return false;
                }
                value = argv[++i];
            }
            values_[name] = value;
        } else if (flags.count(name)) {
            if (inlineValue) {
                error_ = "option --" + name + " takes no value";
                return false;
            }
            flagsSeen_.insert(name);
        } else {
            error_ = "unknown option --" + name;
            return false;
        }
    }
    return true;
}

bool CommandLine::Has(const std::string& name) const {
    return flagsSeen_.count(name) != 0 || values_.count(name) != 0;
}

std::string CommandLine::Value(const std::string& name, const std::string& fallback) const {
    auto it = values_.find(name);
    return it == values_.end() ? fallback : it->second;
}

bool SplitAddressPort(const std::string& text, std::string& address, unsigned& port,
                      bool allowZero) {
    std::string::size_type colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    std::string portText = text.substr(colon + 1);
    if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos)
        return false;
    unsigned long value = std::strtoul(portText.c_str(), nullptr, 10);
    if (value > 65535 || (value == 0 && !allowZero)) return false;
    address = text.substr(0, colon);
    port = static_cast<unsigned>(value);
    return true;
}

}  // namespace hixcli
