// Fuzz entry point: the picture decoders (BMP, PNG, JPEG, TIFF) on arbitrary bytes, at full
// size and as a reduced preview.
#include "platform/engine/Codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    jvxImage::DecodedPicture picture;
    jvxImage::DecodeOptions full;
    full.depth = 0;
    jvxImage::DecodePicture(data, size, full, picture);
    jvxImage::DecodeOptions preview;
    preview.boxWidth = 16;
    preview.boxHeight = 16;
    jvxImage::DecodePicture(data, size, preview, picture);
    return 0;
}
