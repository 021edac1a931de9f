// The signature pin of "module.tervo": accepted, refused, waived.
#include <cstdio>
#include <string>

#include "HostFixture.h"
#include "framework/common/CodePageConverter.h"
#include "framework/common/Sha256.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

using hixtest::HostFixture;

class Signature : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        verifier_ = static_cast<NSFRAMEWORK::ISignatureVerifier*>(Create("module.tervo.dll", NSFRAMEWORK::IID_SignatureVerifier));
        trust_ = static_cast<NSFRAMEWORK::ITrustQuery*>(Create("module.tervo.dll", NSFRAMEWORK::IID_TrustQuery));
        ASSERT_NE(verifier_, nullptr);
        ASSERT_NE(trust_, nullptr);
    }
    void TearDown() override {
        if (verifier_) verifier_->Release();
        if (trust_) trust_->Release();
    }
    // Writes bytes to <program folder>/<name>; answers the path as the module would build
    // it, joined with a backslash.
    std::wstring WriteProgramFile(const std::string& name, const std::string& bytes) {
        std::string path = hixhost::HostEnvironment::JoinPath(config_.ProgramFolder(), name);
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return hixfw::CodePageConverter::Utf8ToWide(config_.ProgramFolder() + "\\" + name);
    }
    bool Verify(const std::wstring& path) { return verifier_->VerifyFile(path.c_str()); }

    NSFRAMEWORK::ISignatureVerifier* verifier_ = nullptr;
    NSFRAMEWORK::ITrustQuery* trust_ = nullptr;
};

TEST_F(Signature, AcceptsOnlyPinnedDigests) {
    // Known SHA-256 values: the empty text, "abc", and 56 bytes (padding into a second block).
    const std::string block56 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    struct Case {
        std::string content, digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
        {block56, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        // A file of its own per case: on Windows an accepted file is held against writes.
        const std::string name = "Kestrum-" + std::to_string(++n) + ".dll";
        std::wstring path = WriteProgramFile(name, c.content);
        config_.ClearPins();
        Apply(config_);
        EXPECT_FALSE(Verify(path));  // nothing pinned
        config_.PinSha256("0000000000000000000000000000000000000000000000000000000000000000");
        Apply(config_);
        EXPECT_FALSE(Verify(path));  // another digest pinned
        config_.PinSha256(c.digest);
        Apply(config_);
        EXPECT_TRUE(Verify(path));
        EXPECT_FALSE(Verify(WriteProgramFile("changed-" + name, c.content + "!")));  // other content
    }
}

TEST_F(Signature, MillionBytes) {
    std::wstring path = WriteProgramFile("big.bin", std::string(1000000, 'a'));
    config_.PinSha256("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    Apply(config_);
    EXPECT_TRUE(Verify(path));
}

TEST_F(Signature, UnreadablePathsAreRefused) {
    config_.PinSha256("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    Apply(config_);
    EXPECT_FALSE(verifier_->VerifyFile(nullptr));
    EXPECT_FALSE(verifier_->VerifyFile(L""));
    EXPECT_FALSE(Verify(hixfw::CodePageConverter::Utf8ToWide(config_.ProgramFolder() + "\\missing.dll")));
    EXPECT_FALSE(Verify(hixfw::CodePageConverter::Utf8ToWide(config_.ProgramFolder())));  // a folder
}

TEST_F(Signature, WaiverIsExplicitAndSeparate) {
    EXPECT_FALSE(trust_->IsSignatureCheckWaived());
    config_.SetSignatureWaived(true);
    Apply(config_);
    EXPECT_TRUE(trust_->IsSignatureCheckWaived());
    // The waiver does not make the verifier accept anything.
    EXPECT_FALSE(Verify(WriteProgramFile("Kestrum.dll", "abc")));
}

// The file checked is the file loaded: once accepted, it cannot be replaced by a rename
// before the caller loads it.
TEST_F(Signature, AcceptedFileCannotBeReplacedBeforeItIsLoaded) {
#if !defined(_WIN32)
    GTEST_SKIP() << "Linux cannot refuse a rename over an open file";
#else
    std::wstring engine = WriteProgramFile("engine.dll", "the pinned engine");
    std::wstring other = WriteProgramFile("other.dll", "another library");
    config_.PinSha256(hixfw::Sha256::HexOf("the pinned engine"));
    Apply(config_);
    ASSERT_TRUE(Verify(engine));
    EXPECT_FALSE(MoveFileExW(other.c_str(), engine.c_str(), MOVEFILE_REPLACE_EXISTING));
    HANDLE h = CreateFileW(engine.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    // Still readable, as a loader reads it.
    h = CreateFileW(engine.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
#endif
}

}  // namespace
