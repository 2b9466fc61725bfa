// Barcodes in pictures, over zxing-cpp.
#include "platform/engine/reader/ImageFileReader.h"

#include "platform/win/Text.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace jvxImage
{
std::u16string FindBarcode(IBitmap* bitmap)
{
    if (!bitmap)
        return {};
    BitmapData data;
    if (FAILED(bitmap->GetData(&data)) || !data.pixels || data.width <= 0 || data.height <= 0)
        return {};
    const ZXing::ImageFormat format = data.depth == 8 ? ZXing::ImageFormat::Lum : ZXing::ImageFormat::BGR;
    const ZXing::ImageView view(data.pixels, int(data.width), int(data.height), format, int(data.stride));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return {};
    return Utf8ToUtf16(result.text());
}
} // namespace jvxImage
