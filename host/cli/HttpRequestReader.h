// Frames one HTTP/1.x request out of the bytes a connection delivers, without changing
// them: the request line and headers, then a body framed by Content-Length or by chunked
// transfer coding (chunk sizes, extensions and trailers kept as received). The module
// parses the request itself; this class only finds where it ends.
#pragma once

#include <cstddef>
#include <string>

namespace hixcli {

class HttpRequestReader {
public:
    enum class State {
        kNeedMore,    // feed more bytes
        kComplete,    // Request() holds one whole request
        kTooLarge,    // the request would exceed the size bound
        kBad,         // not an HTTP request this reader can frame
    };

    explicit HttpRequestReader(std::size_t maxRequestBytes) : maxBytes_(maxRequestBytes) {}

    // Appends bytes and advances; once kComplete, further bytes are kept as Leftover().
    State Feed(const char* data, std::size_t length);
    State Current() const { return state_; }

    // True once the header section is complete.
    bool HeadersComplete() const { return headerEnd_ != 0; }
    // True when the headers ask for "Expect: 100-continue".
    bool ExpectsContinue() const { return expectContinue_; }

    // The whole request, byte for byte (valid in kComplete).
    std::string Request() const { return buffer_.substr(0, requestEnd_); }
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

    std::size_t maxBytes_;
    std::string buffer_;
    State state_ = State::kNeedMore;
    std::size_t headerEnd_ = 0;     // offset just past the blank line ending the headers
    std::size_t requestEnd_ = 0;    // offset just past the request, when complete
    bool chunked_ = false;
    bool expectContinue_ = false;
    unsigned long long contentLength_ = 0;
    std::size_t chunkPos_ = 0;      // next unparsed byte of a chunked body
    std::string method_;
    std::string target_;
    std::string error_;
};

}  // namespace hixcli
