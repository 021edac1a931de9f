// File-system paths from the UTF-8 texts of the host configuration.
#pragma once

#include <filesystem>
#include <string>

namespace hixhost {

inline std::filesystem::path PathOf(const std::string& utf8) {
#if defined(_WIN32)
    return std::filesystem::u8path(utf8);
#else
    return std::filesystem::path(utf8);
#endif
}

}  // namespace hixhost
