// Frames one HTTP/1.x request out of the bytes a connection delivers, without changing
// them: the request line and headers, then a body framed by Content-Length or by chunked
// transfer coding (chunk sizes, extensions and trailers kept as received). The module
// parses the request itself; this class only finds where it ends.
//
// Every byte is looked at a bounded number of times however the bytes arrive: the search
// for the end of the header block, of a chunk-size line and of the trailer goes on from
// where the previous feed stopped. A chunk-size line is at most 4 KiB and the trailer at
// most the header bound.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hixcli {

class HttpRequestReader {
public:
    enum class State {
        kNeedMore,          // feed more bytes
        kComplete,          // Request() holds one whole request
        kTooLarge,          // the request would exceed the size bound
        kHeadersTooLarge,   // the header block exceeds the header bound
        kBad,               // not an HTTP request this reader can frame
    };

    static constexpr std::size_t kDefaultMaxHeaderBytes = 256 * 1024;
    static constexpr std::size_t kMaxChunkLine = 4096;

    explicit HttpRequestReader(std::size_t maxRequestBytes, std::size_t maxHeaderBytes = kDefaultMaxHeaderBytes)
        : maxBytes_(maxRequestBytes), maxHeaderBytes_(maxHeaderBytes < maxRequestBytes ? maxHeaderBytes : maxRequestBytes) {}

    // Appends bytes and advances; once kComplete, further bytes are kept as Leftover().
    State Feed(const char* data, std::size_t length);
    State Current() const { return state_; }
    // Starts over with the bytes left over after a complete request, as a new request; the
    // storage of the old one is given back.
    State Next();

    // True once the header section is complete.
    bool HeadersComplete() const { return headerEnd_ != 0; }
    // True when the headers ask for "Expect: 100-continue".
    bool ExpectsContinue() const { return expectContinue_; }
    // Once the headers are complete: the length of the whole request when a Content-Length
    // frames it, else 0 (chunked: unknown until its end).
    std::size_t DeclaredLength() const { return declaredLength_; }
    // Whether the connection may carry another request after this one (HTTP/1.1 unless
    // "Connection: close"; HTTP/1.0 only with "Connection: keep-alive").
    bool KeepAlive() const { return keepAlive_; }
    // Bytes held (the request and what came after it).
    std::size_t Buffered() const { return buffer_.size(); }
    // Reserves room for a request of this many bytes, so that the buffer grows once.
    void Reserve(std::size_t bytes) { buffer_.reserve(bytes); }

    // The whole request, byte for byte (valid in kComplete, until the next Feed or Next).
    std::string_view Request() const { return std::string_view(buffer_.data(), requestEnd_); }
    std::string Leftover() const { return buffer_.substr(requestEnd_); }
    std::string Method() const { return method_; }
    std::string Target() const { return target_; }
    // Value of the first header with this name (ASCII case ignored), or empty.
    std::string Header(const std::string& name) const;
    const std::string& Error() const { return error_; }

private:
    State Advance();
    State ParseHeaders();
    State ParseChunks();
    State Fail(const std::string& why);
    // Offset of the next CRLF at or after `from`, searching on from `scan_`; npos when none
    // yet (scan_ then remembers how far the bytes were searched).
    std::size_t FindLineEnd(std::size_t from);

    std::size_t maxBytes_;
    std::size_t maxHeaderBytes_;
    std::string buffer_;
    State state_ = State::kNeedMore;
    std::size_t scan_ = 0;          // bytes before this offset hold no CRLF of interest
    std::size_t headerEnd_ = 0;     // offset just past the blank line ending the headers
    std::size_t requestEnd_ = 0;    // offset just past the request, when complete
    std::size_t declaredLength_ = 0;
    bool chunked_ = false;
    bool expectContinue_ = false;
    bool keepAlive_ = false;
    unsigned long long contentLength_ = 0;
    std::size_t chunkPos_ = 0;      // next unparsed byte of a chunked body
    std::size_t trailerPos_ = 0;    // next trailer line, once the last chunk is seen (0: not yet)
    std::string method_;
    std::string target_;
    std::string error_;
};

}  // namespace hixcli
