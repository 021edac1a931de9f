#include "http/CDecodingChain.h"

namespace hix {

bool CDecodingChain::Link::Write(const char* data, size_t length) {
    if (next) {
        const DecodeStatus s = next->Feed(data, length);
        if (s == DecodeStatus::Ok) return true;
        if (status && *status == DecodeStatus::Ok) *status = s;
        return false;
    }
    return (*output)(data, length);
}

bool CDecodingChain::Build(const std::vector<ContentCoding>& codings, uint64_t outputLimit, Output output) {
    Clear();
    if (codings.empty() || codings.size() > kMaxCodings) return false;
    output_ = std::move(output);
    // The last coding applied is undone first. Links are made from the output backwards.
    const size_t n = codings.size();
    std::vector<std::unique_ptr<IStreamDecoder>> reversed;
    IStreamDecoder* next = nullptr;
    for (size_t i = 0; i < n; ++i) {
        // i = 0 builds the decoder of the first coding applied: the last one fed.
        auto link = std::make_unique<Link>();
        link->next = next;
        link->status = &innerStatus_;
        link->output = &output_;
        std::unique_ptr<IStreamDecoder> decoder = MakeStreamDecoder(codings[i], *link, outputLimit);
        if (!decoder) {
            Clear();
            return false;
        }
        next = decoder.get();
        links_.push_back(std::move(link));
        reversed.push_back(std::move(decoder));
    }
    for (size_t i = n; i > 0; --i) decoders_.push_back(std::move(reversed[i - 1]));
    return true;
}

DecodeStatus CDecodingChain::Feed(const char* data, size_t length) {
    if (decoders_.empty()) return DecodeStatus::Ok;
    const DecodeStatus s = decoders_.front()->Feed(data, length);
    if (innerStatus_ != DecodeStatus::Ok) return innerStatus_;
    return s;
}

DecodeStatus CDecodingChain::Finish() {
    for (auto& decoder : decoders_) {
        const DecodeStatus s = decoder->Finish();
        if (innerStatus_ != DecodeStatus::Ok) return innerStatus_;
        if (s != DecodeStatus::Ok) return s;
    }
    return DecodeStatus::Ok;
}

void CDecodingChain::Clear() {
    decoders_.clear();
    links_.clear();
    innerStatus_ = DecodeStatus::Ok;
}

}  // namespace hix
