/*
 * Turns content widths into widths that add up to the client width, in 64-bit integer arithmetic.
 */
#include "folidex/data/ListColumns.h"

#include <numeric>

std::vector<int> FitColumnWidths(const std::vector<int>& contentWidths, int clientWidth)
{
    std::vector<int> widths = contentWidths;
    if (widths.empty())
        return widths;
    const long long total = std::accumulate(widths.begin(), widths.end(), 0LL);
    const long long difference = clientWidth - total;
    const long long count = static_cast<long long>(widths.size());
    // Division truncates toward zero, so `rest` has the sign of `difference`: 100, 50, 50 in 208
    // become 103, 53, 52.
    const long long share = difference / count;
    long long rest = difference % count;
    for (int& width : widths)
    {
        long long w = width + share;
        if (rest > 0)
            ++w, --rest;
        else if (rest < 0)
            --w, ++rest;
        width = int(w);
    }
    return widths;
}
