// A read run in a child process of its own. zxing-cpp as Debian builds it keeps its assertions,
// and a few noisy photographs trip one in its QR detector, which aborts the process: a studio's
// import of thousands of pictures would end with the program. In a child, such a picture only
// loses its barcode.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace jvxImage
{
/// What a read in the child gave back.
enum class ChildRead
{
    Text,   // the child's text
    None,   // the child found nothing
    Failed, // the child said its read failed
    OutOfMemory,
    Stopped, // the child ended without an answer (aborted by the library, killed)
};

/// Runs `read` in a forked child and gives back what it answered; `text` holds the child's text
/// with ChildRead::Text. `read` answers a text, or nothing for "none found"; an exception it
/// throws is Failed (std::bad_alloc: OutOfMemory).
ChildRead ReadInChildProcess(const std::function<std::optional<std::string>()>& read, std::string& text);
} // namespace jvxImage
