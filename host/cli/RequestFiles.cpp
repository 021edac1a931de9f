#include "RequestFiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace hixcli {

namespace {

std::string BaseName(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    std::string::size_type slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

std::vector<RequestFile> ListRequestFiles(const std::vector<std::string>& operands) {
    std::vector<RequestFile> out;
    for (const auto& operand : operands) {
        struct stat st {};
        if (stat(operand.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            std::vector<std::string> names;
            if (DIR* dir = opendir(operand.c_str())) {
                while (dirent* e = readdir(dir)) {
                    if (e->d_name[0] == '.') continue;
                    std::string path = operand + "/" + e->d_name;
                    struct stat fst {};
                    if (stat(path.c_str(), &fst) == 0 && S_ISREG(fst.st_mode)) names.push_back(e->d_name);
                }
                closedir(dir);
            }
            std::sort(names.begin(), names.end());
            for (const auto& name : names) out.push_back({operand + "/" + name, name});
        } else {
            // Unreadable or missing files stay in the list: reading them reports the error.
            out.push_back({operand, BaseName(operand)});
        }
    }
    return out;
}

bool ReadRequestFile(const std::string& path, std::string& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0) {
        error = "cannot read " + path + ": not a regular file";
        return false;
    }
    if (size > 0xFFFFFFFFll) {
        error = "cannot deliver " + path + ": larger than 4 GiB";
        return false;
    }
    in.seekg(0);
    bytes.assign(static_cast<std::size_t>(size), '\0');
    if (size > 0) in.read(&bytes[0], size);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace hixcli
