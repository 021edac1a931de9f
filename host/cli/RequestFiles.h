// The captured requests named on the command line: files as given, folders read in name
// order (regular files only, hidden ones skipped).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace hixcli {

struct RequestFile {
    std::string path;
    std::string label;   // what the output shows: the file's own name
};

std::vector<RequestFile> ListRequestFiles(const std::vector<std::string>& operands);
// The bytes of one request file, read into memory that is not filled first.
struct RequestBytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
};

// The whole file; false with a one-line reason. Only regular files are read (a FIFO or a
// device would block or never end); a file of 4 GiB or more is refused, since a captured
// request is at most 4 GiB - 1 bytes.
bool ReadRequestFile(const std::string& path, RequestBytes& bytes, std::string& error);

}  // namespace hixcli
