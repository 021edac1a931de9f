#include "HttpRequestReader.h"

#include <cctype>
#include <cstdlib>

namespace hixcli {

namespace {

bool EqualsAsciiNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string Trim(const std::string& text) {
    std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return std::string();
    std::size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

bool ContainsTokenNoCase(const std::string& list, const std::string& token) {
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        std::string piece = Trim(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (EqualsAsciiNoCase(piece, token)) return true;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return false;
}

}  // namespace

HttpRequestReader::State HttpRequestReader::Feed(const char* data, std::size_t length) {
    buffer_.append(data, length);
    if (state_ == State::kNeedMore) state_ = Advance();
    return state_;
}

HttpRequestReader::State HttpRequestReader::Next() {
    std::string rest = state_ == State::kComplete ? buffer_.substr(requestEnd_) : std::string();
    HttpRequestReader fresh(maxBytes_, maxHeaderBytes_);
    *this = std::move(fresh);
    // A moved-in short string leaves the old storage in place: it goes back here.
    std::string().swap(buffer_);
    if (rest.empty()) return state_;
    return Feed(rest.data(), rest.size());
}

HttpRequestReader::State HttpRequestReader::Fail(const std::string& why) {
    error_ = why;
    return State::kBad;
}

std::size_t HttpRequestReader::FindLineEnd(std::size_t from) {
    std::size_t at = scan_ > from ? scan_ : from;
    std::size_t end = buffer_.find("\r\n", at);
    if (end == std::string::npos) {
        // A CR at the very end may start the next CRLF.
        scan_ = buffer_.size() > from ? buffer_.size() - 1 : from;
        return std::string::npos;
    }
    return end;
}

HttpRequestReader::State HttpRequestReader::Advance() {
    if (headerEnd_ == 0) {
        State s = ParseHeaders();
        if (s != State::kComplete) return s;  // kComplete here means "headers done"
    }
    if (chunked_) return ParseChunks();
    unsigned long long total = headerEnd_ + contentLength_;
    if (total > maxBytes_) return State::kTooLarge;
    if (buffer_.size() < total) return State::kNeedMore;
    requestEnd_ = static_cast<std::size_t>(total);
    return State::kComplete;
}

HttpRequestReader::State HttpRequestReader::ParseHeaders() {
    // The search for the blank line goes on where the last one stopped (three bytes back,
    // for a CRLFCRLF cut by the feeds).
    std::size_t at = scan_ >= 3 ? scan_ - 3 : 0;
    std::size_t end = buffer_.find("\r\n\r\n", at);
    if (end == std::string::npos) {
        scan_ = buffer_.size();
        if (buffer_.size() > maxHeaderBytes_) return maxHeaderBytes_ < maxBytes_ ? State::kHeadersTooLarge : State::kTooLarge;
        return State::kNeedMore;
    }
    scan_ = 0;
    headerEnd_ = end + 4;
    if (headerEnd_ > maxHeaderBytes_) return maxHeaderBytes_ < maxBytes_ ? State::kHeadersTooLarge : State::kTooLarge;

    std::size_t lineEnd = buffer_.find("\r\n");
    std::string requestLine = buffer_.substr(0, lineEnd);
    std::size_t sp1 = requestLine.find(' ');
    std::size_t sp2 = sp1 == std::string::npos ? std::string::npos : requestLine.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos ||
        requestLine.compare(sp2 + 1, 5, "HTTP/") != 0)
        return Fail("malformed request line");
    method_ = requestLine.substr(0, sp1);
    target_ = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    const bool http11 = requestLine.compare(sp2 + 1, std::string::npos, "HTTP/1.1") == 0;
    keepAlive_ = http11;

    bool haveLength = false;
    std::string transferEncoding;
    std::size_t pos = lineEnd + 2;
    while (pos < end + 2) {
        std::size_t next = buffer_.find("\r\n", pos);
        std::string line = buffer_.substr(pos, next - pos);
        pos = next + 2;
        std::size_t colon = line.find(':');
        if (colon == std::string::npos) return Fail("malformed header line");
        std::string name = line.substr(0, colon);
        std::string value = Trim(line.substr(colon + 1));
        if (EqualsAsciiNoCase(name, "Content-Length")) {
            if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos ||
                value.size() > 18)
                return Fail("bad Content-Length");
            unsigned long long length = std::strtoull(value.c_str(), nullptr, 10);
            if (haveLength && length != contentLength_) return Fail("conflicting Content-Length");
            contentLength_ = length;
            haveLength = true;
        } else if (EqualsAsciiNoCase(name, "Transfer-Encoding")) {
            transferEncoding += transferEncoding.empty() ? value : "," + value;
        } else if (EqualsAsciiNoCase(name, "Expect")) {
            expectContinue_ = EqualsAsciiNoCase(value, "100-continue");
        } else if (EqualsAsciiNoCase(name, "Connection")) {
            if (ContainsTokenNoCase(value, "close")) keepAlive_ = false;
            else if (ContainsTokenNoCase(value, "keep-alive")) keepAlive_ = true;
        }
    }
    if (!transferEncoding.empty()) {
        if (!ContainsTokenNoCase(transferEncoding, "chunked")) return Fail("unsupported Transfer-Encoding");
        if (haveLength) return Fail("both Content-Length and chunked");
        chunked_ = true;
        chunkPos_ = headerEnd_;
    } else if (headerEnd_ + contentLength_ <= maxBytes_) {
        declaredLength_ = static_cast<std::size_t>(headerEnd_ + contentLength_);
    }
    return State::kComplete;
}

HttpRequestReader::State HttpRequestReader::ParseChunks() {
    for (;;) {
        if (trailerPos_ != 0) {
            // Trailer section: header lines up to an empty line.
            for (;;) {
                std::size_t next = FindLineEnd(trailerPos_);
                if (next == std::string::npos) {
                    if (buffer_.size() > maxBytes_) return State::kTooLarge;
                    if (buffer_.size() - chunkPos_ > maxHeaderBytes_) return State::kHeadersTooLarge;
                    return State::kNeedMore;
                }
                scan_ = 0;
                if (next == trailerPos_) {
                    requestEnd_ = next + 2;
                    if (requestEnd_ > maxBytes_) return State::kTooLarge;
                    return State::kComplete;
                }
                trailerPos_ = next + 2;
            }
        }
        if (chunkPos_ > maxBytes_) return State::kTooLarge;
        std::size_t lineEnd = FindLineEnd(chunkPos_);
        if (lineEnd == std::string::npos) {
            if (buffer_.size() > maxBytes_) return State::kTooLarge;
            if (buffer_.size() - chunkPos_ > kMaxChunkLine) return Fail("chunk-size line too long");
            return State::kNeedMore;
        }
        scan_ = 0;
        if (lineEnd - chunkPos_ > kMaxChunkLine) return Fail("chunk-size line too long");
        std::string sizeText = buffer_.substr(chunkPos_, lineEnd - chunkPos_);
        std::size_t semicolon = sizeText.find(';');
        if (semicolon != std::string::npos) sizeText.erase(semicolon);
        sizeText = Trim(sizeText);
        if (sizeText.empty() || sizeText.size() > 15 ||
            sizeText.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return Fail("bad chunk size");
        unsigned long long size = std::strtoull(sizeText.c_str(), nullptr, 16);
        if (size == 0) {
            trailerPos_ = lineEnd + 2;
            chunkPos_ = trailerPos_;
            continue;
        }
        unsigned long long dataEnd = lineEnd + 2 + size;
        if (dataEnd + 2 > maxBytes_) return State::kTooLarge;
        if (buffer_.size() < dataEnd + 2) {
            // The chunk's data is not looked at: the search starts again past it.
            return State::kNeedMore;
        }
        if (buffer_.compare(static_cast<std::size_t>(dataEnd), 2, "\r\n") != 0) return Fail("chunk not followed by CRLF");
        chunkPos_ = static_cast<std::size_t>(dataEnd + 2);
    }
}

std::string HttpRequestReader::Header(const std::string& name) const {
    if (headerEnd_ == 0) return std::string();
    std::size_t pos = buffer_.find("\r\n") + 2;
    while (pos + 2 <= headerEnd_) {
        std::size_t next = buffer_.find("\r\n", pos);
        if (next == pos) break;
        std::string line = buffer_.substr(pos, next - pos);
        std::size_t colon = line.find(':');
        if (colon != std::string::npos && EqualsAsciiNoCase(line.substr(0, colon), name))
            return Trim(line.substr(colon + 1));
        pos = next + 2;
    }
    return std::string();
}

}  // namespace hixcli
