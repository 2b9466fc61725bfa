// The EXIF tags of a JPEG file, read through libexif: the texts of its text tags (ASCII and
// undefined ones, such as ImageDescription 270 and DateTimeOriginal 36867), UserComment (37510)
// with its 8-byte character-code prefix decoded. The one EXIF reader of the engine and the import.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace jvxImage
{
inline constexpr int kExifImageDescription = 270;
inline constexpr int kExifUserComment = 37510;
inline constexpr int kExifDateTimeOriginal = 36867;

class ExifTags
{
public:
    /// Reads the EXIF block of a JPEG file held in memory (or a block that starts with
    /// "Exif\0\0"); false when there is none or it cannot be read. libexif checks every offset
    /// and count against the block.
    bool Load(const uint8_t* data, size_t size);
    /// The text of a tag read by Load; false when the file has no such text tag (a tag outside
    /// 0..0xFFFF is none).
    bool GetTag(int tag, std::u16string& text) const;

private:
    std::map<int, std::u16string> m_texts;
};

/// A UserComment value: the code prefix "ASCII\0\0\0", "UNICODE\0" (UTF-16 in the file's byte
/// order), "JIS\0\0\0\0\0" or eight zero bytes, then the text; trailing NULs are dropped.
/// ASCII and undefined texts are read as UTF-8 where they are valid, else as Latin-1.
std::u16string DecodeUserComment(const uint8_t* data, size_t size, bool littleEndian);
} // namespace jvxImage
