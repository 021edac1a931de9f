// The content engine while its fingerprint database is written: registering documents in a
// loop beside a loop of questions about a sensitive one never answers a question from a
// half-written database (which would clear the sensitive upload).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "FingerprintRegistry.h"
#include "hixhost/HostEnvironment.h"
#include "hixsdk/HixAbi.h"

namespace {

using GetSendCountFn = int32_t(HIX_C_CALL*)(int32_t, int32_t, const char*, int32_t, const char*, int32_t,
                                            const char*, int32_t);

TEST(EngineDatabase, QuestionsDuringRewritesSeeTheWholeDatabase) {
    namespace fs = std::filesystem;
    const std::string folder = hixhost::HostEnvironment::MakeWorkFolder("engine-database");
    // An engine of its own: it reads the database beside its file.
    const std::string engine = hixhost::HostEnvironment::JoinPath(folder, "Kestrum.dll");
    fs::copy_file(fs::u8path(hixhost::HostEnvironment::JoinPath(hixhost::HostEnvironment::DefaultLibraryFolder(),
                                                                "Kestrum.dll")),
                  fs::u8path(engine));
    std::string error;
    void* library = hixhost::HostEnvironment::LoadLibraryFile(engine, &error);
    ASSERT_TRUE(library) << error;
    auto ask = reinterpret_cast<GetSendCountFn>(hixhost::HostEnvironment::FindExport(library, "GetSendCount"));
    ASSERT_TRUE(ask);

    kestrum::FingerprintRegistry registry(hixhost::HostEnvironment::JoinPath(folder, "Kestrum.db"));
    const std::string secret = hixhost::HostEnvironment::JoinPath(folder, "secret.txt");
    std::ofstream(fs::u8path(secret), std::ios::binary) << std::string(600, 'S');
    ASSERT_TRUE(registry.AddFile(secret, 0, error)) << error;
    const std::string digest = kestrum::FingerprintRegistry::Compute(std::string(600, 'S'), "secret", 0).digest1K;
    ASSERT_EQ(ask(0, 0, digest.c_str(), 32, nullptr, 0, nullptr, 0), 0);

    // Writer: documents of a growing database, each added by a rewrite of the whole file.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        std::string why;
        for (int i = 0; i < 300; ++i) {
            const std::string other = hixhost::HostEnvironment::JoinPath(folder, "other.txt");
            std::ofstream(fs::u8path(other), std::ios::binary) << "document " << i << std::string(2000, 'o');
            registry.AddFile(other, 1, why);
        }
        done = true;
    });
    int questions = 0, cleared = 0;
    while (!done) {
        ++questions;
        if (ask(0, 0, digest.c_str(), 32, nullptr, 0, nullptr, 0) != 0) ++cleared;
    }
    writer.join();
    EXPECT_EQ(cleared, 0) << "of " << questions << " questions";
    EXPECT_GT(questions, 0);
    std::error_code ignored;
    fs::remove_all(fs::u8path(folder), ignored);
}

}  // namespace
