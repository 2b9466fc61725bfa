// The hand-over of pictures from a capture program on this machine: a local stream socket of the
// user's own in the runtime directory, length-framed messages, each answered with one byte, 0 or
// 1 (see README.md: it is an external interface).
#pragma once

#include <QString>

#include <cstdint>

namespace hotsource
{
/// The socket's file name inside $XDG_RUNTIME_DIR.
inline constexpr const char* kSocketName = "plenwick-hot.sock";
/// Every message: these 4 bytes, the type and the payload's length (both 32-bit little-endian),
/// then the payload.
inline constexpr char kMagic[4] = {'P', 'W', 'H', 'S'};
inline constexpr size_t kHeaderBytes = 12;
enum MessageType : uint32_t
{
    BitmapNo = 1, // payload: the image number of the next picture, 32-bit signed little-endian
    Bitmap = 2,   // payload: a packed DIB
};
/// The largest payload taken; a larger one is answered 0 before its bytes are read.
inline constexpr uint32_t kMaxPayload = 1u << 30;
/// The bytes moved between two turns of the event loop.
inline constexpr size_t kCopyStep = 65536;

/// $XDG_RUNTIME_DIR/plenwick-hot.sock; empty when the runtime directory is not set.
QString SocketPath();
/// Empty when `directory` is a directory of the user's own that nobody else may write; else why
/// not.
QString CheckRuntimeDirectory(const QString& directory);
} // namespace hotsource
