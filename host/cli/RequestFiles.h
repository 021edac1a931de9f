// The captured requests named on the command line: files as given, folders read in name
// order (regular files only, hidden ones skipped).
#pragma once

#include <string>
#include <vector>

namespace hixcli {

struct RequestFile {
    std::string path;
    std::string label;   // what the output shows: the file's own name
};

std::vector<RequestFile> ListRequestFiles(const std::vector<std::string>& operands);
// The whole file; false with a one-line reason.
bool ReadRequestFile(const std::string& path, std::string& bytes, std::string& error);

}  // namespace hixcli
