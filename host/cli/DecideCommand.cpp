#include "DecideCommand.h"

#include <iostream>

namespace hixcli {

const char* DecideCommand::Help() { return "not yet\n"; }
int DecideCommand::Run(const CommandLine&) {
    std::cerr << "not yet\n";
    return 1;
}

}  // namespace hixcli
