// An answer of the upload endpoint.
#pragma once

#include <string>

namespace hixcli {

struct HttpResponse {
    int status = 200;
    std::string contentType = "text/html; charset=utf-8";
    std::string body;

    // Status line, Content-Type, Content-Length, "Connection: close" (or, when the
    // connection stays open, "Connection: keep-alive"), then the body.
    std::string ToBytes(bool keepAlive = false) const;
    // A small HTML page for a status, with one line of text.
    static HttpResponse Page(int status, const std::string& text);
};

// "Payload Too Large" for 413, and so on.
const char* StatusText(int status);

}  // namespace hixcli
