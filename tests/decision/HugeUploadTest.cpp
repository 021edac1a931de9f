// An upload too large for a second copy of its file is still decided: the module reads the
// file where it lies in the captured buffer. The request is 1.2 GiB where the process can
// hold that (natively, and the 32-bit DLL under wine when its address space allows);
// otherwise the largest buffer the test can get. The test says whether a second buffer of
// the file's size could be had besides it (if not, a copy could not have been made).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DecisionHost.h"

using decision::DecisionHost;

TEST(HugeUpload, DecidedWithoutACopyOfTheFile) {
    const char* const boundary = "----hugeBoundary";
    const std::string partHead = std::string("--") + boundary +
                                 "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"huge.bin\"\r\n"
                                 "Content-Type: application/octet-stream\r\n\r\n";
    const std::string tail = std::string("\r\n--") + boundary + "--\r\n";

    DecisionHost host("huge-upload");
    host.InstallEngine();
    host.SetPolicy(true, 4096);  // no file is large: the whole file is inspected
    host.StartModule();

    // The largest request of at most 1.2 GiB the process can hold, in steps of 32 MiB.
    size_t size = static_cast<size_t>(1.2 * 1073741824.0);
    char* buffer = nullptr;
    for (; size >= (256u << 20); size -= 32u << 20) {
        buffer = static_cast<char*>(std::malloc(size));
        if (buffer) break;
    }
    ASSERT_NE(buffer, nullptr) << "no buffer of 256 MiB or more";

    // The head has a fixed length: the Content-Length is written with ten digits.
    const char* const format =
        "POST /upload HTTP/1.1\r\nHost: files.example.com\r\n"
        "Content-Type: multipart/form-data; boundary=%s\r\nContent-Length: %010zu\r\n\r\n";
    char head[256];
    const size_t headLength = static_cast<size_t>(std::snprintf(head, sizeof head, format, boundary, size_t{0}));
    const size_t bodyLength = size - headLength;
    std::snprintf(head, sizeof head, format, boundary, bodyLength);
    const size_t fileLength = bodyLength - partHead.size() - tail.size();
    std::memcpy(buffer, head, headLength);
    std::memcpy(buffer + headLength, partHead.data(), partHead.size());
    char* file = buffer + headLength + partHead.size();
    for (size_t i = 0; i < fileLength; ++i) file[i] = static_cast<char>('a' + i % 23);
    std::memcpy(file + fileLength, tail.data(), tail.size());

    void* second = std::malloc(fileLength);
    const bool copyPossible = second != nullptr;
    std::free(second);
    std::printf("request of %zu bytes (file %zu bytes); a second buffer of the file's size %s be had\n", size,
                fileLength, copyPossible ? "could" : "could not");

    host.ClearRecords();
    EXPECT_EQ(host.DeliverBytes(buffer, size), 1);
    EXPECT_EQ(host.LogLinesWith("filename:huge.bin, filesize:" + std::to_string(fileLength)).size(), 1u);
    EXPECT_EQ(host.LogLinesWith("fileName:huge.bin, fileMd5_remain:").size(), 1u);
    std::free(buffer);
}
