// Reading what the host framework appended to its record files since a given point.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hixcli {

// The size of a file; 0 when it is missing.
uint64_t FileSize(const std::string& path);
// Bytes of a file from offset on; empty when it cannot be read.
std::string ReadFrom(const std::string& path, uint64_t offset);
// The "content" texts of the window descriptions in pop-up file lines (a description may
// stand as an object or as JSON text inside a record).
std::vector<std::string> PopupContents(const std::string& text);

}  // namespace hixcli
