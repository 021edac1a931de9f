// The C face of GatewaySession for the ICAP service.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "GatewaySession.h"
#include "hixgate.h"

struct hixgate_session {
    hixgate::GatewaySession session;
};

struct hixgate_answer {
    hixgate::GatewayAnswer answer;
};

namespace {

void CopyOut(const std::string& text, char* out, size_t size) {
    if (!out || size == 0) return;
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

bool ReadFd(int fd, char* out, size_t length) {
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::pread(fd, out + done, length - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::vector<std::string> HeadLines(const char* const* lines, size_t count) {
    std::vector<std::string> head;
    head.reserve(count);
    for (size_t i = 0; i < count; ++i) head.emplace_back(lines && lines[i] ? lines[i] : "");
    return head;
}

hixgate_answer* Wrap(hixgate::GatewayAnswer answer) {
    hixgate_answer* out = new (std::nothrow) hixgate_answer();
    if (out) out->answer = std::move(answer);
    return out;
}

// A decision through the session, or a refusal: without a session, and when deciding fails
// (nothing escapes to c-icap's C code).
template <typename Decision>
hixgate_answer* GuardedDecision(hixgate_session* session, Decision decide) {
    try {
        if (!session)
            return Wrap(hixgate::GatewaySession::Refusal(
                "the upload control is not loaded", "The upload control is not available, so nothing is let through."));
        return Wrap(decide());
    } catch (const std::exception& e) {
        return Wrap(hixgate::GatewaySession::Refusal(std::string("decision failed: ") + e.what(),
                                                     "This request cannot be inspected, so it is not let through."));
    } catch (...) {
        return Wrap(hixgate::GatewaySession::Refusal("decision failed",
                                                     "This request cannot be inspected, so it is not let through."));
    }
}

}  // namespace

extern "C" {

hixgate_session* hixgate_open(const char* config_path, unsigned modules, char* error, size_t error_size) {
    try {
        std::unique_ptr<hixgate_session> s(new hixgate_session());
        std::string why;
        if (!s->session.Open(config_path ? config_path : "", modules, why)) {
            CopyOut(why, error, error_size);
            return nullptr;
        }
        return s.release();
    } catch (const std::exception& e) {
        CopyOut(e.what(), error, error_size);
    } catch (...) {
        CopyOut("unknown failure", error, error_size);
    }
    return nullptr;
}

int hixgate_reload(hixgate_session* session, char* error, size_t error_size) {
    if (!session) return -1;
    try {
        std::string why;
        if (session->session.Reload(why)) return 0;
        CopyOut(why, error, error_size);
    } catch (const std::exception& e) {
        CopyOut(e.what(), error, error_size);
    } catch (...) {
        CopyOut("unknown failure", error, error_size);
    }
    return -1;
}

void hixgate_close(hixgate_session* session) {
    try {
        delete session;
    } catch (...) {
    }
}

void hixgate_policy_tag(const hixgate_session* session, char* tag, size_t tag_size) {
    try {
        CopyOut(session ? session->session.PolicyTag() : std::string(), tag, tag_size);
    } catch (...) {
        CopyOut("", tag, tag_size);
    }
}

int hixgate_file_tag(const char* config_path, char* tag, size_t tag_size) {
    try {
        std::ifstream in(config_path ? config_path : "", std::ios::binary);
        if (!in) return -1;
        std::ostringstream text;
        text << in.rdbuf();
        CopyOut(hixgate::GatewaySession::TagOf(text.str()), tag, tag_size);
        return 0;
    } catch (...) {
        return -1;
    }
}

hixgate_answer* hixgate_decide(hixgate_session* session, const char* const* lines, size_t count, const char* body,
                               size_t body_length, int body_fd) {
    return GuardedDecision(session, [&]() {
        std::vector<std::string> head = HeadLines(lines, count);
        if (body_fd >= 0)
            return session->session.Decide(head, body_length,
                                           [body_fd](char* out, size_t n) { return ReadFd(body_fd, out, n); });
        return session->session.Decide(head, body, body ? body_length : 0);
    });
}

hixgate_answer* hixgate_decide_in_place(hixgate_session* session, const char* const* lines, size_t count, char* buffer,
                                        size_t head_room, size_t body_length) {
    return GuardedDecision(session, [&]() {
        return session->session.DecideInPlace(HeadLines(lines, count), buffer, head_room, body_length);
    });
}

size_t hixgate_head_room(const char* const* lines, size_t count, unsigned long long max_length) {
    try {
        return hixgate::GatewaySession::HeadRoom(HeadLines(lines, count), max_length);
    } catch (...) {
        return 0;
    }
}

void hixgate_set_body_memory(hixgate_session* session, size_t bytes) {
    if (session) session->session.Bodies().SetLimit(bytes);
}

void hixgate_set_hosts_file(hixgate_session* session, const char* path) {
    try {
        if (session && path) session->session.SetHostsFile(path);
    } catch (...) {
    }
}

int hixgate_reserve_body(hixgate_session* session, size_t bytes) {
    return session && session->session.Bodies().Reserve(bytes) ? 1 : 0;
}

void hixgate_release_body(hixgate_session* session, size_t bytes) {
    if (session) session->session.Bodies().Release(bytes);
}

hixgate_answer* hixgate_refusal(const char* reason, const char* text) {
    try {
        return Wrap(hixgate::GatewaySession::Refusal(reason ? reason : "", text ? text : ""));
    } catch (...) {
        return nullptr;
    }
}

int hixgate_answer_verdict(const hixgate_answer* answer) { return answer ? answer->answer.verdict : 0; }
int hixgate_answer_refused(const hixgate_answer* answer) { return answer ? (answer->answer.refused ? 1 : 0) : 1; }

const char* hixgate_answer_page(const hixgate_answer* answer, size_t* length) {
    if (length) *length = answer ? answer->answer.page.size() : 0;
    return answer ? answer->answer.page.data() : "";
}

const char* hixgate_answer_reason(const hixgate_answer* answer) {
    return answer ? answer->answer.reason.c_str() : "no answer";
}

void hixgate_answer_free(hixgate_answer* answer) { delete answer; }

}  // extern "C"
