#include "DecideCommand.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>

#include "CommandLine.h"
#include "DecisionPrinter.h"
#include "HostSession.h"
#include "RequestFiles.h"

namespace hixcli {

namespace {

constexpr const char* kDefaultRemote = "198.51.100.20:80";

}  // namespace

const char* DecideCommand::Help() {
    return "usage: webupload-host [--config FILE] decide [--remote ADDR:PORT] [--json] FILE|FOLDER...\n"
           "\n"
           "Delivers each captured request (one HTTP request per file, byte for byte; a folder\n"
           "is read in name order) to the module as a network event of kind 1, sub-kind 2,\n"
           "from the remote address given (default 198.51.100.20:80), and prints one line per\n"
           "request: the verdict (not handled / allowed / forbidden), the files the module\n"
           "found with their sizes, and the reasons it logged. A forbidden request that showed\n"
           "a pop-up gets a second line with the pop-up text.\n"
           "\n"
           "  --config FILE       host configuration (default: the demo's,\n"
           "                      <build>/demo/host-config.json)\n"
           "  --remote ADDR:PORT  remote address and port of the connection\n"
           "  --json              one JSON object per request instead of the table\n"
           "  --no-progress       no progress line on standard error\n"
           "  --host-stdout FILE  where the framework's own standard output goes (window\n"
           "                      descriptions; default /dev/null, they are also in the\n"
           "                      pop-up file of the host configuration)\n"
           "\n"
           "Exit status: 0 when every request was delivered; 1 when a file could not be read\n"
           "(the others are still delivered) or the host could not be set up; 2 for bad usage.\n"
           "The report file named in the host configuration gets one record per decided request.\n";
}

int DecideCommand::Run(const CommandLine& args) {
    std::string remoteAddress;
    unsigned remotePort = 0;
    std::string remote = args.Value("remote", kDefaultRemote);
    if (!SplitAddressPort(remote, remoteAddress, remotePort, true)) {
        std::cerr << "webupload-host decide: --remote wants ADDR:PORT, got '" << remote << "'\n";
        return 2;
    }
    if (args.Operands().empty()) {
        std::cerr << "webupload-host decide: name at least one request file or folder\n";
        return 2;
    }
    std::vector<RequestFile> files = ListRequestFiles(args.Operands());

    HostSession host;
    std::string error;
    if (!host.Open(args.Value("config", HostConfig::DefaultPath()), error, args.Value("host-stdout", StdoutDiversion::kDiscard))) {
        std::cerr << "webupload-host decide: " << error << "\n";
        return 1;
    }

    std::size_t width = 0;
    for (const auto& f : files) width = std::max(width, f.label.size());
    if (width > 40) width = 40;
    const bool json = args.Has("json");
    DecisionPrinter printer(std::cout, json, width);
    printer.Header();

    const bool progress = !args.Has("no-progress") && isatty(STDERR_FILENO) && files.size() > 50;
    auto lastProgress = std::chrono::steady_clock::now();
    const bool stdoutIsTerminal = isatty(STDOUT_FILENO) != 0;
    bool progressShown = false;
    auto clearProgress = [&] {
        if (!progressShown) return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        progressShown = false;
    };
    int status = 0;
    std::size_t done = 0;
    for (const auto& f : files) {
        RequestBytes bytes;
        if (!ReadRequestFile(f.path, bytes, error)) {
            std::cout.flush();
            clearProgress();
            std::cerr << "webupload-host decide: " << error << "\n";
            status = 1;
            continue;
        }
        Decision d = host.Decide(bytes.data.get(), bytes.size, remoteAddress, remotePort);
        bytes = RequestBytes();
        d.source = f.label;
        if (stdoutIsTerminal) clearProgress();
        printer.Print(d);
        ++done;
        if (progress) {
            auto now = std::chrono::steady_clock::now();
            if (now - lastProgress > std::chrono::milliseconds(200)) {
                lastProgress = now;
                std::cout.flush();
                std::fprintf(stderr, "\r\033[Kdeciding %zu/%zu  %s", done, files.size(), DecisionPrinter::Printable(f.label).c_str());
                std::fflush(stderr);
                progressShown = true;
            }
        }
    }
    std::cout.flush();
    clearProgress();
    host.Close();
    return status;
}

}  // namespace hixcli
