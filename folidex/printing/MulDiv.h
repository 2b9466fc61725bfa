// The printer arithmetic of the viewer: a * b / c in 64 bits, rounded to the nearest whole
// number, halves away from zero.
#pragma once

#include <cstdint>
#include <limits>

namespace folidex
{
/// a * b / c rounded half away from zero; -1 when c is 0 or the result does not fit an int.
constexpr int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const int64_t product = int64_t(a) * int64_t(b);
    const bool negative = (product < 0) != (c < 0);
    const uint64_t n = product < 0 ? uint64_t(-product) : uint64_t(product);
    const uint64_t d = c < 0 ? uint64_t(-int64_t(c)) : uint64_t(c);
    const uint64_t q = (n + d / 2) / d;
    if (q > uint64_t(std::numeric_limits<int>::max()) + (negative ? 1u : 0u))
        return -1;
    return negative ? int(-int64_t(q)) : int(q);
}
} // namespace folidex
