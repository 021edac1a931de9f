#include "FingerprintDatabase.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace kestrum {

namespace {

const char* const kNoRange = "-";

bool ParseInt32(const std::string& text, int32_t& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool ParseUInt64(const std::string& text, uint64_t& out) {
    if (text.empty() || text[0] == '-') return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return false;
    out = v;
    return true;
}

// Next blank-separated word of line from pos; empty at the end.
std::string NextWord(const std::string& line, size_t& pos) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    size_t start = pos;
    while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') ++pos;
    return line.substr(start, pos - start);
}

bool ParseOptionalDigest(const std::string& word, std::string& out) {
    if (word == kNoRange) {
        out.clear();
        return true;
    }
    if (!FingerprintDatabase::IsDigestText(word)) return false;
    out = word;
    return true;
}

bool Matches(const std::string& stored, const char* asked) {
    return asked == nullptr || (!stored.empty() && stored == asked);
}

bool Clears(int32_t count) { return count != 0 && count != -1; }

// Puts the file `from` in the place of `to` in one step.
bool ReplaceFile(const std::string& from, const std::string& to) {
#ifdef _WIN32
    // A reader holding the old file open without delete sharing makes the move wait for it.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        Sleep(5);
    }
    return false;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

std::string ReadAll(FILE* f) {
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    return text;
}

}  // namespace

bool FingerprintDatabase::IsDigestText(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

void FingerprintDatabase::Parse(const std::string& text) {
    defaultCount_ = kDefaultCount;
    documents_.clear();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t pos = 0;
        std::string keyword = NextWord(line, pos);
        if (keyword == "default") {
            int32_t count;
            if (ParseInt32(NextWord(line, pos), count)) defaultCount_ = count;
        } else if (keyword == "doc") {
            Fingerprint fp;
            if (!ParseInt32(NextWord(line, pos), fp.count)) continue;
            if (!ParseUInt64(NextWord(line, pos), fp.size)) continue;
            fp.digest1K = NextWord(line, pos);
            if (!IsDigestText(fp.digest1K)) continue;
            if (!ParseOptionalDigest(NextWord(line, pos), fp.digest63K)) continue;
            if (!ParseOptionalDigest(NextWord(line, pos), fp.digestRemain)) continue;
            while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
            fp.name = line.substr(pos);
            documents_.push_back(std::move(fp));
        }
    }
}

std::string FingerprintDatabase::Serialize() const {
    std::ostringstream out;
    out << "# Kestrum fingerprint database\n";
    out << "# doc <count> <size> <md5 1K> <md5 63K|-> <md5 remain|-> <name>\n";
    out << "default " << defaultCount_ << "\n";
    for (const Fingerprint& fp : documents_) {
        out << "doc " << fp.count << ' ' << fp.size << ' ' << fp.digest1K << ' '
            << (fp.digest63K.empty() ? kNoRange : fp.digest63K.c_str()) << ' '
            << (fp.digestRemain.empty() ? kNoRange : fp.digestRemain.c_str()) << ' ';
        // A name never spans lines.
        for (char c : fp.name) out << ((c == '\n' || c == '\r') ? ' ' : c);
        out << "\n";
    }
    return out.str();
}

bool FingerprintDatabase::Load(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        Parse(std::string());
        return errno == ENOENT;
    }
    Parse(ReadAll(f));
    std::fclose(f);
    return true;
}

#ifdef _WIN32
bool FingerprintDatabase::LoadWide(const std::wstring& path) {
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f) {
        Parse(std::string());
        return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
    }
    Parse(ReadAll(f));
    std::fclose(f);
    return true;
}
#endif

bool FingerprintDatabase::Save(const std::string& path) const {
    // A temporary file beside the database, renamed over it once it is written whole: a
    // reader sees the old database or the new one, never a part.
#ifdef _WIN32
    std::string temporary = path + ".new." + std::to_string(GetCurrentProcessId());
#else
    std::string temporary = path + ".new." + std::to_string(getpid());
#endif
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    std::string text = Serialize();
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fflush(f) == 0 && ok;
#ifndef _WIN32
    ok = fsync(fileno(f)) == 0 && ok;
#endif
    ok = (std::fclose(f) == 0) && ok;
    if (ok) ok = ReplaceFile(temporary, path);
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

int32_t FingerprintDatabase::Answer(const char* digest1, const char* digest2, const char* digest3) const {
    const Fingerprint* firstMatch = nullptr;
    for (const Fingerprint& fp : documents_) {
        if (!Matches(fp.digest1K, digest1) || !Matches(fp.digest63K, digest2) ||
            !Matches(fp.digestRemain, digest3))
            continue;
        if (!Clears(fp.count)) return fp.count;
        if (!firstMatch) firstMatch = &fp;
    }
    return firstMatch ? firstMatch->count : defaultCount_;
}

void FingerprintDatabase::Put(const Fingerprint& fingerprint) {
    for (Fingerprint& fp : documents_) {
        if (fp.digest1K == fingerprint.digest1K && fp.digest63K == fingerprint.digest63K &&
            fp.digestRemain == fingerprint.digestRemain && fp.size == fingerprint.size) {
            fp.count = fingerprint.count;
            fp.name = fingerprint.name;
            return;
        }
    }
    documents_.push_back(fingerprint);
}

}  // namespace kestrum
