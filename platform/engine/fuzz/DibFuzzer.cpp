// Fuzz entry point: packed DIBs as the clipboard and the hot source hand them over, loaded into
// an engine bitmap; a refused block must leave the bitmap's picture as it was.
#include "platform/engine/Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ComPtr<jvxImage::Bitmap> bitmap = MakeCom<jvxImage::Bitmap>();
    jvxImage::PixelBuffer before;
    before.Allocate(2, 1, jvxImage::PixelFormat::Bgr24);
    bitmap->Assign(std::move(before), -1, false, {});
    if (FAILED(bitmap->LoadDib(data, size, 24)) && bitmap->Pixels().width != 2)
        __builtin_trap();
    return 0;
}
