// The size a picture file announces in its header, read without decoding it: PNG, JPEG, BMP
// and every page of a TIFF file. Every offset and count is checked against the bytes given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace jvxImage
{
struct PageSize
{
    int64_t width = 0;
    int64_t height = 0;
};

struct PictureHeader
{
    /// False when the bytes start no picture kind the reader knows, or the header is cut short.
    bool known = false;
    /// One entry per page (TIFF directories in file order; one for the other kinds).
    std::vector<PageSize> pages;
};

/// Most TIFF pages looked at; a directory chain beyond it (or looping back) ends there.
inline constexpr size_t kMaxHeaderPages = 1024;

PictureHeader ReadPictureHeader(const uint8_t* data, size_t size);
} // namespace jvxImage
