// Helpers the engine's classes share: stream reading and writing.
#pragma once

#include "platform/engine/StreamForm.h"
#include "platform/storage/Interfaces.h"

#include <string>
#include <vector>

namespace jvxImage
{
/// A reader that takes exactly the asked number of bytes from `stream`; a short stream fails.
ByteReader StreamByteReader(IStream* stream);

/// Writes every byte to `stream`; STG_E_MEDIUMFULL when the stream takes fewer.
HRESULT WriteAll(IStream* stream, const uint8_t* data, size_t size);

/// Reads the rest of the stream (at most 1 GiB, else E_NOT_A_PICTURE) after `prefix`.
HRESULT ReadRest(IStream* stream, std::vector<uint8_t>& bytes);
} // namespace jvxImage
