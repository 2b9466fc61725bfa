// ImageFileReader: the engine's image-file reader. It reads a picture file once, in blocks of
// 32 KiB with a progress callback, tells the sizes its header announces (every page of a TIFF
// file), its EXIF texts, and decodes it into an engine bitmap, refusing a picture whose
// announced size is above a pixel cap before anything is decoded.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/engine/ExifTags.h"
#include "platform/engine/IBitmap.h"
#include "platform/engine/reader/PictureHeader.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace jvxImage
{
/// A picture whose header announces more pixels than the reader decodes.
inline constexpr HRESULT E_PICTURE_TOO_LARGE = MAKE_HRESULT(1, FACILITY_ITF, 0x0231);
/// Most pixels (width × height of the page loaded) the reader decodes: 150 megapixels.
inline constexpr int64_t kMaxReaderPixels = 150'000'000;
/// The reader's block: progress is reported once per block read.
inline constexpr uint64_t kReaderBlock = 32 * 1024;
/// Largest file the reader takes (1 GiB).
inline constexpr uint64_t kMaxReaderFile = uint64_t(1) << 30;

class ImageFileReader
{
public:
    /// Called after each block with the bytes read so far and the file's size.
    using Progress = std::function<void(uint64_t done, uint64_t total)>;

    /// Reads the whole file (UTF-16 path) and its header. S_OK when it holds a picture kind the
    /// engine knows; HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) or an errno-based code when it
    /// cannot be read, E_NOT_A_PICTURE for an empty or unknown file or one above 1 GiB.
    HRESULT Open(std::u16string_view path, const Progress& progress = {});
    /// The file's size in bytes.
    uint64_t GetDataSize() const { return m_bytes.size(); }
    int GetImageCount() const { return int(m_header.pages.size()); }
    /// The announced size of page `index`; 0 × 0 outside the pages.
    PageSize GetImageSize(int index) const;
    /// The size of the first page.
    int64_t GetWidth() const { return GetImageSize(0).width; }
    int64_t GetHeight() const { return GetImageSize(0).height; }
    /// The text of an EXIF tag of a JPEG file (see ExifTags); false when there is none.
    bool GetTag(int tag, std::u16string& text) const;

    /// Decodes the picture at `depth` (24, 8 or 0), fitted inside boxWidth × boxHeight when both
    /// are above 0: page `page` (a later page of a TIFF file through libtiff), whose announced
    /// size is checked against kMaxReaderPixels first. E_PICTURE_TOO_LARGE above the cap (nothing decoded),
    /// E_NOT_A_PICTURE for a truncated or corrupt picture, E_UNEXPECTED before a good Open.
    /// Without a box, `jpegScale` 2, 4 or 8 decodes the first page of a JPEG file at 1/scale of
    /// its size (libjpeg's DCT scaling; anything else, and other kinds: whole).
    HRESULT LoadBitmap(LONG depth, int32_t boxWidth, int32_t boxHeight, ComPtr<IBitmap>& out, int page = 0,
                       int jpegScale = 1) const;

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    PictureHeader m_header;
    ExifTags m_exif;
    bool m_exifLoaded = false;
};

/// The text of the first barcode found in the bitmap's picture (the barcode reader of
/// platform/detect: every format zxing-cpp reads, rotated pictures tried too); empty when there
/// is none.
std::u16string FindBarcode(IBitmap* bitmap);
} // namespace jvxImage
