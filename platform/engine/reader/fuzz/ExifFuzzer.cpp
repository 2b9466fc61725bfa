// Feeds outside bytes to the header reader and the EXIF reader of an import file: they may
// find nothing, never read outside the bytes or loop.
#include "platform/engine/ExifTags.h"
#include "platform/engine/reader/PictureHeader.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const jvxImage::PictureHeader header = jvxImage::ReadPictureHeader(data, size);
    (void)header;
    jvxImage::ExifTags tags;
    tags.Load(data, size);
    std::u16string text;
    for (int tag :
         {jvxImage::kExifImageDescription, jvxImage::kExifUserComment, jvxImage::kExifDateTimeOriginal})
        tags.GetTag(tag, text);
    (void)jvxImage::DecodeUserComment(data, size, size % 2 == 0);
    return 0;
}
