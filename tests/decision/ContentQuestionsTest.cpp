// Content inspection through the built module and the stand-alone engine: the questions
// asked for each file size, the answers that clear or forbid, and an engine that is absent,
// refused or unloaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DecisionHost.h"
#include "FingerprintRegistry.h"

using decision::Bytes;
using decision::DecisionHost;
using decision::MultipartRequest;
using kestrum::FingerprintRegistry;

namespace fs = std::filesystem;

namespace {

class ContentQuestionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        host_.reset(new DecisionHost(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        host_->SetPolicy(true);
    }
    // Turns the engine's journal on (or empties it).
    void ResetJournal() {
        std::ofstream(fs::path(host_->EngineFolder()) / FingerprintRegistry::kJournalFileName, std::ios::trunc);
    }
    // The questions the engine was asked, one line each.
    std::vector<std::string> Questions() {
        std::ifstream in(fs::path(host_->EngineFolder()) / FingerprintRegistry::kJournalFileName);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    void SetDefaultCount(int32_t count) {
        std::string error;
        FingerprintRegistry registry((fs::path(host_->EngineFolder()) / FingerprintRegistry::kDatabaseFileName).string());
        ASSERT_TRUE(registry.SetDefaultCount(count, error)) << error;
    }
    int32_t Upload(const std::string& name, const std::string& data) {
        return host_->Deliver(MultipartRequest({{name, data}}));
    }

    std::unique_ptr<DecisionHost> host_;
};

}  // namespace

TEST_F(ContentQuestionsTest, QuestionsPerFileSize) {
    host_->InstallEngine();
    host_->StartModule();
    ResetJournal();
    struct Case {
        size_t size;
        size_t questions;
    } cases[] = {{1, 1}, {1024, 1}, {1025, 2}, {65536, 2}, {65537, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ResetJournal();
        host_->ClearRecords();
        const std::string data = Bytes(c.size, static_cast<unsigned>(c.size));
        const kestrum::Fingerprint fp = FingerprintRegistry::Compute(data, "", 0);
        EXPECT_EQ(Upload("f.bin", data), 1);
        std::vector<std::string> expected = {fp.digest1K + " 32 - 0 - 0 1"};
        if (c.questions >= 2) expected.push_back(fp.digest1K + " 32 " + fp.digest63K + " 32 - 0 1");
        if (c.questions >= 3)
            expected.push_back(fp.digest1K + " 32 " + fp.digest63K + " 32 " + fp.digestRemain + " 32 1");
        EXPECT_EQ(Questions(), expected);
        // The same lower-case digests in the module's log lines.
        EXPECT_EQ(host_->LogLinesWith("fileName:f.bin, fileMd5_1K:" + fp.digest1K + ", sentCount_1K:1").size(), 1u);
        EXPECT_EQ(host_->LogLinesWith("fileMd5_63K:" + fp.digest63K + ", sentCount_63K:1").size(),
                  c.questions >= 2 ? 1u : 0u);
        EXPECT_EQ(host_->LogLinesWith("fileMd5_remain:" + fp.digestRemain + ", sentCount_63K:1").size(),
                  c.questions >= 3 ? 1u : 0u);
    }
}

TEST_F(ContentQuestionsTest, AnswersThatClearAndAnswersThatForbid) {
    host_->InstallEngine();
    const std::string sensitive = Bytes(70000, 1);
    host_->Register(sensitive, 0, "sensitive.bin");
    host_->StartModule();
    ResetJournal();
    // A count of 0 to the first question ends the inspection.
    EXPECT_EQ(Upload("s.bin", sensitive), 2);
    EXPECT_EQ(Questions().size(), 1u);
    EXPECT_EQ(host_->LogLinesWith("sentCount_1K:0").size(), 1u);
    EXPECT_EQ(host_->LogLinesWith("filename:s.bin upload forbidden").size(), 1u);

    struct Case {
        int32_t count;
        int32_t verdict;
    } cases[] = {{-1, 2}, {-2, 1}, {0, 2}, {1, 1}, {2147483647, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        SetDefaultCount(c.count);
        ResetJournal();
        EXPECT_EQ(Upload("other.bin", Bytes(70000, 2)), c.verdict);
        EXPECT_EQ(Questions().size(), c.verdict == 1 ? 3u : 1u);
    }
}

TEST_F(ContentQuestionsTest, WithoutAnAcceptedEngineEveryInspectedFileIsForbidden) {
    struct Case {
        const char* what;
        bool install, pin, waive;
        const char* sign;
    } cases[] = {
        {"engine absent", false, false, false, "fail"},
        {"signature refused", true, false, false, "fail"},
        {"signature checking waived", true, false, true, "success"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(host_->EngineFolder());
        host_->Config().ClearPins().SetSignatureWaived(c.waive);
        if (c.install) host_->InstallEngine(c.pin);
        host_->StartModule();
        auto lines = host_->Host().LogLines();
        size_t signLines = 0;
        for (const std::string& line : lines)
            if (line.find(std::string("CheckSign is:") + c.sign + ", dllpath:") != std::string::npos &&
                line.find("Kestrum.dll") != std::string::npos)
                ++signLines;
        EXPECT_EQ(signLines, 1u);
        host_->ClearRecords();
        EXPECT_EQ(Upload("a.bin", Bytes(100, 3)), std::string(c.sign) == "success" ? 1 : 2);
        EXPECT_TRUE(host_->LogLinesWith("fileMd5_1K").empty() == (std::string(c.sign) == "fail"));
    }
}

TEST_F(ContentQuestionsTest, NoProgramFolderNoEngineAndNoLine) {
    host_->Config().SetProgramFolder("");
    host_->StartModule();
    EXPECT_TRUE(host_->LogLinesWith("CheckSign").empty());
    EXPECT_EQ(Upload("a.bin", Bytes(100, 3)), 2);
}

TEST_F(ContentQuestionsTest, UninitUnloadsTheEngine) {
    host_->InstallEngine();
    DLPSUBMODULE::IDlpModule* module = host_->StartModule();
    ResetJournal();
    EXPECT_EQ(Upload("a.bin", Bytes(100, 4)), 1);
    module->Uninit();
    EXPECT_EQ(Upload("a.bin", Bytes(100, 4)), 2);
    EXPECT_EQ(Questions().size(), 1u);
    module->Uninit();  // twice is harmless
}
