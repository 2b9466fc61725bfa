// The sending end of the hand-over, used by plenwick-hot-send and by the tests: one picture (a
// packed DIB) with its image number over a connection to the program's socket.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hotsource
{
enum class SendResult
{
    Taken,     // answered 1
    Refused,   // answered 0 (the program may be busy or paused: sending again may succeed)
    NoProgram, // nothing listens on the socket, or it is not the user's own
    Failed,    // the connection broke before an answer came
};

/// Sends BitmapNo(number) when `number` is not negative, then Bitmap(dib); `error` says why
/// when the result is not Taken.
SendResult SendPicture(const std::string& socketPath, const std::vector<uint8_t>& dib, int number,
                       std::string* error);

/// The packed DIB of a file: a BMP file without its 14-byte file header, or a file that is a
/// packed DIB already. False with the reason in `error`.
bool ReadDibFile(const std::string& path, std::vector<uint8_t>& dib, std::string* error);
} // namespace hotsource
