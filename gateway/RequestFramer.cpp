#include "RequestFramer.h"

#include <cctype>

namespace hixgate {

namespace {

bool EqualsNoCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return i == a.size() && !b[i];
}

std::string HeaderName(const std::string& line) {
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) return std::string();
    std::size_t end = colon;
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
    return line.substr(0, end);
}

std::string HeaderValue(const std::string& line) {
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) return std::string();
    std::size_t start = colon + 1;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    std::size_t end = line.size();
    while (end > start && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
    return line.substr(start, end - start);
}

bool HasControl(const std::string& text) {
    for (unsigned char c : text) {
        if (c == '\r' || c == '\n' || c == 0) return true;
    }
    return false;
}

// "host", "host:port", "[v6]:port" into host and port; false when the port is not a number
// in range or the brackets do not close.
bool SplitAuthority(const std::string& authority, uint32_t defaultPort, std::string& host, uint32_t& port) {
    std::string rest = authority;
    std::size_t at = rest.rfind('@');
    if (at != std::string::npos) rest = rest.substr(at + 1);
    std::string portText;
    if (!rest.empty() && rest[0] == '[') {
        std::size_t close = rest.find(']');
        if (close == std::string::npos) return false;
        host = rest.substr(1, close - 1);
        if (close + 1 < rest.size()) {
            if (rest[close + 1] != ':') return false;
            portText = rest.substr(close + 2);
        }
    } else {
        std::size_t colon = rest.find(':');
        host = rest.substr(0, colon);
        if (colon != std::string::npos) portText = rest.substr(colon + 1);
    }
    port = defaultPort;
    if (!portText.empty()) {
        if (portText.size() > 5) return false;
        uint32_t value = 0;
        for (char c : portText) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + static_cast<uint32_t>(c - '0');
        }
        if (value == 0 || value > 65535) return false;
        port = value;
    }
    return !host.empty();
}

}  // namespace

bool RequestFramer::Frame(const std::vector<std::string>& lines, uint64_t bodyLength, FramedHead& out,
                          std::string& error) {
    out = FramedHead();
    if (lines.empty()) {
        error = "no request line";
        return false;
    }
    if (lines.size() > kMaxLines) {
        error = "too many header lines";
        return false;
    }
    std::size_t total = 0;
    for (const std::string& line : lines) {
        total += line.size() + 2;
        if (HasControl(line)) {
            error = "a line end or NUL inside a header line";
            return false;
        }
    }
    if (total > kMaxHeadBytes) {
        error = "request head too large";
        return false;
    }

    const std::string& requestLine = lines[0];
    std::size_t sp1 = requestLine.find(' ');
    std::size_t sp2 = requestLine.rfind(' ');
    if (sp1 == std::string::npos || sp2 == sp1 || sp1 == 0) {
        error = "malformed request line";
        return false;
    }
    std::string method = requestLine.substr(0, sp1);
    std::string target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    std::string version = requestLine.substr(sp2 + 1);
    if (target.empty() || version.compare(0, 5, "HTTP/") != 0) {
        error = "malformed request line";
        return false;
    }

    std::string hostHeader;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (EqualsNoCase(HeaderName(lines[i]), "Host")) {
            hostHeader = HeaderValue(lines[i]);
            break;
        }
    }

    // Absolute form: scheme://authority/path?query
    std::string path = target;
    std::string authority;
    uint32_t defaultPort = 80;
    std::size_t scheme = target.find("://");
    if (scheme != std::string::npos && target[0] != '/') {
        std::string schemeName = target.substr(0, scheme);
        if (EqualsNoCase(schemeName, "https")) defaultPort = 443;
        std::size_t start = scheme + 3;
        std::size_t slash = target.find_first_of("/?", start);
        authority = target.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        path = slash == std::string::npos ? std::string("/") : target.substr(slash);
        if (path[0] == '?') path.insert(0, "/");
    } else if (target == "*") {
        authority = hostHeader;
    } else if (target[0] != '/') {
        // Authority form: CONNECT, and the tunnel Squid opens for a protocol it does not
        // bump (method "NONE").
        authority = target;
        defaultPort = 443;
    } else {
        authority = hostHeader;
    }
    if (authority.empty() || !SplitAuthority(authority, defaultPort, out.host, out.port)) {
        error = "no host named by the request";
        return false;
    }

    std::string head;
    head.reserve(total + 64);
    head += method + " " + path + " " + version + "\r\n";
    std::size_t at = authority.rfind('@');
    std::string hostLine = hostHeader.empty() ? authority.substr(at == std::string::npos ? 0 : at + 1) : hostHeader;
    head += "Host: " + hostLine + "\r\n";
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string name = HeaderName(lines[i]);
        if (name.empty() || EqualsNoCase(name, "Host") || EqualsNoCase(name, "Content-Length") ||
            EqualsNoCase(name, "Transfer-Encoding"))
            continue;
        head += lines[i] + "\r\n";
    }
    if (bodyLength > 0 || EqualsNoCase(method, "POST") || EqualsNoCase(method, "PUT"))
        head += "Content-Length: " + std::to_string(bodyLength) + "\r\n";
    head += "\r\n";
    out.head = std::move(head);
    return true;
}

}  // namespace hixgate
