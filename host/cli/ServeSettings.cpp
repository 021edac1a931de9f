#include "ServeSettings.h"

#include <cstdlib>
#include <fstream>

#include "CommandLine.h"

namespace hixcli {

namespace {

bool ReadCount(const std::string& text, unsigned long long& value) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return true;
}

}  // namespace

bool ReadListenOptions(const CommandLine& args, UploadServer::Options& options, std::string& error) {
    if (!args.Has("listen")) {
        error = "--listen ADDR:PORT is required";
        return false;
    }
    if (!SplitAddressPort(args.Value("listen"), options.address, options.port, true)) {
        error = "--listen wants ADDR:PORT, got '" + args.Value("listen") + "'";
        return false;
    }
    unsigned long long value = 0;
    if (args.Has("max-request-bytes")) {
        if (!ReadCount(args.Value("max-request-bytes"), value) || value == 0) {
            error = "--max-request-bytes wants a positive number of bytes";
            return false;
        }
        options.maxRequestBytes = static_cast<std::size_t>(value);
    }
    if (args.Has("threads")) {
        if (!ReadCount(args.Value("threads"), value) || value == 0 || value > 64) {
            error = "--threads wants a number from 1 to 64";
            return false;
        }
        options.threads = static_cast<unsigned>(value);
    }
    return true;
}

bool WritePortFile(const CommandLine& args, unsigned port, std::string& error) {
    if (!args.Has("port-file")) return true;
    std::string path = args.Value("port-file");
    std::ofstream out(path, std::ios::trunc);
    out << port << "\n";
    out.close();
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace hixcli
