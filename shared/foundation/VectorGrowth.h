// Room for one more element, taken ahead of an insertion that must not fail part way.
#pragma once

#include <algorithm>
#include <cstddef>

/// Makes sure `items` can take one more element without allocating. The capacity doubles
/// when it is used up, so that a run of insertions copies each element a bounded number of
/// times (a `reserve(size() + 1)` before every insertion allocates and moves every element
/// each time). Throws what the allocation throws, leaving `items` unchanged.
template <class Vector> void ReserveOneMore(Vector& items)
{
    if (items.size() == items.capacity())
        items.reserve(std::max<std::size_t>(8, items.capacity() * 2));
}
