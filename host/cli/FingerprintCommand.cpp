#include "FingerprintCommand.h"

#include <cstdlib>
#include <iostream>

#include "CommandLine.h"
#include "FingerprintRegistry.h"
#include "HostConfig.h"

namespace hixcli {

const char* FingerprintCommand::Help() {
    return "usage: webupload-host [--config FILE] fingerprint add [--count N] FILE...\n"
           "       webupload-host [--config FILE] fingerprint list\n"
           "\n"
           "Registers documents in the content engine's fingerprint database, or lists it. The\n"
           "database is dlp/x86/Kestrum.db below the program folder of the host configuration,\n"
           "beside the engine. A registered document is answered with its count: 0 (the\n"
           "default of add) marks it sensitive, so that uploading it is forbidden; a positive\n"
           "count clears it. Content that is not registered gets the database's default count.\n";
}

int FingerprintCommand::Run(const CommandLine& args) {
    const std::vector<std::string>& ops = args.Operands();
    if (ops.empty() || (ops[0] != "add" && ops[0] != "list")) {
        std::cerr << "webupload-host fingerprint: say 'add FILE...' or 'list'\n";
        return 2;
    }
    HostConfig config;
    std::string error;
    if (!config.Load(args.Value("config", HostConfig::DefaultPath()), error)) {
        std::cerr << "webupload-host fingerprint: " << error << "\n";
        return 1;
    }
    if (config.programFolder.empty()) {
        std::cerr << "webupload-host fingerprint: the host configuration " << config.path
                  << " names no program folder (folders/program)\n";
        return 1;
    }
    kestrum::FingerprintRegistry registry(kestrum::FingerprintRegistry::DatabasePathBelow(config.programFolder));

    if (ops[0] == "list") {
        if (ops.size() > 1 || args.Has("count")) {
            std::cerr << "webupload-host fingerprint: list takes no operands\n";
            return 2;
        }
        std::string text;
        if (!registry.List(text, error)) {
            std::cerr << "webupload-host fingerprint: " << error << "\n";
            return 1;
        }
        std::cout << "# " << registry.DatabasePath() << "\n" << text;
        if (!text.empty() && text.back() != '\n') std::cout << "\n";
        return 0;
    }

    if (ops.size() < 2) {
        std::cerr << "webupload-host fingerprint: add needs at least one FILE\n";
        return 2;
    }
    int32_t count = 0;
    if (args.Has("count")) {
        std::string text = args.Value("count");
        char* end = nullptr;
        long value = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || value < INT32_MIN || value > INT32_MAX) {
            std::cerr << "webupload-host fingerprint: --count wants a whole number\n";
            return 2;
        }
        count = static_cast<int32_t>(value);
    }
    int status = 0;
    for (std::size_t i = 1; i < ops.size(); ++i) {
        if (!registry.AddFile(ops[i], count, error)) {
            std::cerr << "webupload-host fingerprint: " << error << "\n";
            status = 1;
            continue;
        }
        std::cout << "registered " << ops[i] << " with count " << count
                  << (count == 0 || count == -1 ? " (sensitive: uploads forbidden)" : " (cleared)") << "\n";
    }
    return status;
}

}  // namespace hixcli
