// The stand-alone content engine, loaded from a copy beside its own database the way the
// module loads it, and asked the questions the module asks.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "FingerprintRegistry.h"
#include "hixsdk/HixFramework.h"
#include "platform/Platform.h"

namespace fs = std::filesystem;
using kestrum::Fingerprint;
using kestrum::FingerprintDatabase;
using kestrum::FingerprintRegistry;

namespace {

std::string Bytes(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + seed * 7 + (i >> 8)) & 0xFF);
    return s;
}

void WriteFile(const fs::path& p, const std::string& data) {
    std::ofstream(p, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("kestrum-" + std::to_string(hix::platform::CurrentProcessId()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::copy_file(HIX_ENGINE_FILE, folder_ / "Kestrum.dll");
        library_ = hix::platform::LoadLibraryFile((folder_ / "Kestrum.dll").wstring().c_str());
        ASSERT_NE(library_, nullptr);
        ask_ = reinterpret_cast<NSFRAMEWORK::GetSendCountFn>(
            hix::platform::FindExport(library_, NSFRAMEWORK::kGetSendCountExport));
        ASSERT_NE(ask_, nullptr);
    }
    void TearDown() override {
        if (library_) hix::platform::FreeLibraryHandle(library_);
        fs::remove_all(folder_);
    }

    FingerprintRegistry Registry() const { return FingerprintRegistry((folder_ / "Kestrum.db").string()); }

    // Registers data under name with count; returns its fingerprint.
    Fingerprint Register(const std::string& data, const std::string& name, int32_t count) {
        WriteFile(folder_ / name, data);
        std::string error;
        EXPECT_TRUE(Registry().AddFile((folder_ / name).string(), count, error)) << error;
        return FingerprintRegistry::Compute(data, name, count);
    }

    // The questions the module asks about data, answered in order until one is not cleared.
    std::vector<int32_t> Inspect(const std::string& data) {
        Fingerprint fp = FingerprintRegistry::Compute(data, "", 0);
        std::vector<int32_t> answers;
        answers.push_back(ask_(0, 0, fp.digest1K.c_str(), 32, nullptr, 0, nullptr, 0));
        if (data.size() > 1024 && answers.back() != 0 && answers.back() != -1)
            answers.push_back(ask_(0, 0, fp.digest1K.c_str(), 32, fp.digest63K.c_str(), 32, nullptr, 0));
        if (data.size() > 65536 && answers.back() != 0 && answers.back() != -1)
            answers.push_back(ask_(0, 0, fp.digest1K.c_str(), 32, fp.digest63K.c_str(), 32,
                                   fp.digestRemain.c_str(), 32));
        return answers;
    }

    fs::path folder_;
    hix::platform::LibraryHandle library_ = nullptr;
    NSFRAMEWORK::GetSendCountFn ask_ = nullptr;
};

}  // namespace

TEST(FingerprintCompute, RangesAsTheModuleAsksThem) {
    struct Case {
        size_t size;
        bool second, third;
    } cases[] = {{1, false, false},    {1024, false, false}, {1025, true, false},
                 {65536, true, false}, {65537, true, true},  {200000, true, true}};
    for (const Case& c : cases) {
        std::string data = Bytes(c.size, 3);
        Fingerprint fp = FingerprintRegistry::Compute(data, "f", 0);
        SCOPED_TRACE(c.size);
        EXPECT_TRUE(FingerprintDatabase::IsDigestText(fp.digest1K));
        EXPECT_EQ(!fp.digest63K.empty(), c.second);
        EXPECT_EQ(!fp.digestRemain.empty(), c.third);
        // The last byte alone decides the last range of 1,025 and 65,537 bytes.
        if (c.size == 1025 || c.size == 65537) {
            std::string changed = data;
            changed.back() ^= 1;
            Fingerprint other = FingerprintRegistry::Compute(changed, "f", 0);
            EXPECT_EQ(other.digest1K, fp.digest1K);
            EXPECT_NE(c.size == 1025 ? other.digest63K : other.digestRemain,
                      c.size == 1025 ? fp.digest63K : fp.digestRemain);
        }
    }
    // Known value: MD5 of "abc".
    EXPECT_EQ(FingerprintRegistry::Compute("abc", "", 0).digest1K, "900150983cd24fb0d6963f7d28e17f72");
}

TEST(FingerprintDatabaseText, RoundTripAndBadLinesSkipped) {
    FingerprintDatabase db;
    db.Parse("# comment\n"
             "default -2\r\n"
             "doc 0 5 900150983cd24fb0d6963f7d28e17f72 - - name with  spaces\n"
             "doc x 5 900150983cd24fb0d6963f7d28e17f72 - - bad count\n"
             "doc 1 5 900150983CD24FB0D6963F7D28E17F72 - - upper-case digest\n"
             "doc 1 5 900150983cd24fb0d6963f7d28e17f72 short - bad second\n"
             "garbage\n");
    EXPECT_EQ(db.DefaultCount(), -2);
    ASSERT_EQ(db.Documents().size(), 1u);
    EXPECT_EQ(db.Documents()[0].name, "name with  spaces");
    FingerprintDatabase again;
    again.Parse(db.Serialize());
    EXPECT_EQ(again.Serialize(), db.Serialize());
}

TEST_F(EngineTest, UnregisteredContentGetsTheDefaultCount) {
    EXPECT_EQ(Inspect(Bytes(100, 1)), std::vector<int32_t>{1});  // no database at all
    std::string error;
    ASSERT_TRUE(Registry().SetDefaultCount(-1, error)) << error;
    EXPECT_EQ(Inspect(Bytes(100, 1)), std::vector<int32_t>{-1});
    ASSERT_TRUE(Registry().SetDefaultCount(7, error)) << error;
    EXPECT_EQ(Inspect(Bytes(70000, 1)), (std::vector<int32_t>{7, 7, 7}));
}

TEST_F(EngineTest, RegisteredDocumentsAnswerTheirCountAtEverySize) {
    for (size_t size : {size_t(1024), size_t(1025), size_t(65536), size_t(65537)}) {
        SCOPED_TRACE(size);
        std::string sensitive = Bytes(size, 10), cleared = Bytes(size, 11);
        Register(sensitive, "s" + std::to_string(size), 0);
        Register(cleared, "c" + std::to_string(size), 5);
        EXPECT_EQ(Inspect(sensitive), std::vector<int32_t>{0});  // refused at the first kilobyte
        std::vector<int32_t> all(size <= 1024 ? 1 : size <= 65536 ? 2 : 3, 5);
        EXPECT_EQ(Inspect(cleared), all);
    }
}

TEST_F(EngineTest, LaterRangesDecideBetweenDocumentsSharingAPrefix) {
    std::string cleared = Bytes(70000, 20);
    std::string lastByteDiffers = cleared;
    lastByteDiffers.back() ^= 0x5A;
    Register(cleared, "cleared", 3);
    Register(lastByteDiffers, "sensitive", 0);
    // Both share the first two ranges: the sensitive one wins those questions.
    EXPECT_EQ(Inspect(cleared), std::vector<int32_t>{0});
    std::string error;
    ASSERT_TRUE(Registry().AddFile((folder_ / "sensitive").string(), -2, error)) << error;
    EXPECT_EQ(Inspect(lastByteDiffers), (std::vector<int32_t>{3, 3, -2}));
    EXPECT_EQ(Inspect(cleared), (std::vector<int32_t>{3, 3, 3}));
    // Content that shares only the first kilobyte with a registered document.
    std::string other = cleared;
    other[2000] ^= 1;
    EXPECT_EQ(Inspect(other), (std::vector<int32_t>{3, 1, 1}));
}

TEST_F(EngineTest, ListShowsRegisteredDocuments) {
    Register("abc", "abc.txt", 0);
    Register("abc", "abc.txt", 4);  // the same content again replaces its count
    std::string text, error;
    ASSERT_TRUE(Registry().List(text, error)) << error;
    EXPECT_EQ(text, "default 1\n4 3 900150983cd24fb0d6963f7d28e17f72 - - abc.txt\n");
    EXPECT_FALSE(Registry().AddFile((folder_ / "missing").string(), 0, error));
    WriteFile(folder_ / "empty", "");
    EXPECT_FALSE(Registry().AddFile((folder_ / "empty").string(), 0, error));
}

TEST_F(EngineTest, QuestionsItCannotReadAreNotCleared) {
    const std::string d = FingerprintRegistry::Compute("abc", "", 0).digest1K;
    const std::string upper = "900150983CD24FB0D6963F7D28E17F72";
    Register("abc", "abc", 9);
    EXPECT_EQ(ask_(0, 0, d.c_str(), 32, nullptr, 0, nullptr, 0), 9);
    EXPECT_EQ(ask_(0, 0, upper.c_str(), 32, nullptr, 0, nullptr, 0), 1);  // digests are lower case
    EXPECT_EQ(ask_(0, 0, nullptr, 0, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(ask_(0, 0, d.c_str(), 31, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(ask_(0, 0, d.c_str(), 32, nullptr, 0, d.c_str(), 32), -1);
    EXPECT_EQ(ask_(0, 0, d.c_str(), 32, d.c_str(), 0, nullptr, 0), -1);
}

TEST_F(EngineTest, JournalRecordsEveryQuestionWhenPresent) {
    const std::string d = FingerprintRegistry::Compute("abc", "", 0).digest1K;
    ask_(0, 0, d.c_str(), 32, nullptr, 0, nullptr, 0);
    EXPECT_FALSE(fs::exists(folder_ / "Kestrum.journal"));
    WriteFile(folder_ / "Kestrum.journal", "");
    ask_(0, 0, d.c_str(), 32, nullptr, 0, nullptr, 0);
    ask_(0, 0, d.c_str(), 32, d.c_str(), 32, d.c_str(), 32);
    EXPECT_EQ(ReadFile(folder_ / "Kestrum.journal"),
              d + " 32 - 0 - 0 1\n" + d + " 32 " + d + " 32 " + d + " 32 1\n");
}
