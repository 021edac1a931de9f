// Appends whole lines to a file named by the configuration.
//
// Each line goes to the file in one write to a descriptor opened for appending, so lines of
// different threads and processes never mix and a kill leaves every earlier line whole.
// On Linux the descriptor is kept open between lines and opened again when the path names
// another file (a host may empty, remove or replace the file between cases); on Windows
// the file is opened for each line. A file that ends in a torn line (a write cut short by
// a full disk, or a writer killed in the middle) gets a line feed before the next line, so
// that no line is glued to a torn one. Files are created readable and writable by their
// owner only.
#pragma once

#include <string>

namespace hixfw {

class RecordFile {
public:
    // Appends text and a line feed to the file at the UTF-8 path; false when the path is
    // empty or the line could not be written whole.
    static bool AppendLine(const std::string& utf8Path, const std::string& text);
    // While the calling thread batches, its lines are held back and go out at the end of
    // the batch, all lines of one file in one write (or earlier, once 64 KiB are held).
    // A line held back is answered as written.
    static void BeginThreadBatch();
    // False when a file did not take the lines held back.
    static bool EndThreadBatch();
    // Reads the whole file at the wide path; false when it cannot be read. Backslashes in
    // the path are read as slashes on Linux.
    static bool ReadWide(const wchar_t* path, std::string& bytes);
};

}  // namespace hixfw
