// The host configuration as the framework libraries read it (parsed from the JSON text
// that the host hands to HixHostConfigure). Every field has the value of an absent member.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "hixsdk/HixFramework.h"

namespace hixfw {

struct FrameworkConfig {
    // "folders"
    std::string programFolder;      // PathService folder 0x200002
    std::string logSettingsFolder;  // PathService folder 0x200007
    // "files"
    std::string logFile;            // LogService lines
    std::string reportFile;         // ReportChannel records
    std::string popupFile;          // PopupManager calls
    std::string settingsTraceFile;  // SettingsService reads
    // "services" / "interfaces" set to false
    std::set<std::string> servicesOff;
    std::set<std::string> interfacesOff;
    // "log"
    int32_t logWriteAnswer = 0;
    // "memory"
    bool failAllocations = false;
    // "kernel"
    uint32_t processRole = 1;
    // "popup"
    int32_t popupPermission = NSFRAMEWORK::kPopupPermitted;
    int32_t showWindowStatus = 0;
    bool answerEnabled = false;
    uint32_t answerNum = 0;
    int32_t answerActionType = NSFRAMEWORK::kActionClose;
    uint32_t answerWindowId = 0;
    std::string answerKey;
    // "report"
    int32_t reportCode = 0;
    std::string reportMessage;
    // "signature"
    bool signatureWaived = false;
    std::vector<std::string> pinnedSha256;  // lower-case hexadecimal
    std::string replaceAfterCheck;           // tests: renamed over an accepted file
    // The whole configuration document ("settings" is read from it by "talvex.ext").
    std::shared_ptr<const rapidjson::Document> document;

    bool ServiceOn(const std::string& name) const { return servicesOff.count(name) == 0; }
    // An interface is off when "interfaces" sets its name, or "<owner>:<name>", to false;
    // the owner is the library file name of a root or the service name.
    bool InterfaceOn(const std::string& owner, const std::string& name) const {
        return interfacesOff.count(name) == 0 && interfacesOff.count(owner + ":" + name) == 0;
    }

    // Parses jsonText; false (and error set) when it is not a JSON object.
    static bool Parse(const char* jsonText, FrameworkConfig& out, std::string* error);
};

}  // namespace hixfw
