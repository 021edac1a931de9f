// Options shared by the listening subcommands (serve, capture).
#pragma once

#include <string>

#include "UploadServer.h"

namespace hixcli {

class CommandLine;

// --listen ADDR:PORT (required), --max-request-bytes N, --threads N (default: one per
// processor), --max-header-bytes N, --buffer-budget N, --max-connections N,
// --header-seconds N, --body-seconds N.
bool ReadListenOptions(const CommandLine& args, UploadServer::Options& options, std::string& error);
// --port-file FILE: writes the bound port and a line feed (nothing when the option is absent).
bool WritePortFile(const CommandLine& args, unsigned port, std::string& error);

}  // namespace hixcli
