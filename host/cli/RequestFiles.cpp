#include "RequestFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#define O_BINARY_FLAG O_BINARY
#define O_NONBLOCK 0
#else
#include <unistd.h>
#define O_BINARY_FLAG 0
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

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

bool ReadRequestFile(const std::string& path, RequestBytes& bytes, std::string& error) {
    bytes = RequestBytes();
    // Opened without blocking, so that a FIFO is refused instead of waited on.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_BINARY_FLAG);
    if (fd < 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        error = "cannot read " + path + ": not a regular file";
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > 0xFFFFFFFFull) {
        close(fd);
        error = "cannot deliver " + path + ": 4 GiB or larger";
        return false;
    }
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    std::unique_ptr<char[]> data(new char[size ? size : 1]);
    std::size_t done = 0;
    while (done < size) {
        const std::size_t want = size - done < (1u << 30) ? size - done : (1u << 30);
        auto n = read(fd, data.get() + done, static_cast<unsigned>(want));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    int readErrno = errno;
    close(fd);
    if (done != size) {
        error = "cannot read " + path + ": " + (done < size ? std::strerror(readErrno) : "changed while read");
        return false;
    }
    bytes.data = std::move(data);
    bytes.size = size;
    return true;
}

}  // namespace hixcli
