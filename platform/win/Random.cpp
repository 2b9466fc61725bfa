// getrandom-backed random bytes and the test seam.
#include "platform/win/Random.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <sys/random.h>
#include <utility>

namespace
{
// Supplies random bytes from getrandom or from a source installed in its place. One mutex guards
// the shared slot; a request copies the slot under the lock and runs the copy, an empty slot
// meaning the system. A scoped object swaps its source in and later restores the old one, so
// nested scopes must end in reverse order.
void SystemRandom(void* buffer, size_t size)
{
    auto* out = static_cast<unsigned char*>(buffer);
    while (size > 0)
    {
        ssize_t got = getrandom(out, size, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            std::fprintf(stderr, "fatal: the system's random source failed: %s\n", std::strerror(errno));
            std::abort();
        }
        out += got;
        size -= size_t(got);
    }
}

std::mutex& SourceMutex()
{
    static std::mutex mutex;
    return mutex;
}

RandomSource& Source()
{
    static RandomSource source;
    return source;
}
} // namespace

void GenRandomBytes(void* buffer, size_t size)
{
    if (size == 0)
        return;
    // The copy runs after the lock is released, so a source may itself call GenRandomBytes without
    // a deadlock.
    RandomSource source;
    {
        std::lock_guard lock(SourceMutex());
        source = Source();
    }
    if (source)
        source(buffer, size);
    else
        SystemRandom(buffer, size);
}

BOOL RtlGenRandom(void* buffer, ULONG size)
{
    GenRandomBytes(buffer, size);
    return TRUE;
}

ScopedRandomSource::ScopedRandomSource(RandomSource source)
{
    std::lock_guard lock(SourceMutex());
    m_previous = std::exchange(Source(), std::move(source));
}

ScopedRandomSource::~ScopedRandomSource()
{
    std::lock_guard lock(SourceMutex());
    Source() = std::move(m_previous);
}

RandomSource DeterministicRandomSource(uint64_t startValue)
{
    // std::function needs a copyable target and a mutex is not copyable; sharing the state also
    // makes the copies advance one sequence.
    auto state = std::make_shared<std::pair<std::mutex, uint64_t>>();
    state->second = startValue;
    return [state](void* buffer, size_t size)
    {
        std::lock_guard lock(state->first);
        auto* out = static_cast<unsigned char*>(buffer);
        // Each round uses up a whole 8-byte block: 20 bytes take 8, 8 and 4, and the rest of the
        // third block is dropped.
        for (size_t i = 0; i < size; i += 8)
        {
            uint64_t z = (state->second += 0x9E3779B97F4A7C15ull);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            z ^= z >> 31;
            std::memcpy(out + i, &z, std::min<size_t>(8, size - i));
        }
    };
}
