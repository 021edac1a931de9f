#include "ReportCommand.h"

#include <ctime>
#include <iostream>

#include "CommandLine.h"
#include "DecisionPrinter.h"
#include "HostConfig.h"
#include "hixhost/HostRecords.h"
#include "ReportRecords.h"

namespace hixcli {

const char* ReportCommand::Help() {
    return "usage: webupload-host [--config FILE] report [--raw]\n"
           "\n"
           "Prints the audit records in the report file of the host configuration, one line\n"
           "each: the record's time (UTC), the result, the first file's name and the upload\n"
           "URL. --raw prints the lines of the file as they stand.\n";
}

int ReportCommand::Run(const CommandLine& args) {
    HostConfig config;
    std::string error;
    if (!config.Load(args.Value("config", HostConfig::DefaultPath()), error)) {
        std::cerr << "webupload-host report: " << error << "\n";
        return 1;
    }
    if (config.reportFile.empty()) {
        std::cerr << "webupload-host report: the host configuration names no report file (files/report)\n";
        return 1;
    }
    std::string text = hixhost::HostRecords::ReadFile(config.reportFile);
    std::vector<ReportRecord> records = ParseReportRecords(text);
    if (args.Has("raw")) {
        for (const auto& r : records) std::cout << DecisionPrinter::Printable(r.line) << "\n";
        return 0;
    }
    std::cout << "report file " << config.reportFile << ": " << records.size() << " record"
              << (records.size() == 1 ? "" : "s") << "\n";
    for (const auto& r : records) {
        if (!r.parsed) {
            std::cout << "  (unreadable) " << DecisionPrinter::Printable(r.line) << "\n";
            continue;
        }
        char when[32] = "-";
        std::time_t t = static_cast<std::time_t>(r.reportTime);
        std::tm tm {};
#if defined(_WIN32)
        bool haveTime = r.reportTime > 0 && gmtime_s(&tm, &t) == 0;
#else
        bool haveTime = r.reportTime > 0 && gmtime_r(&t, &tm) != nullptr;
#endif
        if (haveTime) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
        std::string result = r.result == 1 ? "allowed  " : r.result == 0 ? "forbidden" : "result " + std::to_string(r.result);
        std::string name = r.fileName.empty() ? std::string("\"\"") : DecisionPrinter::Printable(r.fileName);
        std::cout << "  " << when << "  " << DecisionPrinter::Printable(r.type) << "  " << result << "  " << name;
        if (name.size() < 28) std::cout << std::string(28 - name.size(), ' ');
        std::cout << "  " << DecisionPrinter::Printable(r.uploadUrl) << "\n";
    }
    return 0;
}

}  // namespace hixcli
