// Helpers of the render device tests: solid and two-colour engine bitmaps, source spaces that
// the tests choose, and the expected pixels from a direct LittleCMS transform.
#pragma once

#include "platform/engine/Engine.h"
#include "platform/engine/ImageElement.h"
#include "shared/color/SourceSpace.h"
#include "shared/engine/qt/BitmapImage.h"
#include "shared/foundation/MyException.h"

#include <QImage>

#include <lcms2.h>

#include <functional>
#include <map>

namespace rendertest
{
inline ComPtr<jvxImage::IBitmap> SolidBitmap(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return jvxImage::BitmapFromImage(image);
}

/// The pixel a direct LittleCMS transform makes of `rgb` from `source` to sRGB.
inline QRgb DirectTransform(const std::shared_ptr<ColorSpace>& source, QRgb rgb, int intent = 0)
{
    const std::shared_ptr<ColorSpace> srgb = SrgbColorSpace();
    cmsHPROFILE out = srgb->GetHandle(intent);
    cmsHTRANSFORM t = cmsCreateTransform(source->GetHandle(intent), TYPE_RGB_8, out, TYPE_RGB_8, intent, 0);
    const uint8_t in[3] = {uint8_t(qRed(rgb)), uint8_t(qGreen(rgb)), uint8_t(qBlue(rgb))};
    uint8_t res[3] = {};
    cmsDoTransform(t, in, res, 1);
    cmsDeleteTransform(t);
    return qRgb(res[0], res[1], res[2]);
}

inline int Distance(QRgb a, QRgb b)
{
    return std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

/// A source space the test decides per element; a null space is "None"; `thrower` elements
/// throw the exception a job without a space throws.
class ChosenSpace : public IcmSourceSpace
{
public:
    std::shared_ptr<ColorSpace> all = SrgbColorSpace();
    std::map<IUnknown*, std::shared_ptr<ColorSpace>> perElement;
    IUnknown* thrower = nullptr;
    int asked = 0;
    std::shared_ptr<ColorSpace> GetColorSpace(IUnknown* element) override
    {
        ++asked;
        if (element && element == thrower)
            throw CMyException(E_UNEXPECTED, "E_UNEXPECTED", __FILE__, __LINE__);
        auto it = perElement.find(element);
        return it != perElement.end() ? it->second : all;
    }
};

inline ComPtr<jvxImage::IImage> ImageElementOf(jvxImage::IBitmap* bitmap)
{
    ComPtr<jvxImage::IImage> element(static_cast<jvxImage::IImage*>(new jvxImage::ImageElement));
    element->SetContent(bitmap);
    return element;
}
} // namespace rendertest
