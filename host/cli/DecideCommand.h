#pragma once

namespace hixcli {

class CommandLine;

class DecideCommand {
public:
    static int Run(const CommandLine& args);
    static const char* Help();
};

}  // namespace hixcli
