#include "platform/detect/BarcodeReader.h"

#include "platform/detect/ChildProcessRead.h"
#include "platform/detect/FaceDetectorInternal.h"
#include "platform/engine/IImportHelper.h"
#include "platform/win/Text.h"

// The library's texts as UTF-8, the form it is moving to.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <mutex>

namespace jvxImage
{
namespace
{
class Backend : public DetectorBackend
{
public:
    HRESULT ReadBarcode(const PixelBuffer& picture, std::u16string& text) override
    {
        text.clear();
        if (picture.Empty())
            return S_FALSE;
        const ZXing::ImageFormat format =
            picture.format == PixelFormat::Bgr24 ? ZXing::ImageFormat::BGR : ZXing::ImageFormat::Lum;
        // The library runs in a child process: an assertion it trips on a picture stops the
        // child, not the program.
        std::string found;
        const ChildRead read = ReadInChildProcess(
            [&]() -> std::optional<std::string>
            {
                const ZXing::ImageView view(picture.pixels.data(), picture.width, picture.height, format,
                                            int(picture.stride));
                ZXing::DecodeHints hints;
                hints.setTryHarder(true);
                hints.setTryRotate(true);
                // A linear code counts when three scan lines agree on it: two let the sensor
                // noise of a portrait pass now and then for a DataBar symbol, which took the
                // picture away from its subject; a printed code crosses far more lines.
                hints.setMinLineCount(3);
                const ZXing::Result result = ZXing::ReadBarcode(view, hints);
                if (!result.isValid())
                    return std::nullopt;
                return result.text();
            },
            found);
        switch (read)
        {
        case ChildRead::Text:
            text = Utf8ToUtf16(found);
            return text.empty() ? S_FALSE : S_OK;
        case ChildRead::OutOfMemory:
            return E_OUTOFMEMORY;
        case ChildRead::Failed:
            return E_FAIL;
        case ChildRead::None:
        case ChildRead::Stopped:
            break;
        }
        return S_FALSE;
    }
    HRESULT FindFaces(const PixelBuffer& picture, bool eyes, std::vector<FaceData>& faces) override
    {
        return DetectFaces(picture, eyes, faces);
    }
};
} // namespace

void RegisterDetectorClasses()
{
    static std::once_flag once;
    std::call_once(once, [] { SetDetectorBackend(std::make_shared<Backend>()); });
}
} // namespace jvxImage
