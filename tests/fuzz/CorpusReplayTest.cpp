// Replays every file of the committed fuzz corpus through the fuzz entry.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <dirent.h>

#include "UploadFuzzEntry.h"

TEST(FuzzCorpus, ReplaysWithoutFault) {
    const std::string dir = HIX_FUZZ_CORPUS_DIR;
    DIR* folder = opendir(dir.c_str());
    ASSERT_NE(folder, nullptr) << dir;
    size_t replayed = 0;
    while (dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::ifstream in(dir + "/" + name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(FuzzUploadInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0) << name;
        ++replayed;
    }
    closedir(folder);
    EXPECT_GT(replayed, 0u);
}
