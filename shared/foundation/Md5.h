// MD5 as RFC 1321 defines it: the digest of stored pictures, graphics and colour profiles.
#pragma once

#include <cstddef>
#include <cstdint>

/// The digest context. Init, any number of Updates, then Final.
class MD5
{
public:
    MD5() { Init(); }

    /// Resets the context for a new message.
    void Init();
    /// Adds `length` bytes; a null pointer is allowed only with length 0.
    void Update(const void* data, std::size_t length);
    /// Pads the message and writes the 16-byte digest; the context must be re-initialised after.
    void Final(uint8_t (&digest)[16]);
    /// The compression function over one 64-byte block.
    void Transform(const uint8_t block[64]);

private:
    uint8_t m_buffer[64]; // the block being filled
    uint32_t m_count[2];  // message length in bits, low half first
    uint32_t m_state[4];  // chaining values A, B, C, D
};

/// The digest of one memory block.
void MD5Digest(const void* data, std::size_t length, uint8_t (&digest)[16]);
