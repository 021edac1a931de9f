#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "digest/Md5.h"

using hix::Md5Context;
using hix::Md5Digest;
using hix::Md5Final;
using hix::Md5Init;
using hix::Md5ToHex;
using hix::Md5Update;

namespace {

std::string Hex(const std::string& data) {
    uint8_t digest[16];
    Md5Digest(data.data(), static_cast<uint32_t>(data.size()), digest);
    return Md5ToHex(digest);
}

TEST(Md5, Rfc1321Suite) {
    const struct {
        const char* text;
        const char* digest;
    } suite[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& row : suite) EXPECT_EQ(Hex(row.text), row.digest) << row.text;
}

TEST(Md5, UpdateInPiecesEqualsOneCall) {
    std::string data;
    for (int i = 0; i < 1000; ++i) data.push_back(static_cast<char>(i * 31 + 7));
    const std::string whole = Hex(data);
    for (size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 127u}) {
        Md5Context context;
        Md5Init(&context);
        for (size_t at = 0; at < data.size(); at += piece) {
            const size_t n = std::min(piece, data.size() - at);
            Md5Update(&context, data.data() + at, static_cast<uint32_t>(n));
        }
        uint8_t digest[16];
        Md5Final(&context, digest);
        EXPECT_EQ(Md5ToHex(digest), whole) << piece;
    }
}

#ifndef _WIN32
// Ranges around the block and padding edges agree with the openssl command.
TEST(Md5, RangesAgreeWithOpenssl) {
    if (std::system("openssl version >/dev/null 2>&1") != 0) GTEST_SKIP() << "openssl command not installed";
    std::string data;
    unsigned x = 99;
    for (int i = 0; i < 70000; ++i) {
        x = x * 1664525u + 1013904223u;
        data.push_back(static_cast<char>(x >> 24));
    }
    // One file per process: test runs of several build folders may overlap.
    const std::string path = testing::TempDir() + "md5_range_" + std::to_string(getpid()) + ".bin";
    for (size_t length : {0u, 1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 4096u, 65537u, 70000u}) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(data.data(), 1, length, f);
        std::fclose(f);
        FILE* p = popen(("openssl md5 -r " + path).c_str(), "r");
        ASSERT_NE(p, nullptr);
        char line[128] = {0};
        ASSERT_NE(std::fgets(line, sizeof line, p), nullptr);
        pclose(p);
        std::string expected(line, 32);
        for (char& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(Hex(data.substr(0, length)), expected) << length;
    }
    std::remove(path.c_str());
}
#endif

}  // namespace
