// The fingerprint database of the stand-alone content engine "Kestrum.dll".
//
// A plain text file, one record per line (see the README, "Content engine"):
//
//   # comment
//   default <count>
//   doc <count> <size> <digest 1K> <digest 63K or -> <digest remain or -> <name>
//
// Digests are 32 lower-case hexadecimal characters: the MD5 of bytes 0..1023 (or of the
// whole file when it is shorter), of bytes 1024..65535 (or to the end), and of bytes
// 65536..end; "-" stands for a range the file does not reach. The name runs to the end of
// the line and is only informative. Unknown or malformed lines are skipped on reading.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrum {

// One registered document.
struct Fingerprint {
    int32_t count = 0;      // the answer for this content; 0 and -1 forbid its upload
    uint64_t size = 0;      // bytes of the registered file
    std::string digest1K;   // always present
    std::string digest63K;  // empty when size <= 1024
    std::string digestRemain;  // empty when size <= 65536
    std::string name;
};

class FingerprintDatabase {
public:
    // The answer for content that matches no registered document, unless the file says.
    static constexpr int32_t kDefaultCount = 1;

    // Replaces the contents with the parsed text.
    void Parse(const std::string& text);
    // The text Parse reads back unchanged.
    std::string Serialize() const;

    // Reads the file; a missing file is an empty database. False only when the file exists
    // but cannot be read.
    bool Load(const std::string& path);
#ifdef _WIN32
    bool LoadWide(const std::wstring& path);
#endif
    // Writes the whole database to a temporary file beside path and renames it over path
    // (readers see the old or the new database whole); false when that fails.
    bool Save(const std::string& path) const;

    // The count for a question of one, two or three digests (digest2/digest3 may be null;
    // digest3 only together with digest2). A document matches when each digest given equals
    // its digest of the same range. Among the matches the first whose count does not clear
    // the content (0 or -1) is answered, else the first match; no match answers
    // defaultCount.
    int32_t Answer(const char* digest1, const char* digest2, const char* digest3) const;

    // Adds a document, or replaces the count and name of one with the same digests.
    void Put(const Fingerprint& fingerprint);

    int32_t DefaultCount() const { return defaultCount_; }
    void SetDefaultCount(int32_t count) { defaultCount_ = count; }
    const std::vector<Fingerprint>& Documents() const { return documents_; }

    // 32 characters from 0-9 and a-f.
    static bool IsDigestText(const std::string& text);

private:
    int32_t defaultCount_ = kDefaultCount;
    std::vector<Fingerprint> documents_;
};

}  // namespace kestrum
