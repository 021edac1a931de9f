#include "http/CBase64Decoder.h"

namespace hix {

namespace {

constexpr uint8_t kSkip = 0x40;
constexpr uint8_t kPad = 0x41;

struct Base64Table {
    uint8_t value[256];
    constexpr Base64Table() : value() {
        for (int i = 0; i < 256; ++i) value[i] = kSkip;
        for (int i = 0; i < 26; ++i) {
            value['A' + i] = static_cast<uint8_t>(i);
            value['a' + i] = static_cast<uint8_t>(26 + i);
        }
        for (int i = 0; i < 10; ++i) value['0' + i] = static_cast<uint8_t>(52 + i);
        value[static_cast<unsigned char>('+')] = 62;
        value[static_cast<unsigned char>('/')] = 63;
        value[static_cast<unsigned char>('=')] = kPad;
    }
};

constexpr Base64Table kTable;

}  // namespace

void CBase64Decoder::EndGroup() {
    // Two characters carry one byte, three carry two; the low bits left over are padding.
    if (count_ == 2) {
        output_.Put(static_cast<char>(bits_ >> 4));
    } else if (count_ == 3) {
        output_.Put(static_cast<char>(bits_ >> 10));
        output_.Put(static_cast<char>(bits_ >> 2));
    }
    bits_ = 0;
    count_ = 0;
}

DecodeStatus CBase64Decoder::Feed(const char* data, size_t length) {
    if (!output_.Ok() || finished_) return output_.Status();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
    const unsigned char* const end = p + length;
    uint32_t bits = bits_;
    unsigned count = count_;
    while (p != end && output_.Ok()) {
        // Whole groups of four alphabet characters straight into the scratch buffer.
        if (count == 0) {
            char* out = output_.Room();
            const size_t room = output_.RoomSize() / 3;
            size_t groups = 0;
            while (groups < room && end - p >= 4) {
                const uint32_t a = kTable.value[p[0]], b = kTable.value[p[1]];
                const uint32_t c = kTable.value[p[2]], d = kTable.value[p[3]];
                if ((a | b | c | d) & 0xC0) break;
                const uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
                out[0] = static_cast<char>(v >> 16);
                out[1] = static_cast<char>(v >> 8);
                out[2] = static_cast<char>(v);
                out += 3;
                p += 4;
                ++groups;
            }
            if (groups != 0) {
                output_.Commit(groups * 3);
                continue;
            }
        }
        const uint8_t v = kTable.value[*p++];
        if (v < 64) {
            bits = (bits << 6) | v;
            if (++count == 4) {
                output_.Put(static_cast<char>(bits >> 16));
                output_.Put(static_cast<char>(bits >> 8));
                output_.Put(static_cast<char>(bits));
                bits = 0;
                count = 0;
            }
        } else if (v == kPad && count >= 2) {
            bits_ = bits;
            count_ = count;
            EndGroup();
            bits = 0;
            count = 0;
        }
        // Anything else, a stray "=" included, is skipped.
    }
    bits_ = bits;
    count_ = count;
    output_.Flush();
    return output_.Status();
}

DecodeStatus CBase64Decoder::Finish() {
    if (!output_.Ok() || finished_) return output_.Status();
    finished_ = true;
    const bool lone = count_ == 1;
    EndGroup();
    output_.Flush();
    if (lone) output_.Fail(DecodeStatus::Truncated);
    return output_.Status();
}

}  // namespace hix
