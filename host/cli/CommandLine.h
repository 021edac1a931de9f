// Argument handling for webupload-host: one subcommand, its options and its operands.
//
//   webupload-host [--config FILE] SUBCOMMAND [options] [operands]
//
// Options take the form "--name value" or "--name=value"; a flag is an option without a
// value. Each subcommand declares which options it accepts, so that a misspelt option is
// an error rather than an operand.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace hixcli {

class CommandLine {
public:
    // Parses argv after the program name. The subcommand is the first operand.
    // valueOptions: options that take a value; flags: options that take none.
    bool Parse(int argc, char** argv, const std::set<std::string>& valueOptions,
               const std::set<std::string>& flags);

    const std::string& Subcommand() const { return subcommand_; }
    const std::vector<std::string>& Operands() const { return operands_; }
    bool Has(const std::string& name) const;
    std::string Value(const std::string& name, const std::string& fallback = std::string()) const;
    // The last error of Parse, one line.
    const std::string& Error() const { return error_; }

private:
    std::string subcommand_;
    std::vector<std::string> operands_;
    std::map<std::string, std::string> values_;
    std::set<std::string> flagsSeen_;
    std::string error_;
};

// "127.0.0.1:8080" -> address and port; false when the text is not ADDR:PORT with a port
// from 1 to 65535 (0 is allowed when allowZero is true).
bool SplitAddressPort(const std::string& text, std::string& address, unsigned& port,
                      bool allowZero = false);

}  // namespace hixcli
