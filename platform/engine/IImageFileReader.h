// The image-file reader: what a picture file holds without decoding it (its images and their
// sizes, its size in bytes) and the Exif tags of a JPEG file.
#pragma once

#include "platform/com/Variant.h"
#include "platform/engine/IBitmap.h"

namespace jvxImage
{
inline constexpr CLSID CLSID_ImageFileReader{
    0x0d4f7c1a, 0x93b2, 0x4c55, {0xa7, 0x6e, 0x21, 0x5b, 0x80, 0xf4, 0x3c, 0x9d}};

struct IImageFileReader : IUnknown
{
    PW_INTERFACE(IUnknown, 0x7a3e51b0, 0x2c69, 0x4f0d, 0x8b, 0x94, 0x6d, 0x1e, 0x35, 0xa2, 0xc7, 0x08);

    /// Reads the file's header: S_OK for a JPEG, PNG, BMP or TIFF file whose sizes can be read;
    /// E_NOT_A_PICTURE for any other content (a truncated header included), the file error
    /// (E_INVALIDARG for an empty path) when it cannot be read. A failed Open leaves no file.
    virtual HRESULT Open(const OLECHAR* path) = 0;
    /// The number of images of the file (the pages of a TIFF file; 1 for the others; 0 before a
    /// successful Open).
    virtual HRESULT GetImageCount(LONG* count) = 0;
    /// The size of image `index`; E_INVALIDARG for an index outside 0..count-1.
    virtual HRESULT GetImageSize(LONG index, LONG* width, LONG* height) = 0;
    /// The size of the first image.
    virtual HRESULT GetWidth(LONG* width) = 0;
    virtual HRESULT GetHeight(LONG* height) = 0;
    /// The file's size in bytes.
    virtual HRESULT GetDataSize(LONG* size) = 0;

protected:
    ~IImageFileReader() = default;
};

/// Exif tags of the open file (asked of the reader; absent tags are S_FALSE).
struct IExifTags : IUnknown
{
    PW_INTERFACE(IUnknown, 0x4e92c8d3, 0x7b15, 0x4a60, 0x9f, 0x2d, 0x58, 0xc0, 0x13, 0xe6, 0xaa, 0x71);

    /// The tag's value as text (VT_BSTR): ImageDescription (270), DateTimeOriginal (0x9003) and
    /// other ASCII tags as they stand; UserComment (37510) without its 8-byte character-code
    /// prefix. S_FALSE (and VT_EMPTY) when the file has no such tag or no Exif block.
    virtual HRESULT GetTag(LONG tag, VARIANT* value) = 0;

protected:
    ~IExifTags() = default;
};

/// Registers the reader's class with the class registry (the engine's registration calls it).
void RegisterImageFileReaderClass();
} // namespace jvxImage
