// Randomness of the document layer (keys and ids), replaceable by tests.
#pragma once

#include <QString>

#include <cstddef>
#include <functional>

namespace doc_random
{
/// Fills `size` bytes from the system's cryptographic source (or the installed source).
void GenRandomBytes(void* buffer, size_t size);
/// A random number from 0 to `bound` - 1 (0 for a bound below 1).
int RandomInt(int bound);
/// A new 22-character object id: a fresh GUID's bytes, standard base64 without padding,
/// "/" turned into "-".
QString NewUniqueKey();
/// Installs a byte source for tests; an empty function restores the system source.
void SetSource(std::function<void(void*, size_t)> source);
}  // namespace doc_random
