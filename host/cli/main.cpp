// webupload-host: the stand-alone host's command. It loads the host framework and the
// module library the way the agent does and feeds them captured or live HTTP requests.
#include <cstdio>
#include <cstdlib>
#include <iostream>

#if !defined(_WIN32)
#include <unistd.h>
#endif
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif
#include <map>
#include <set>
#include <string>

#include "CommandLine.h"
#include "DecideCommand.h"
#include "FingerprintCommand.h"
#include "ReportCommand.h"
#if !defined(_WIN32)
#include "CaptureCommand.h"
#include "ServeCommand.h"
#endif

namespace {

const char* kUsage =
    "usage: webupload-host [--config FILE] SUBCOMMAND [options] [operands]\n"
    "\n"
    "Subcommands:\n"
    "  decide [--remote ADDR:PORT] [--json] FILE|FOLDER...\n"
    "                     deliver captured requests to the module, one line per request\n"
    "  serve --listen 127.0.0.1:PORT\n"
    "                     decide live requests from real clients (403 when forbidden)\n"
    "  fingerprint add FILE... | fingerprint list\n"
    "                     register documents in the engine database, or list it\n"
    "  report             print the audit records of the report file\n"
    "  capture --listen 127.0.0.1:PORT --dir DIR\n"
    "                     record requests byte for byte, deciding nothing\n"
    "\n"
    "--config FILE       host configuration (default: the demo's, see --help of a subcommand)\n"
    "webupload-host SUBCOMMAND --help shows the options of one subcommand.\n";

struct Subcommand {
    int (*run)(const hixcli::CommandLine&);
    const char* (*help)();
    std::set<std::string> values;
    std::set<std::string> flags;
};

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
    // Lines end in a line feed on both builds, so that outputs compare byte for byte.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const std::map<std::string, Subcommand> subcommands = {
        {"decide", {&hixcli::DecideCommand::Run, &hixcli::DecideCommand::Help, {"config", "remote", "host-stdout"}, {"json", "help", "no-progress"}}},
#if !defined(_WIN32)
        {"serve", {&hixcli::ServeCommand::Run, &hixcli::ServeCommand::Help,
                   {"config", "listen", "max-request-bytes", "threads", "port-file", "host-stdout", "max-connections",
                    "buffer-budget", "max-header-bytes", "header-seconds", "body-seconds"},
                   {"help", "quiet"}}},
#endif
        {"fingerprint", {&hixcli::FingerprintCommand::Run, &hixcli::FingerprintCommand::Help, {"config", "count"}, {"help"}}},
        {"report", {&hixcli::ReportCommand::Run, &hixcli::ReportCommand::Help, {"config"}, {"help", "raw"}}},
#if !defined(_WIN32)
        {"capture", {&hixcli::CaptureCommand::Run, &hixcli::CaptureCommand::Help,
                     {"listen", "dir", "count", "port-file", "max-request-bytes", "threads"}, {"help"}}},
#endif
    };
    std::set<std::string> allValues, allFlags{"help"};
    for (const auto& s : subcommands) {
        allValues.insert(s.second.values.begin(), s.second.values.end());
        allFlags.insert(s.second.flags.begin(), s.second.flags.end());
    }

    hixcli::CommandLine args;
    if (!args.Parse(argc - 1, argv + 1, allValues, allFlags)) {
        std::string prefix = "webupload-host" + (args.Subcommand().empty() ? std::string() : " " + args.Subcommand());
        std::cerr << prefix << ": " << args.Error() << " (see " << prefix << " --help)\n";
        return 2;
    }
    if (args.Subcommand().empty() || args.Subcommand() == "help") {
        std::cout << kUsage;
        return args.Subcommand().empty() && !args.Has("help") ? 2 : 0;
    }
    auto it = subcommands.find(args.Subcommand());
    if (it == subcommands.end()) {
        std::cerr << "webupload-host: unknown subcommand '" << args.Subcommand() << "' (see webupload-host --help)\n";
        return 2;
    }
    const Subcommand& sub = it->second;
    if (args.Has("help")) {
        std::cout << sub.help();
        return 0;
    }
    for (const auto& name : allValues)
        if (args.Has(name) && !sub.values.count(name)) {
            std::cerr << "webupload-host " << it->first << ": option --" << name << " does not apply\n";
            return 2;
        }
    for (const auto& name : allFlags)
        if (args.Has(name) && !sub.flags.count(name)) {
            std::cerr << "webupload-host " << it->first << ": option --" << name << " does not apply\n";
            return 2;
        }
#if defined(__GLIBC__)
    // serve holds large uploads: the allocator is asked, through its tunables (read when
    // the process starts), to back its mapped buffers with huge pages, so that a 20 MiB
    // upload takes ten page faults instead of five thousand. The command starts itself
    // again once with the tunable set (the environment already naming tunables is kept).
    if (it->first == "serve" && !std::getenv("GLIBC_TUNABLES")) {
        setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1", 1);
        execv("/proc/self/exe", argv);
        unsetenv("GLIBC_TUNABLES");  // not started again: on as before
    }
#endif
    return sub.run(args);
}
