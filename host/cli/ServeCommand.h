#pragma once

namespace hixcli {

class CommandLine;

class ServeCommand {
public:
    static int Run(const CommandLine& args);
    static const char* Help();
};

}  // namespace hixcli
