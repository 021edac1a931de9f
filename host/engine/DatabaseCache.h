// The engine's view of its fingerprint database: the last database it read completely,
// read again only when the file has changed (another file, size or modification time), so
// that a question costs one look at the file's status and never sees a half-read or
// half-written database. Writers replace the file whole (FingerprintDatabase::Save writes
// a temporary file beside it and renames it over the old one).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "FingerprintDatabase.h"

namespace kestrum {

class DatabaseCache {
public:
#ifdef _WIN32
    using PathText = std::wstring;
#else
    using PathText = std::string;
#endif

    explicit DatabaseCache(PathText path) : path_(std::move(path)) {}

    // The database to answer from: the file as last read whole, read again first when it
    // changed. A missing file is an empty database. Null only when the file cannot be read
    // and no earlier reading of it exists.
    std::shared_ptr<const FingerprintDatabase> Current();

    // How the file looked when it was read: equal identities mean the same contents.
    struct Identity {
        bool exists = false;
        uint64_t device = 0, inode = 0, size = 0;
        int64_t modified = 0, changed = 0;  // nanoseconds (Windows: file times)
        bool operator==(const Identity& o) const {
            return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
                   modified == o.modified && changed == o.changed;
        }
        bool operator!=(const Identity& o) const { return !(*this == o); }
    };

private:
    bool Look(Identity& identity) const;
    // Reads the file whole while it stays the file identity describes.
    bool ReadWhole(const Identity& identity, std::string& text) const;

    const PathText path_;
    std::mutex lock_;
    Identity identity_;
    bool loaded_ = false;
    std::shared_ptr<const FingerprintDatabase> database_;
};

}  // namespace kestrum
