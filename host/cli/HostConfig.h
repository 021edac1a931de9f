// The host configuration file as the command needs it: the file checked, the document for
// the host framework, and the few members the command reads itself (where the framework writes
// its log, report and pop-up files; the policy's message for the 403 page).
#pragma once

#include <string>

#include "hixhost/HostConfig.h"

namespace hixcli {

struct HostConfig {
    std::string path;
    std::string text;          // the whole file as read
    std::string logFile;       // "files" / "log"
    std::string reportFile;    // "files" / "report"
    std::string popupFile;     // "files" / "popup"
    std::string programFolder; // "folders" / "program"
    std::string logSettingsFolder; // "folders" / "logSettings"
    bool signatureWaived = false;  // "signature" / "waived"
    std::string message;       // settings "client_management" / "net_protection.web_upload.message"
    hixhost::HostConfig host;  // the document as read, handed to the framework

    // Reads and checks the file; false with a one-line reason: a file that is not a regular
    // file, text that is not a JSON object, or a member the host or the module reads that
    // has another type than it must (named in the reason).
    bool Load(const std::string& file, std::string& error);

    // The demo's configuration beside the command: <bin>/../demo/host-config.json.
    static std::string DefaultPath();
    // True for a regular file, and for a path naming nothing; false for a folder, a FIFO, a
    // device, ... (which the host would hang on or misread).
    static bool IsRegularFileOrMissing(const std::string& file);
    // The folder holding this executable.
    static std::string ExecutableFolder();
};

}  // namespace hixcli
