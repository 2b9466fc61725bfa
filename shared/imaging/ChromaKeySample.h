// ChromaKeySample: one sample of the outside keyer, five integers.
#pragma once

#include <array>
#include <cstdint>

/// The first value is 0 or 1; the outside keyer gives the other four their meaning.
struct ChromaKeySample
{
    std::array<int32_t, 5> values{};

    friend bool operator==(const ChromaKeySample&, const ChromaKeySample&) = default;
};
