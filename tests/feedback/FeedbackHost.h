// A stand-alone host loaded into the test process, with its record files in a fresh work
// folder, for tests that drive the feedback classes against the host's real services.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hixhost/HostEnvironment.h"

namespace feedbacktest {

// Loads the host framework once per test program; `adjust` may leave services out before
// the libraries are loaded.
struct LoadedHost {
    hixhost::HostConfig base;  // the configuration the host was loaded with
    std::unique_ptr<hixhost::HostEnvironment> host;
};

inline LoadedHost& Loaded(void (*adjust)(hixhost::HostConfig&) = nullptr) {
    static LoadedHost loaded;
    if (!loaded.host) {
        loaded.base = hixhost::HostConfig::ForWorkFolder(hixhost::HostEnvironment::MakeWorkFolder("feedback-tests"));
        if (adjust) adjust(loaded.base);
        loaded.host.reset(new hixhost::HostEnvironment(loaded.base));
        std::string error;
        EXPECT_TRUE(loaded.host->Load(&error)) << error;
    }
    return loaded;
}

inline hixhost::HostEnvironment& Host(void (*adjust)(hixhost::HostConfig&) = nullptr) {
    return *Loaded(adjust).host;
}

// Applies the loaded configuration with `change` made to it and empties the record files.
inline void Reconfigure(void (*change)(hixhost::HostConfig&)) {
    hixhost::HostEnvironment& host = Host();
    hixhost::HostConfig config = Loaded().base;
    if (change) change(config);
    std::string error;
    EXPECT_TRUE(host.Apply(config, &error)) << error;
    host.ClearRecords();
}

// Lines of the host's log that contain `part`.
inline std::vector<std::string> LogLinesWith(const std::string& part) {
    std::vector<std::string> found;
    for (const std::string& line : Host().LogLines())
        if (line.find(part) != std::string::npos) found.push_back(line);
    return found;
}

// The report_time value of a record text, or -2 when it has none.
inline long long ReportTime(const std::string& record) {
    const std::string marker = "\"single_int64\":";
    const size_t at = record.find(marker);
    if (at == std::string::npos) return -2;
    return std::atoll(record.c_str() + at + marker.size());
}

// The record text for time t, quoted file name f, quoted upload URL u and result r.
inline std::string Record(long long t, const std::string& f, const std::string& u, int r) {
    return "{\"fields\":[{\"name\":\"report_time\",\"value_type\":10,\"single_int64\":" + std::to_string(t) +
           "},{\"name\":\"file_name\",\"value_type\":0,\"single_string\":\"" + f +
           "\"},{\"name\":\"upload_url\",\"value_type\":0,\"single_string\":\"" + u +
           "\"},{\"name\":\"result\",\"value_type\":2,\"single_integer\":" + std::to_string(r) + "}]}";
}

}  // namespace feedbacktest
