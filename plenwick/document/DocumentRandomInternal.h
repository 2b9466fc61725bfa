// Keys and ids of the document layer from the platform's random bytes (platform/win/Random.h;
// tests install a source there with ScopedRandomSource).
#pragma once

#include <QString>

namespace doc_random
{
/// A random number from 0 to `bound` - 1 (0 for a bound below 1).
int RandomInt(int bound);
/// A new 22-character object id: a fresh GUID's bytes, standard base64 without padding,
/// "/" turned into "-".
QString NewUniqueKey();
} // namespace doc_random
