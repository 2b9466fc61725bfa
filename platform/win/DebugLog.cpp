// The debug-line hook: an atomic sink pointer, and stderr under PW_DEBUG by default.
#include "platform/win/DebugLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace pw
{
namespace
{
std::atomic<DebugSink> g_sink{nullptr};

void ToStderr(const char* area, const char* text)
{
    std::fprintf(stderr, "%s: %s\n", area, text);
}

// Reads PW_DEBUG once, at the first line that finds no installed sink; later changes to the
// environment have no effect, and an empty value counts as unset.
DebugSink DefaultSink()
{
    static const DebugSink sink = []
    {
        const char* wanted = std::getenv("PW_DEBUG");
        return wanted && *wanted ? &ToStderr : nullptr;
    }();
    return sink;
}
} // namespace

DebugSink SetDebugSink(DebugSink sink)
{
    return g_sink.exchange(sink);
}

void DebugLine(const char* area, const char* format, ...)
{
    // Loaded once into a local, so a concurrent SetDebugSink cannot turn the pointer null between
    // check and call.
    DebugSink sink = g_sink.load();
    if (!sink)
        sink = DefaultSink();
    if (!sink)
        return;
    // Longer lines are cut to 1023 characters.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    sink(area, text);
}
} // namespace pw
