#include "FingerprintCommand.h"

#include <iostream>

namespace hixcli {

const char* FingerprintCommand::Help() { return "not yet\n"; }
int FingerprintCommand::Run(const CommandLine&) {
    std::cerr << "not yet\n";
    return 1;
}

}  // namespace hixcli
