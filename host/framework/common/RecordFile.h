// Appends whole lines to a file named by the configuration. The file is opened for each
// line, so a host may empty or remove it between cases; lines of different threads never mix.
#pragma once

#include <string>

namespace hixfw {

class RecordFile {
public:
    // Appends text and a line feed to the file at the UTF-8 path; false when the path is
    // empty or the file cannot be written.
    static bool AppendLine(const std::string& utf8Path, const std::string& text);
    // Reads the whole file at the wide path; false when it cannot be read. Backslashes in
    // the path are read as slashes on Linux.
    static bool ReadWide(const wchar_t* path, std::string& bytes);
};

}  // namespace hixfw
