// "report": prints the records of the report file named in the host configuration.
#pragma once

namespace hixcli {

class CommandLine;

class ReportCommand {
public:
    static int Run(const CommandLine& args);
    static const char* Help();
};

}  // namespace hixcli
