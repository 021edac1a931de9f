#include "ServeCommand.h"

#include <iostream>

namespace hixcli {

const char* ServeCommand::Help() { return "not yet\n"; }
int ServeCommand::Run(const CommandLine&) {
    std::cerr << "not yet\n";
    return 1;
}

}  // namespace hixcli
