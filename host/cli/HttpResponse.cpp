#include "HttpResponse.h"

namespace hixcli {

const char* StatusText(int status) {
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    case 500: return "Internal Server Error";
    default: return "Unknown";
    }
}

std::string HttpResponse::ToBytes(bool keepAlive) const {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + StatusText(status) + "\r\n";
    out += "Content-Type: " + contentType + "\r\n";
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    out += body;
    return out;
}

HttpResponse HttpResponse::Page(int status, const std::string& text) {
    HttpResponse r;
    r.status = status;
    std::string title = std::to_string(status) + " " + StatusText(status);
    r.body = "<!DOCTYPE html><html><head><title>" + title + "</title></head><body><h1>" + title + "</h1><p>" + text +
             "</p></body></html>\n";
    return r;
}

}  // namespace hixcli
