// The gateway's side of the stand-alone host: one host session (the framework and the
// module objects of this process) fed with requests a proxy hands over. Each request is
// reframed (RequestFramer), its destination resolved (HostResolver) and delivered as a
// captured request; the answer is the verdict and, for a refused upload, the page shown to
// the user. A reload opens a fresh session over the re-read host configuration and puts it
// in place; requests being decided finish on the session they started with. The session
// holds several module objects, so that worker threads decide at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BodyBudget.h"
#include "HostResolver.h"
#include "RequestFramer.h"

namespace hixcli {
class HostSession;
}

namespace hixgate {

struct GatewayAnswer {
    int verdict = 0;        // the module's: 0 not handled, 1 allowed, 2 forbidden
    bool refused = false;   // answer the client with `page` instead of passing the request
    std::string page;       // the refusal page (UTF-8 HTML)
    std::string reason;     // one line for the service's log
};

class GatewaySession {
public:
    GatewaySession();
    ~GatewaySession();
    GatewaySession(const GatewaySession&) = delete;
    GatewaySession& operator=(const GatewaySession&) = delete;

    // modules: module objects of the session (decisions that may run at once).
    bool Open(const std::string& configPath, unsigned modules, std::string& error);
    bool Reload(std::string& error);
    // Writes the body's `length` bytes to `out`; false when they cannot be had.
    using BodyReader = std::function<bool(char* out, std::size_t length)>;
    // lines: the encapsulated request head (request line first); body: its whole body.
    GatewayAnswer Decide(const std::vector<std::string>& lines, const char* body, std::size_t length);
    // The same with the body read straight into the captured request (from a spill file).
    GatewayAnswer Decide(const std::vector<std::string>& lines, std::size_t length, const BodyReader& read);
    // The same for a body that lies at buffer + headRoom: the framed head is written into the
    // head room just before it and the module reads the request where it lies, without a
    // copy (a copy is made only when the head room is too small).
    GatewayAnswer DecideInPlace(const std::vector<std::string>& lines, char* buffer, std::size_t headRoom,
                                std::size_t length);
    // The head room DecideInPlace needs for these lines and any body up to maxLength bytes;
    // 0 when the head cannot be framed (the decision then refuses it anyway).
    static std::size_t HeadRoom(const std::vector<std::string>& lines, uint64_t maxLength);
    // The tag of the policy in force (changes whenever the host configuration does).
    std::string PolicyTag() const;
    // The hosts file destinations are looked up in before DNS.
    void SetHostsFile(const std::string& path) { resolver_.SetHostsFile(path); }
    // The memory the bodies of this process's requests may hold together.
    BodyBudget& Bodies() { return bodies_; }

    // A refusal for a request that cannot be decided at all.
    static GatewayAnswer Refusal(const std::string& reason, const std::string& text);
    // The tag of a configuration text: 16 hexadecimal digits.
    static std::string TagOf(const std::string& text);

private:
    std::shared_ptr<hixcli::HostSession> Current() const;
    // The session in force and the request's framed head; false with the refusal to answer
    // when there is no session or the request cannot be framed.
    bool Frame(const std::vector<std::string>& lines, std::size_t length, std::shared_ptr<hixcli::HostSession>& session,
               FramedHead& framed, GatewayAnswer& refusal);
    // Hands the captured request [request, request + size) to the session's module.
    GatewayAnswer Deliver(hixcli::HostSession& session, const FramedHead& framed, const char* request,
                          std::size_t size);
    std::shared_ptr<hixcli::HostSession> OpenSession(std::string& error) const;

    // A module object that decided a request this large is released right after, so that
    // the storage of a large upload is not kept by an idle object.
    static constexpr std::size_t kRecycleAfterBytes = 8 * 1024 * 1024;

    std::string configPath_;
    unsigned modules_ = 1;
    mutable std::mutex lock_;
    std::shared_ptr<hixcli::HostSession> session_;
    std::string tag_;
    HostResolver resolver_;
    BodyBudget bodies_;
};

}  // namespace hixgate
