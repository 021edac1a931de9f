// MD5 message digest (RFC 1321) of a byte range held in memory.
#pragma once

#include <cstdint>
#include <string>

namespace hix {

struct Md5Context {
    uint32_t state[4];   // chaining words A, B, C, D
    uint32_t count[2];   // bits absorbed, low half first
    uint8_t buffer[64];  // the block being filled
};

// Starts a context with the RFC 1321 chaining values.
void Md5Init(Md5Context* context);
// Absorbs length bytes, transforming each completed 64-byte block.
void Md5Update(Md5Context* context, const void* data, uint32_t length);
// Pads, appends the bit count and writes the 16 digest bytes.
void Md5Final(Md5Context* context, uint8_t out[16]);

// Digest of one range in one call.
void Md5Digest(const void* data, uint32_t length, uint8_t out[16]);
// The 16 digest bytes as 32 upper-case hexadecimal digits.
std::string Md5ToHex(const uint8_t digest[16]);

}  // namespace hix
