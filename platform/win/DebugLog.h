// The debug-line hook of the libraries that use no Qt: a line of an area ("platform.storage")
// goes to the installed sink; without one it goes to stderr when the environment variable
// PW_DEBUG is set, and nowhere otherwise. The foundation has a sink that hands each line to the
// Qt logging category of its area (InstallPlatformDebugSink).
#pragma once

/// Defines `name`, the debug area of a library without Qt, named after its folder
/// ("platform.storage"), for DebugLine.
#define PW_DEBUG_AREA(name, area) inline constexpr char name[] = area

namespace pw
{
using DebugSink = void (*)(const char* area, const char* text);

/// Installs `sink` (null restores the default) and returns the previous one.
DebugSink SetDebugSink(DebugSink sink);

/// Writes a debug line of `area`, formatted as printf formats; returns at once when no one
/// listens.
void DebugLine(const char* area, const char* format, ...) __attribute__((format(printf, 2, 3)));
} // namespace pw
