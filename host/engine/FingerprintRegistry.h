// Registering and listing documents in the content engine's fingerprint database, for the
// programs of the stand-alone host ("webupload-host fingerprint add FILE... / list").
#pragma once

#include <cstdint>
#include <string>

#include "FingerprintDatabase.h"

namespace kestrum {

class FingerprintRegistry {
public:
    // The engine below a program folder, as the module loads it, and its database file.
    static constexpr const char* kEngineRelativeFolder = "dlp/x86";
    static constexpr const char* kEngineFileName = "Kestrum.dll";
    static constexpr const char* kDatabaseFileName = "Kestrum.db";
    static constexpr const char* kJournalFileName = "Kestrum.journal";

    explicit FingerprintRegistry(std::string databasePath) : databasePath_(std::move(databasePath)) {}

    // <programFolder>/dlp/x86/Kestrum.db
    static std::string DatabasePathBelow(const std::string& programFolder);

    // The digests of the three byte ranges of data, exactly as the module asks for them:
    // bytes 0..1023 (or all of a shorter file), 1024..65535 (or to the end) when the file
    // is longer than 1024 bytes, 65536..end when it is longer than 65536; lower-case hex.
    static Fingerprint Compute(const std::string& data, const std::string& name, int32_t count);

    // Reads the file and registers it with count (0 marks it sensitive: uploads forbidden).
    // A document with the same digests is updated. False with a message on failure.
    bool AddFile(const std::string& filePath, int32_t count, std::string& error);
    // Sets the answer for content that is not registered.
    bool SetDefaultCount(int32_t count, std::string& error);
    // One line per document: "<count> <size> <md5 1K> <md5 63K|-> <md5 remain|-> <name>",
    // preceded by "default <count>".
    bool List(std::string& text, std::string& error) const;

    const std::string& DatabasePath() const { return databasePath_; }

private:
    bool Open(FingerprintDatabase& db, std::string& error) const;
    bool Store(const FingerprintDatabase& db, std::string& error) const;

    std::string databasePath_;
};

}  // namespace kestrum
