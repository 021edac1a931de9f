// The decoders of a coding list, applied in reverse of the order the codings were applied
// ("gzip" of a body, "base64" of a part), the decoded bytes handed to an output function.
// Every decoder of the chain stops at the same output limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "http/IByteSink.h"
#include "http/IStreamDecoder.h"

namespace hix {

class CDecodingChain {
public:
    // More codings than this on one body or part are not decoded (an error).
    static constexpr size_t kMaxCodings = 4;
    using Output = std::function<bool(const char* data, size_t length)>;

    // False (and no chain) when the list holds no coding to undo or too many.
    bool Build(const std::vector<ContentCoding>& codings, uint64_t outputLimit, Output output);
    bool Active() const { return !decoders_.empty(); }
    // The next piece of encoded input; the status of the first decoder that is not Ok.
    DecodeStatus Feed(const char* data, size_t length);
    // The encoded input has ended.
    DecodeStatus Finish();
    void Clear();

private:
    // Hands the output of one decoder to the next one of the chain, or to the output.
    class Link : public IByteSink {
    public:
        bool Write(const char* data, size_t length) override;
        IStreamDecoder* next = nullptr;
        DecodeStatus* status = nullptr;
        const Output* output = nullptr;
    };

    Output output_;
    std::vector<std::unique_ptr<Link>> links_;
    std::vector<std::unique_ptr<IStreamDecoder>> decoders_;  // decoders_[0] is fed first
    DecodeStatus innerStatus_ = DecodeStatus::Ok;
};

}  // namespace hix
