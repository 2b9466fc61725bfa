// Packing and unpacking of byte buffers with zlib (a zlib stream with its header and checksum,
// as compress2 writes it). An empty vector means failure.
#pragma once

#include "platform/win/Types.h"

#include <cstddef>
#include <vector>

/// The most that UncompressBytes unpacks (256 MiB): a stream that would give more is refused,
/// so that a hostile packed buffer cannot exhaust memory.
constexpr size_t kMaxUncompressedBytes = size_t(256) << 20;

/// The zlib stream of `length` bytes at `source` at `level` (-1: zlib's default); empty on any
/// zlib error.
std::vector<BYTE> CompressBytes(const void* source, size_t length, int level);
/// The bytes that the zlib stream unpacks to; empty when the stream is damaged, truncated or
/// foreign, or would unpack to more than `maxOutput` bytes.
std::vector<BYTE> UncompressBytes(const void* source, size_t length,
                                  size_t maxOutput = kMaxUncompressedBytes);
