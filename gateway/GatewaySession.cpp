#include "GatewaySession.h"

#include <cstdio>
#include <cstring>

#include "HostSession.h"
#include "HtmlText.h"

namespace hixgate {

namespace {

// The first bytes of a line for the log: control bytes and non-ASCII as \xNN.
std::string Printable(const std::string& line) {
    std::string out;
    for (std::size_t i = 0; i < line.size() && i < 200; ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c >= 0x7f || c == '\\') {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

constexpr const char* kCannotReadText = "This request cannot be inspected, so it is not let through.";

}  // namespace

GatewaySession::GatewaySession() = default;
GatewaySession::~GatewaySession() = default;

std::shared_ptr<hixcli::HostSession> GatewaySession::OpenSession(std::string& error) const {
    std::shared_ptr<hixcli::HostSession> session(new hixcli::HostSession());
    if (!session->Open(configPath_, error, hixcli::StdoutDiversion::kDiscard, modules_)) return nullptr;
    session->Recycle(kRecycleAfterBytes, 0);
    return session;
}

bool GatewaySession::Open(const std::string& configPath, unsigned modules, std::string& error) {
    configPath_ = configPath;
    modules_ = modules == 0 ? 1 : modules;
    return Reload(error);
}

bool GatewaySession::Reload(std::string& error) {
    std::shared_ptr<hixcli::HostSession> fresh = OpenSession(error);
    if (!fresh) return false;
    std::string tag = TagOf(fresh->Config().text);
    std::lock_guard<std::mutex> guard(lock_);
    session_.swap(fresh);
    tag_ = tag;
    return true;
}

std::shared_ptr<hixcli::HostSession> GatewaySession::Current() const {
    std::lock_guard<std::mutex> guard(lock_);
    return session_;
}

std::string GatewaySession::PolicyTag() const {
    std::lock_guard<std::mutex> guard(lock_);
    return tag_;
}

GatewayAnswer GatewaySession::Decide(const std::vector<std::string>& lines, const char* body, std::size_t length) {
    return Decide(lines, length, [body](char* out, std::size_t n) {
        if (n) std::memcpy(out, body, n);
        return true;
    });
}

bool GatewaySession::Frame(const std::vector<std::string>& lines, std::size_t length,
                           std::shared_ptr<hixcli::HostSession>& session, FramedHead& framed, GatewayAnswer& refusal) {
    session = Current();
    if (!session) {
        refusal = Refusal("no module session", "The upload control is not available, so nothing is let through.");
        return false;
    }
    std::string why;
    if (!RequestFramer::Frame(lines, length, framed, why)) {
        refusal = Refusal("request not framed: " + why + " (" + Printable(lines.empty() ? std::string() : lines[0]) + ")",
                          kCannotReadText);
        return false;
    }
    if (length > UINT32_MAX - framed.head.size()) {
        refusal = Refusal("request above 4 GiB", kCannotReadText);
        return false;
    }
    return true;
}

GatewayAnswer GatewaySession::Decide(const std::vector<std::string>& lines, std::size_t length,
                                     const BodyReader& read) {
    std::shared_ptr<hixcli::HostSession> session;
    FramedHead framed;
    GatewayAnswer refusal;
    if (!Frame(lines, length, session, framed, refusal)) return refusal;

    std::string captured(framed.head.size() + length, '\0');
    std::memcpy(&captured[0], framed.head.data(), framed.head.size());
    if (length && !read(&captured[framed.head.size()], length))
        return Refusal("the body cannot be read back", kCannotReadText);
    return Deliver(*session, framed, captured.data(), captured.size());
}

GatewayAnswer GatewaySession::DecideInPlace(const std::vector<std::string>& lines, char* buffer,
                                            std::size_t headRoom, std::size_t length) {
    std::shared_ptr<hixcli::HostSession> session;
    FramedHead framed;
    GatewayAnswer refusal;
    if (!Frame(lines, length, session, framed, refusal)) return refusal;
    if (!buffer && length) return Refusal("the body cannot be read back", kCannotReadText);
    if (!buffer || framed.head.size() > headRoom) return Decide(lines, buffer ? buffer + headRoom : nullptr, length);
    char* start = buffer + (headRoom - framed.head.size());
    std::memcpy(start, framed.head.data(), framed.head.size());
    return Deliver(*session, framed, start, framed.head.size() + length);
}

std::size_t GatewaySession::HeadRoom(const std::vector<std::string>& lines, uint64_t maxLength) {
    // The framed head depends on the body's length only through the digits of its
    // Content-Length: the longest length gives the largest head.
    FramedHead framed;
    std::string why;
    return RequestFramer::Frame(lines, maxLength, framed, why) ? framed.head.size() : 0;
}

GatewayAnswer GatewaySession::Deliver(hixcli::HostSession& session, const FramedHead& framed, const char* request,
                                      std::size_t size) {
    std::string address = resolver_.Resolve(framed.host);
    hixcli::Decision decision = session.Decide(request, size, address, framed.port);
    GatewayAnswer answer;
    answer.verdict = decision.verdict;
    answer.reason = "verdict " + std::to_string(decision.verdict) + " for " + framed.host + ":" +
                    std::to_string(framed.port) + " (" + address + ")";
    if (decision.verdict == 2) {
        std::string text = decision.popupText.empty() ? session.Config().message : decision.popupText;
        std::size_t first = text.find_first_not_of(" \t\r\n");
        std::size_t last = text.find_last_not_of(" \t\r\n");
        text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
        if (text.empty()) text = "This upload is blocked by company policy.";
        GatewayAnswer refusal = Refusal(answer.reason, text);
        refusal.verdict = 2;
        return refusal;
    }
    return answer;
}

GatewayAnswer GatewaySession::Refusal(const std::string& reason, const std::string& text) {
    GatewayAnswer answer;
    answer.refused = true;
    answer.reason = reason;
    answer.page =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Upload blocked</title></head>\n"
        "<body><h1>Upload blocked</h1>\n<p>" +
        hixcli::EscapeHtml(text) + "</p>\n</body></html>\n";
    return answer;
}

std::string GatewaySession::TagOf(const std::string& text) {
    uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
    return out;
}

}  // namespace hixgate
