// A fresh folder for the files of one test, with wide paths as the toolkit takes them.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <direct.h>
#include <process.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace hixtest {

class TempFolder {
public:
    explicit TempFolder(const std::string& name) {
#if defined(_WIN32)
        const char* base = std::getenv("TEMP");
        folder_ = std::string(base ? base : ".") + "\\" + name + "." + std::to_string(_getpid());
        _mkdir(folder_.c_str());
#else
        const char* base = std::getenv("TMPDIR");
        folder_ = std::string(base ? base : "/tmp") + "/" + name + "." + std::to_string(getpid());
        mkdir(folder_.c_str(), 0700);
#endif
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    // Narrow (ASCII) path of a file in the folder.
    std::string NarrowPath(const std::string& file) const {
#if defined(_WIN32)
        return folder_ + "\\" + file;
#else
        return folder_ + "/" + file;
#endif
    }
    std::wstring Path(const std::string& file) const {
        std::string narrow = NarrowPath(file);
        return std::wstring(narrow.begin(), narrow.end());
    }
    std::wstring Write(const std::string& file, const std::string& bytes) const {
        FILE* f = std::fopen(NarrowPath(file).c_str(), "wb");
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return Path(file);
    }
    std::string Read(const std::string& file) const {
        std::string bytes;
        FILE* f = std::fopen(NarrowPath(file).c_str(), "rb");
        if (!f) return "<missing>";
        char chunk[4096];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, got);
        std::fclose(f);
        return bytes;
    }
    bool Exists(const std::string& file) const {
        FILE* f = std::fopen(NarrowPath(file).c_str(), "rb");
        if (f) std::fclose(f);
        return f != nullptr;
    }
    void Remove(const std::string& file) const { std::remove(NarrowPath(file).c_str()); }

private:
    std::string folder_;
};

}  // namespace hixtest
