// Helpers shared by the upload-analysis tests: run a captured request through the upload
// parser, and re-frame a body as chunked with chunks cut at chosen offsets.
#pragma once

#include <string>
#include <vector>

#include "http/CHttpWebUploadParser.h"

// A file as the tests compare it: its name and its bytes joined.
struct TestFile {
    std::string fileName;
    std::string fileData;
};

struct ParseResult {
    std::vector<TestFile> files;
    bool multipart = false;
    bool octetStream = false;
    std::string uploadUrl;
};

inline ParseResult RunRequest(hix::CHttpWebUploadParser& parser, const std::string& request) {
    parser.BeginRequest();
    parser.Execute(request.data(), request.size());
    ParseResult result;
    for (const hix::UploadFile& f : parser.Files()) result.files.push_back(TestFile{f.fileName, f.fileData.ToString()});
    result.multipart = parser.IsMultipart();
    result.octetStream = parser.IsOctetStream();
    result.uploadUrl = parser.GetUploadUrl();
    return result;
}

inline ParseResult ParseRequest(const std::string& request,
                                std::vector<std::string> webmailHosts = {"mail.example.test"}) {
    hix::CHttpWebUploadParser parser;
    parser.SetWebmailHosts(std::move(webmailHosts));
    return RunRequest(parser, request);
}

// "head" holds the request line and headers without the blank line; the body is sent
// chunked, cut at the given offsets (ascending).
inline std::string Chunked(const std::string& head, const std::string& body, const std::vector<size_t>& cuts) {
    std::string out = head + "Transfer-Encoding: chunked\r\n\r\n";
    size_t start = 0;
    auto chunk = [&](size_t end) {
        if (end <= start) return;
        char size[32];
        snprintf(size, sizeof size, "%zx\r\n", end - start);
        out += size;
        out.append(body, start, end - start);
        out += "\r\n";
        start = end;
    };
    for (size_t cut : cuts) chunk(cut);
    chunk(body.size());
    out += "0\r\n\r\n";
    return out;
}

inline std::string WithLength(const std::string& head, const std::string& body) {
    return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Bytes that exercise a multipart scanner: every byte value, CR, LF and hyphen runs.
inline std::string TrickyBytes(size_t n, unsigned seed = 7) {
    std::string s;
    unsigned x = seed;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s.push_back(static_cast<char>(x >> 16));
        if (i % 97 == 3) s += "\r\n--";
        if (i % 131 == 5) s += "\r\r\n-";
    }
    return s;
}
