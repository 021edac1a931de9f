#include "HostResolver.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

namespace hixgate {

namespace {

std::string Lower(const std::string& text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// False with `ready` false when the resolver cannot be set up.
bool AskDns(const std::string& host, HostResolver::Answer& answer, bool& ready) {
    struct __res_state state;
    std::memset(&state, 0, sizeof state);
    ready = res_ninit(&state) == 0;
    if (!ready) return false;
    state.retrans = 1;
    state.retry = 1;
    unsigned char reply[NS_PACKETSZ * 4];
    int length = res_nquery(&state, host.c_str(), ns_c_in, ns_t_a, reply, sizeof reply);
    bool found = false;
    if (length > 0) {
        ns_msg message;
        if (ns_initparse(reply, length, &message) == 0) {
            int count = ns_msg_count(message, ns_s_an);
            for (int i = 0; i < count && !found; ++i) {
                ns_rr record;
                if (ns_parserr(&message, ns_s_an, i, &record) != 0) break;
                if (ns_rr_type(record) != ns_t_a || ns_rr_rdlen(record) != 4) continue;
                char text[INET_ADDRSTRLEN];
                if (!inet_ntop(AF_INET, ns_rr_rdata(record), text, sizeof text)) continue;
                answer.address = text;
                answer.ttl = ns_rr_ttl(record);
                found = true;
            }
        }
    }
    res_nclose(&state);
    return found;
}

bool AskNameService(const std::string& host, HostResolver::Answer& answer) {
    struct addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || !list) return false;
    bool found = false;
    for (struct addrinfo* p = list; p && !found; p = p->ai_next) {
        if (p->ai_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN];
        const auto* in = reinterpret_cast<const struct sockaddr_in*>(p->ai_addr);
        if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) continue;
        answer.address = text;
        answer.ttl = HostResolver::kFallbackTtl;
        found = true;
    }
    freeaddrinfo(list);
    return found;
}

// A hosts-file line ("address name..." with "#" comments) that gives `wanted` (lower case) an
// IPv4 address: true with the address.
bool HostsLineNames(const std::string& text, const std::string& wanted, std::string& address) {
    std::istringstream words(text.substr(0, text.find('#')));
    std::string first, name;
    if (!(words >> first) || !HostResolver::IsIpv4Literal(first)) return false;
    while (words >> name) {
        if (Lower(name) == wanted) {
            address = first;
            return true;
        }
    }
    return false;
}

}  // namespace

HostResolver::HostResolver(LookupFn lookup) : lookup_(std::move(lookup)), now_([] { return Clock::now(); }) {
    if (!lookup_) lookup_ = [this](const std::string& host) { return SystemLookup(host, HostsFile()); };
}

void HostResolver::SetHostsFile(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock_);
    hostsFile_ = path;
    cache_.clear();
}

std::string HostResolver::HostsFile() const {
    std::lock_guard<std::mutex> guard(lock_);
    return hostsFile_;
}

bool HostResolver::LookInHostsFile(const std::string& path, const std::string& host, std::string& address) {
    if (path.empty()) return false;
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    const std::string wanted = Lower(host);
    // Read in blocks up to the bound; a line is kept up to kMaxHostsLine bytes.
    constexpr std::size_t kMaxHostsLine = 4096;
    char block[16384];
    std::size_t total = 0;
    std::string line;
    while (total < kMaxHostsFileBytes) {
        file.read(block, sizeof block);
        const std::size_t got = static_cast<std::size_t>(file.gcount());
        if (got == 0) break;
        total += got;
        for (std::size_t i = 0; i < got; ++i) {
            if (block[i] != '\n') {
                if (line.size() < kMaxHostsLine) line.push_back(block[i]);
                continue;
            }
            if (HostsLineNames(line, wanted, address)) return true;
            line.clear();
        }
    }
    return HostsLineNames(line, wanted, address);
}

bool HostResolver::IsIpv4Literal(const std::string& host) {
    int pieces = 0;
    std::size_t i = 0;
    while (i <= host.size()) {
        std::size_t start = i;
        unsigned value = 0;
        while (i < host.size() && host[i] >= '0' && host[i] <= '9' && i - start < 3) {
            value = value * 10 + static_cast<unsigned>(host[i] - '0');
            ++i;
        }
        if (i == start || value > 255) return false;
        ++pieces;
        if (i == host.size()) break;
        if (host[i] != '.' || pieces == 4) return false;
        ++i;
    }
    return pieces == 4;
}

HostResolver::Answer HostResolver::SystemLookup(const std::string& host, const std::string& hostsFile) {
    Answer answer;
    if (LookInHostsFile(hostsFile, host, answer.address)) {
        answer.ttl = kFallbackTtl;
        return answer;
    }
    // A resolver that answered (a name it does not know, or no answer in its tries) is not
    // asked again through the name service, which would wait its own timeouts.
    bool ready = false;
    if (AskDns(host, answer, ready) || (!ready && AskNameService(host, answer))) return answer;
    answer.address = "0.0.0.0";
    answer.ttl = kNegativeTtl;
    return answer;
}

std::string HostResolver::Resolve(const std::string& host) {
    if (IsIpv4Literal(host)) return host;
    if (host.empty() || host.size() > kMaxNameLength) return "0.0.0.0";
    std::string key = Lower(host);
    Clock::time_point now = now_();
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = cache_.find(key);
        if (found != cache_.end() && found->second.expires > now) return found->second.address;
    }
    Answer answer = lookup_(key);
    if (answer.address.empty()) answer.address = "0.0.0.0";
    uint32_t ttl = std::min(answer.ttl, kMaxTtl);
    std::lock_guard<std::mutex> guard(lock_);
    if (cache_.size() >= kMaxEntries) {
        for (auto it = cache_.begin(); it != cache_.end();) {
            if (it->second.expires <= now) it = cache_.erase(it);
            else ++it;
        }
        if (cache_.size() >= kMaxEntries) cache_.clear();
    }
    if (ttl > 0) cache_[key] = Entry{answer.address, now + std::chrono::seconds(ttl)};
    return answer.address;
}

}  // namespace hixgate
