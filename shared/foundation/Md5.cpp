// The MD5 compression function and padding, written from RFC 1321.
#include "shared/foundation/Md5.h"

#include <cstring>

namespace
{
// Computes MD5 digests, either in one call or over data that arrives in pieces. Init sets the
// chaining state and a bit count that also tells how full the block buffer is. Update gathers
// input into 64-byte blocks and passes each full one to Transform, which mixes it into the state.
// Final sends the padding and message length through Update as well, so the last block takes the
// same path, and then writes out the state.
inline uint32_t Rotl(uint32_t x, int n)
{
    // n must lie between 1 and 31, since a shift by 32 is undefined; the steps use 4 to 23.
    return (x << n) | (x >> (32 - n));
}

// The auxiliary functions of the four rounds.
struct F
{
    // Bitwise choice: where a bit of x is 1 the result takes y's bit, elsewhere z's.
    static uint32_t Apply(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
};
struct G
{
    // The same choice with z as the selector, between x (1) and y (0).
    static uint32_t Apply(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
};
struct H
{
    static uint32_t Apply(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
};
struct I
{
    static uint32_t Apply(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }
};

// One step: a = b + ((a + Round(b, c, d) + x[k] + T[i]) <<< s).
template <class Round>
inline void Step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s)
{
    // Only a is written; unsigned sums wrap modulo 2^32, which the algorithm relies on.
    a = b + Rotl(a + Round::Apply(b, c, d) + x + t, s);
}

// The table of sines T[i] = floor(2^32 * |sin(i + 1)|).
const uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

inline uint32_t LoadLE(const uint8_t* p)
{
    // Building the word from bytes makes it independent of the host's byte order and alignment: 01
    // 02 03 04 gives 0x04030201. The casts come before the shifts so that a high top byte cannot
    // overflow int.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void StoreLE(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
} // namespace

void MD5::Init()
{
    m_count[0] = m_count[1] = 0;
    m_state[0] = 0x67452301;
    m_state[1] = 0xEFCDAB89;
    m_state[2] = 0x98BADCFE;
    m_state[3] = 0x10325476;
    std::memset(m_buffer, 0, sizeof m_buffer);
}

void MD5::Transform(const uint8_t block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLE(block + 4 * i);
    // The rounds work on copies because the old state is needed again for the sums at the end.
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    // The 64 steps of RFC 1321, section 3.4, unrolled: [abcd k s i] with the registers rotating.
    Step<F>(a, b, c, d, x[0], kSine[0], 7);
    Step<F>(d, a, b, c, x[1], kSine[1], 12);
    Step<F>(c, d, a, b, x[2], kSine[2], 17);
    Step<F>(b, c, d, a, x[3], kSine[3], 22);
    Step<F>(a, b, c, d, x[4], kSine[4], 7);
    Step<F>(d, a, b, c, x[5], kSine[5], 12);
    Step<F>(c, d, a, b, x[6], kSine[6], 17);
    Step<F>(b, c, d, a, x[7], kSine[7], 22);
    Step<F>(a, b, c, d, x[8], kSine[8], 7);
    Step<F>(d, a, b, c, x[9], kSine[9], 12);
    Step<F>(c, d, a, b, x[10], kSine[10], 17);
    Step<F>(b, c, d, a, x[11], kSine[11], 22);
    Step<F>(a, b, c, d, x[12], kSine[12], 7);
    Step<F>(d, a, b, c, x[13], kSine[13], 12);
    Step<F>(c, d, a, b, x[14], kSine[14], 17);
    Step<F>(b, c, d, a, x[15], kSine[15], 22);
    // From here the words are taken in the order (1 + 5i) mod 16: 1, 6, 11, 0 and so on.
    Step<G>(a, b, c, d, x[1], kSine[16], 5);
    Step<G>(d, a, b, c, x[6], kSine[17], 9);
    Step<G>(c, d, a, b, x[11], kSine[18], 14);
    Step<G>(b, c, d, a, x[0], kSine[19], 20);
    Step<G>(a, b, c, d, x[5], kSine[20], 5);
    Step<G>(d, a, b, c, x[10], kSine[21], 9);
    Step<G>(c, d, a, b, x[15], kSine[22], 14);
    Step<G>(b, c, d, a, x[4], kSine[23], 20);
    Step<G>(a, b, c, d, x[9], kSine[24], 5);
    Step<G>(d, a, b, c, x[14], kSine[25], 9);
    Step<G>(c, d, a, b, x[3], kSine[26], 14);
    Step<G>(b, c, d, a, x[8], kSine[27], 20);
    Step<G>(a, b, c, d, x[13], kSine[28], 5);
    Step<G>(d, a, b, c, x[2], kSine[29], 9);
    Step<G>(c, d, a, b, x[7], kSine[30], 14);
    Step<G>(b, c, d, a, x[12], kSine[31], 20);
    // Word order (5 + 3i) mod 16: 5, 8, 11, 14, 1.
    Step<H>(a, b, c, d, x[5], kSine[32], 4);
    Step<H>(d, a, b, c, x[8], kSine[33], 11);
    Step<H>(c, d, a, b, x[11], kSine[34], 16);
    Step<H>(b, c, d, a, x[14], kSine[35], 23);
    Step<H>(a, b, c, d, x[1], kSine[36], 4);
    Step<H>(d, a, b, c, x[4], kSine[37], 11);
    Step<H>(c, d, a, b, x[7], kSine[38], 16);
    Step<H>(b, c, d, a, x[10], kSine[39], 23);
    Step<H>(a, b, c, d, x[13], kSine[40], 4);
    Step<H>(d, a, b, c, x[0], kSine[41], 11);
    Step<H>(c, d, a, b, x[3], kSine[42], 16);
    Step<H>(b, c, d, a, x[6], kSine[43], 23);
    Step<H>(a, b, c, d, x[9], kSine[44], 4);
    Step<H>(d, a, b, c, x[12], kSine[45], 11);
    Step<H>(c, d, a, b, x[15], kSine[46], 16);
    Step<H>(b, c, d, a, x[2], kSine[47], 23);
    // Word order 7i mod 16: 0, 7, 14, 5, 12.
    Step<I>(a, b, c, d, x[0], kSine[48], 6);
    Step<I>(d, a, b, c, x[7], kSine[49], 10);
    Step<I>(c, d, a, b, x[14], kSine[50], 15);
    Step<I>(b, c, d, a, x[5], kSine[51], 21);
    Step<I>(a, b, c, d, x[12], kSine[52], 6);
    Step<I>(d, a, b, c, x[3], kSine[53], 10);
    Step<I>(c, d, a, b, x[10], kSine[54], 15);
    Step<I>(b, c, d, a, x[1], kSine[55], 21);
    Step<I>(a, b, c, d, x[8], kSine[56], 6);
    Step<I>(d, a, b, c, x[15], kSine[57], 10);
    Step<I>(c, d, a, b, x[6], kSine[58], 15);
    Step<I>(b, c, d, a, x[13], kSine[59], 21);
    Step<I>(a, b, c, d, x[4], kSine[60], 6);
    Step<I>(d, a, b, c, x[11], kSine[61], 10);
    Step<I>(c, d, a, b, x[2], kSine[62], 15);
    Step<I>(b, c, d, a, x[9], kSine[63], 21);
    // Adding to the previous state, not replacing it, chains each block to those before it.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void MD5::Update(const void* data, std::size_t length)
{
    const auto* input = static_cast<const uint8_t*>(data);
    // Bytes already waiting in the buffer, 0 to 63, taken from the old bit count and so read
    // before the count changes.
    std::size_t index = (m_count[0] >> 3) & 0x3F;
    // The sum is made in 64 bits so that a carry out of the low half reaches the high half.
    uint64_t bits = (uint64_t(m_count[1]) << 32 | m_count[0]) + (uint64_t(length) << 3);
    m_count[0] = uint32_t(bits);
    m_count[1] = uint32_t(bits >> 32);
    std::size_t room = 64 - index;
    std::size_t i = 0;
    // With 10 bytes waiting and 130 new ones, 54 fill the buffer, 64 are digested straight from
    // the input and 12 are kept. A length of 0 is always below room, so data is then never read.
    if (length >= room)
    {
        std::memcpy(m_buffer + index, input, room);
        Transform(m_buffer);
        for (i = room; i + 63 < length; i += 64)
            Transform(input + i);
        index = 0;
    }
    if (length > i)
        std::memcpy(m_buffer + index, input + i, length - i);
}

void MD5::Final(uint8_t (&digest)[16])
{
    uint8_t bits[8];
    // The length must be saved before padding, because Update counts the padding bytes too.
    StoreLE(bits, m_count[0]);
    StoreLE(bits + 4, m_count[1]);
    static const uint8_t padding[64] = {0x80};
    std::size_t index = (m_count[0] >> 3) & 0x3F;
    // Pads to 56 modulo 64, leaving 8 bytes for the length. An index of 3 gives 53; 60 gives 60,
    // running into a further block; 56 gives 64, the most needed and the size of the padding
    // array.
    std::size_t padLength = index < 56 ? 56 - index : 120 - index;
    Update(padding, padLength);
    // These 8 bytes complete the block, so Update runs the last Transform here and the state is
    // final.
    Update(bits, 8);
    for (int i = 0; i < 4; ++i)
        StoreLE(digest + 4 * i, m_state[i]);
    std::memset(m_buffer, 0, sizeof m_buffer);
}

void MD5Digest(const void* data, std::size_t length, uint8_t (&digest)[16])
{
    MD5 context;
    context.Update(data, length);
    context.Final(digest);
}
