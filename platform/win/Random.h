// Cryptographic random bytes from the system (getrandom), behind a seam that tests replace with
// a deterministic generator. A failure of the system source ends the program, since callers
// cannot go on without random keys.
#pragma once

#include "platform/win/Types.h"

#include <cstddef>
#include <functional>

/// Fills `size` bytes at `buffer`.
using RandomSource = std::function<void(void* buffer, size_t size)>;

/// Fills the buffer with random bytes from the installed source (the system's cryptographic
/// source unless a test replaced it). When the system source fails the program prints the error
/// and aborts; it never returns with a partly filled buffer.
void GenRandomBytes(void* buffer, size_t size);
/// The platform's name for the same: always TRUE, since a failure ends the program.
BOOL RtlGenRandom(void* buffer, ULONG size);

/// Installs `source` for as long as it lives and puts the previous source back on destruction.
class ScopedRandomSource
{
public:
    explicit ScopedRandomSource(RandomSource source);
    ~ScopedRandomSource();
    ScopedRandomSource(const ScopedRandomSource&) = delete;
    ScopedRandomSource& operator=(const ScopedRandomSource&) = delete;

private:
    RandomSource m_previous;
};

/// A deterministic source for tests: the same start value gives the same bytes (a SplitMix64
/// sequence).
RandomSource DeterministicRandomSource(uint64_t startValue);
