#include "FingerprintRegistry.h"

#include <cstdio>
#include <sstream>

#include "digest/Md5.h"

using hix::Md5Digest;
using hix::Md5ToHex;

namespace kestrum {

namespace {

std::string Digest(const std::string& data, size_t begin, size_t end) {
    uint8_t digest[16];
    Md5Digest(data.data() + begin, static_cast<uint32_t>(end - begin), digest);
    std::string hex = Md5ToHex(digest);
    for (char& c : hex)
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    return hex;
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string FingerprintRegistry::DatabasePathBelow(const std::string& programFolder) {
    std::string path = programFolder;
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    return path + kEngineRelativeFolder + "/" + kDatabaseFileName;
}

Fingerprint FingerprintRegistry::Compute(const std::string& data, const std::string& name, int32_t count) {
    Fingerprint fp;
    fp.count = count;
    fp.size = data.size();
    fp.name = name;
    const size_t n = data.size();
    fp.digest1K = Digest(data, 0, n < 1024 ? n : 1024);
    if (n > 1024) fp.digest63K = Digest(data, 1024, n < 65536 ? n : 65536);
    if (n > 65536) fp.digestRemain = Digest(data, 65536, n);
    return fp;
}

bool FingerprintRegistry::Open(FingerprintDatabase& db, std::string& error) const {
    if (db.Load(databasePath_)) return true;
    error = "cannot read " + databasePath_;
    return false;
}

bool FingerprintRegistry::Store(const FingerprintDatabase& db, std::string& error) const {
    if (db.Save(databasePath_)) return true;
    error = "cannot write " + databasePath_;
    return false;
}

bool FingerprintRegistry::AddFile(const std::string& filePath, int32_t count, std::string& error) {
    FILE* f = std::fopen(filePath.c_str(), "rb");
    if (!f) {
        error = "cannot read " + filePath;
        return false;
    }
    std::string data;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.append(buffer, n);
    bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError) {
        error = "cannot read " + filePath;
        return false;
    }
    if (data.empty()) {
        // The module never asks about an empty file.
        error = "empty file " + filePath;
        return false;
    }
    const uint64_t size = data.size();
    if ((size >> 32) != 0) {
        error = "file too large " + filePath;
        return false;
    }
    FingerprintDatabase db;
    if (!Open(db, error)) return false;
    db.Put(Compute(data, BaseName(filePath), count));
    return Store(db, error);
}

bool FingerprintRegistry::SetDefaultCount(int32_t count, std::string& error) {
    FingerprintDatabase db;
    if (!Open(db, error)) return false;
    db.SetDefaultCount(count);
    return Store(db, error);
}

bool FingerprintRegistry::List(std::string& text, std::string& error) const {
    FingerprintDatabase db;
    if (!Open(db, error)) return false;
    std::ostringstream out;
    out << "default " << db.DefaultCount() << "\n";
    for (const Fingerprint& fp : db.Documents()) {
        out << fp.count << ' ' << fp.size << ' ' << fp.digest1K << ' '
            << (fp.digest63K.empty() ? "-" : fp.digest63K) << ' '
            << (fp.digestRemain.empty() ? "-" : fp.digestRemain) << ' ' << fp.name << "\n";
    }
    text = out.str();
    return true;
}

}  // namespace kestrum
