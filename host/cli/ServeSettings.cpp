#include "ServeSettings.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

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
    unsigned cores = std::thread::hardware_concurrency();
    options.threads = cores == 0 ? 4 : cores > 64 ? 64 : cores;
    if (args.Has("threads")) {
        if (!ReadCount(args.Value("threads"), value) || value == 0 || value > 64) {
            error = "--threads wants a number from 1 to 64";
            return false;
        }
        options.threads = static_cast<unsigned>(value);
    }
    struct Bound {
        const char* name;
        unsigned long long low, high;
        std::function<void(unsigned long long)> set;
    };
    const Bound bounds[] = {
        {"max-header-bytes", 1024, 1ull << 30, [&](unsigned long long v) { options.maxHeaderBytes = static_cast<std::size_t>(v); }},
        {"buffer-budget", 1, 1ull << 40, [&](unsigned long long v) { options.budgetBytes = static_cast<std::size_t>(v); }},
        {"max-connections", 1, 1000000, [&](unsigned long long v) { options.maxConnections = static_cast<unsigned>(v); }},
        {"header-seconds", 1, 86400, [&](unsigned long long v) { options.headerSeconds = static_cast<unsigned>(v); }},
        {"body-seconds", 1, 86400, [&](unsigned long long v) { options.bodySeconds = static_cast<unsigned>(v); }},
    };
    for (const Bound& b : bounds) {
        if (!args.Has(b.name)) continue;
        if (!ReadCount(args.Value(b.name), value) || value < b.low || value > b.high) {
            error = std::string("--") + b.name + " wants a number from " + std::to_string(b.low) + " to " +
                    std::to_string(b.high);
            return false;
        }
        b.set(value);
    }
    // The budget must hold at least one request of the largest size accepted.
    const std::size_t least = options.maxRequestBytes * UploadServer::kChargePerDeclaredByte;
    if (!args.Has("buffer-budget") && options.budgetBytes < least) options.budgetBytes = least;
    if (options.budgetBytes < least) {
        error = "--buffer-budget must be at least twice --max-request-bytes (" + std::to_string(least) + ")";
        return false;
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
