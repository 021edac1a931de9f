// The stand-alone host loaded into the test process once (its libraries stay loaded), with
// every policy setting served by its settings service; each test applies its own values.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hixhost/HostEnvironment.h"

namespace policytest {

// Every policy key with a value that differs from its default.
inline hixhost::HostConfig FullPolicy(const std::string& folder) {
    hixhost::HostConfig config = hixhost::HostConfig::ForWorkFolder(folder);
    config.SetBool("net_protection.enabled", true)
        .SetBool("net_protection.web_upload.enabled", true)
        .SetBool("net_protection.web_upload.large_file.enabled", false)
        .SetInt64("net_protection.web_upload.large_file.max_value", 4294967346LL)
        .SetInt64("net_protection.web_upload.large_file.permit", 1)
        .SetJson("net_protection.web_upload.white_list.list",
                 R"([{"url":"192.168.1.*:8080/upload","type":"doc,pdf"},{"url":"fileserver","type":""}])")
        .SetBool("net_protection.web_upload.dlp.enabled", true)
        .SetBool("net_protection.web_upload.message.enabled", true)
        .SetString("net_protection.web_upload.message", "\xE7\xA6\x81\xE6\xAD\xA2 upload");
    return config;
}

class PolicyHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = hixhost::HostEnvironment::MakeWorkFolder("policy_host");
        host_ = new hixhost::HostEnvironment(FullPolicy(folder_));
        std::string error;
        loaded_ = host_->Load(&error);
        loadError_ = error;
    }
    void SetUp() override {
        ASSERT_TRUE(loaded_) << loadError_;
        config_ = FullPolicy(folder_);
    }
    // Hands config_ to the host and empties its records.
    void Apply() {
        std::string error;
        ASSERT_TRUE(host_->Apply(config_, &error)) << error;
        host_->ClearRecords();
    }

    // The accepted log lines of `function`, as (level, message): the statement's line number
    // and its LastError / errno tail taken off.
    static std::vector<std::pair<int, std::string>> Lines(const std::string& function) {
        std::vector<std::pair<int, std::string>> out;
        for (const hixhost::LogEntry& e : host_->LogEntries()) {
            if (e.kind != "LINE") continue;
            std::string head = " " + function + ": ";
            size_t at = e.text.find(head);
            size_t tail = e.text.rfind(" LastError=");
            if (e.text.compare(0, 5, "line:") != 0 || at == std::string::npos || tail == std::string::npos) continue;
            if (e.text.find_first_not_of("0123456789", 5) != at) continue;
            out.emplace_back(e.level, e.text.substr(at + head.size(), tail - at - head.size()));
        }
        return out;
    }
    static std::vector<std::string> KeysRead() {
        std::vector<std::string> keys;
        for (const hixhost::SettingsRead& r : host_->SettingsReads()) keys.push_back(r.key);
        return keys;
    }

    static std::string folder_;
    static hixhost::HostEnvironment* host_;
    static bool loaded_;
    static std::string loadError_;
    hixhost::HostConfig config_;
};

inline std::string PolicyHost::folder_;
inline hixhost::HostEnvironment* PolicyHost::host_ = nullptr;
inline bool PolicyHost::loaded_ = false;
inline std::string PolicyHost::loadError_;

}  // namespace policytest
