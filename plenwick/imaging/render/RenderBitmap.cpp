// Rendering of layout elements into bitmaps and crop and scale of bitmaps.
#include "plenwick/imaging/render/RenderBitmap.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"
#include "platform/engine/FrameGeometry.h"
#include "platform/engine/IElementProperties.h"
#include "platform/icm/ColorProfiles.h"
#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/color/IcmSourceSpace.h"
#include "plenwick/imaging/render/RenderLogInternal.h"
#include "shared/color/ColorTransform.h"
#include "shared/engine/qt/BitmapImage.h"
#include "shared/foundation/CellLayout.h"
#include "shared/foundation/MyException.h"
#include "shared/imaging/render/RenderDevice.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace
{
// Wraps bitmaps in engine elements, draws elements into new bitmaps and places cropped pictures.
// RenderPictureOverBackground takes the longest path: it wraps both bitmaps with
// MakeRenderedBitmapElement, stacks them in a composite and hands that to RenderElementToBitmap,
// which paints it on white. CropScaleBitmap works without elements and paints with QPainter at the
// place CropScalePlacement computes, while JobPictureConverter changes colours only. Sizes that
// leave nothing to draw mostly end in a null bitmap; an engine object that cannot be created ends
// in an exception.
template <class I> ComPtr<I> Ask(IUnknown* object)
{
    ComPtr<I> result;
    if (object)
        object->QueryInterface(uuidof<I>(), reinterpret_cast<void**>(result.ReleaseAndGetAddressOf()));
    return result;
}

// A composite reports its size in its own unit, an image its pixels with kUnitNone. Null or
// another kind of object leaves the default LayoutSize, so the caller tests width and height
// before using them.
LayoutSize ElementSize(IUnknown* element)
{
    LayoutSize size;
    if (ComPtr<jvxImage::IComposite> layout = Ask<jvxImage::IComposite>(element))
        layout->GetSize(&size);
    else if (ComPtr<jvxImage::IImage> image = Ask<jvxImage::IImage>(element))
    {
        LONG w = 0, h = 0;
        image->GetPixelSize(&w, &h);
        size = LayoutSize{kUnitNone, double(w), double(h), 0};
    }
    return size;
}
} // namespace

// Only the bitmap element itself is required, and failing to create it throws. Crop values, fit
// size, mask and link each go through an interface of their own, and one that the element does not
// offer is skipped silently.
ComPtr<IUnknown> MakeRenderedBitmapElement(jvxImage::IBitmap* bitmap, IUnknown* mask, IUnknown* link,
                                           const CropScale& crop)
{
    ComPtr<jvxImage::IBitmapImage> element;
    const HRESULT hr =
        CoCreateInstance(jvxImage::CLSID_BitmapImage, nullptr, CLSCTX_ALL, uuidof<jvxImage::IBitmapImage>(),
                         reinterpret_cast<void**>(element.ReleaseAndGetAddressOf()));
    if (FAILED(hr))
        _com_issue_error(hr);
    if (!element)
        throw CMyException(E_NOINTERFACE, "E_NOINTERFACE", __FILE__, __LINE__);
    element->SetBitmap(bitmap);
    if (ComPtr<jvxImage::IRenderValues> values = element.As<jvxImage::IRenderValues>())
    {
        values->SetOffsetX(crop.x);
        values->SetOffsetY(crop.y);
        values->SetScale(crop.scale);
    }
    // The fit box is turned to match the picture, whichever way round it was given: a box of 10 x
    // 15 becomes 15 x 10 for a 600 x 400 bitmap. A square picture counts as portrait. Without a
    // bitmap there is no shape to decide by, so no size is set.
    if (crop.fit && bitmap)
    {
        LONG w = 0, h = 0;
        bitmap->GetWidth(&w);
        bitmap->GetHeight(&h);
        const bool landscape = h < w;
        const LONG big = std::max(crop.fitWidth, crop.fitHeight),
                   small = std::min(crop.fitWidth, crop.fitHeight);
        if (ComPtr<jvxImage::IRenderSize> size = element.As<jvxImage::IRenderSize>())
        {
            size->SetWidth(landscape ? big : small);
            size->SetHeight(landscape ? small : big);
            size->SetMode(1);
        }
    }
    if (mask)
        if (ComPtr<jvxImage::IMaskable> maskable = element.As<jvxImage::IMaskable>())
            maskable->SetMask(mask);
    if (link)
        if (ComPtr<jvxImage::IRenderLink> linked = element.As<jvxImage::IRenderLink>())
            linked->SetLink(link);
    return element.As<IUnknown>();
}

// The result keeps the element's proportions, so it can be smaller than width x height in one
// direction. With no element, or one without a size, it is a plain white bitmap of exactly the
// requested size.
ComPtr<jvxImage::IBitmap> RenderElementToBitmap(CTheDocument* document, IUnknown* element, LONG width,
                                                LONG height)
{
    LONG bw = width, bh = height;
    const LayoutSize size = element ? ElementSize(element) : LayoutSize{};
    if (element && size.width > 0 && size.height > 0)
    {
        // Fitted with the exact sizes.
        const double factor = std::min(double(width) / size.width, double(height) / size.height);
        // A 4 x 6 element in 300 x 300 gets the factor min(75, 50) = 50 and becomes 200 x 300. The
        // lower limit of 1 keeps very thin elements alive: 1000 x 1 in 100 x 100 would otherwise
        // round to a height of 0.
        bw = std::max<LONG>(1, LONG(std::lround(size.width * factor)));
        bh = std::max<LONG>(1, LONG(std::lround(size.height * factor)));
    }
    if (bw <= 0 || bh <= 0)
        return nullptr;
    QImage surface(int(bw), int(bh), QImage::Format_RGB32);
    if (surface.isNull())
        return nullptr;
    // A new QImage holds undefined pixels, so it must be filled even when nothing is drawn over
    // it.
    surface.fill(Qt::white);
    if (element && size.width > 0 && size.height > 0)
    {
        CDC dc(&surface);
        const RECT bounds{0, 0, bw, bh};
        // The frame is given by its centre, so half the size puts the element's top left corner at
        // the origin of its own units.
        const jvxImage::TJvxFrame own{size.unit, size.width / 2, size.height / 2, size.width, size.height, 0};
        const RECT layoutRect = RoundFrameToRect(BoundingFrame(FrameScale(FrameFromRect(bounds, 0), size)));
        CompositeMapping mapping(bounds);
        BuildMapping(mapping, own, layoutRect);
        CompositeMappingClip clipped(mapping, bounds);
        const OptionalFrame options(own);
        sRgbDevice device(&dc);
        ImageSourceSpace space(document);
        device.DrawImage(space, element, &clipped, &own, &options, 0);
    }
    // The device and its CDC ended with the block above, so nothing is still painting on the
    // surface when it is converted.
    return jvxImage::BitmapFromImage(surface.convertToFormat(QImage::Format_RGB888));
}

void SetElementImageType(IUnknown* element, int imageType)
{
    ComPtr<jvxImage::IElementProperties> properties = Ask<jvxImage::IElementProperties>(element);
    if (!properties)
        throw CMyException(E_NOINTERFACE, "E_NOINTERFACE", __FILE__, __LINE__);
    const Variant value{LONG(imageType)};
    // Type 0 is passed as a null pointer and not as a stored zero.
    if (const HRESULT hr = properties->SetProperty(IcmTransformProperty, imageType ? &value : nullptr);
        FAILED(hr))
        _com_issue_error(hr);
}

ComPtr<jvxImage::IBitmap> RenderPictureOverBackground(CTheDocument* document, jvxImage::IBitmap* picture,
                                                      jvxImage::IBitmap* background)
{
    LONG w = 0, h = 0;
    if (!picture || FAILED(picture->GetWidth(&w)) || FAILED(picture->GetHeight(&h)) || w <= 0 || h <= 0)
        return nullptr;
    ComPtr<jvxImage::IComposite> layout;
    HRESULT hr =
        CoCreateInstance(jvxImage::CLSID_Composite, nullptr, CLSCTX_ALL, uuidof<jvxImage::IComposite>(),
                         reinterpret_cast<void**>(layout.ReleaseAndGetAddressOf()));
    if (FAILED(hr))
        _com_issue_error(hr);
    // A hundred pixels to the inch, so the layout renders at the picture's own size.
    const LayoutSize size{kUnitInch, w / 100.0, h / 100.0, 0};
    layout->SetSize(&size);
    const jvxImage::TJvxFrame whole{kUnitInch, size.width / 2, size.height / 2, size.width, size.height, 0};
    const CropScale identity;
    if (background)
    {
        // The background goes in first so that the picture lies on top of it. Both get the same
        // frame, so a background of another size still fills the picture's area.
        ComPtr<IUnknown> under = MakeRenderedBitmapElement(background, nullptr, nullptr, identity);
        if (FAILED(hr = layout->Insert(-1, under.Get(), &whole)))
            _com_issue_error(hr);
    }
    ComPtr<IUnknown> over = MakeRenderedBitmapElement(picture, nullptr, background, identity);
    SetElementImageType(over.Get(), IndividualImageType);
    // A space that cannot be resolved (a job without one, a damaged embedded profile) would leave
    // the picture out and the background alone: the picture is then drawn as it is, as the
    // Images mode shows it.
    try
    {
        // The returned space is not used; the call is a trial that shows, before drawing, whether
        // the picture's space can be resolved.
        ImageSourceSpace(document).GetColorSpace(over.Get());
    }
    catch (const std::exception& e)
    {
        qCWarning(RenderBitmapLog()) << "an exported picture is drawn without colour management:" << e.what();
        SetElementImageType(over.Get(), 0);
    }
    if (FAILED(hr = layout->Insert(-1, over.Get(), &whole)))
        _com_issue_error(hr);
    return RenderElementToBitmap(document, layout.Get(), w, h);
}

// Returns an empty function when colour management is off, there is no document, the job has no
// space or the transform cannot be built, so the caller must test it before calling. The intent is
// fixed here: a later change of the settings does not reach a converter already handed out.
std::function<ComPtr<jvxImage::IBitmap>(jvxImage::IBitmap*)> JobPictureConverter(CTheDocument* document)
{
    const ColorManagementSettings& settings = GetColorManagementSettings();
    if (!settings.Enabled || !document)
        return {};
    std::shared_ptr<const ColorTransform> transform;
    try
    {
        const std::shared_ptr<ColorSpace> job = DocSourceSpace(document).GetColorSpace(nullptr);
        if (!job)
            return {};
        // The clamp keeps a stored intent outside 0 to 3 usable: 7 becomes 3. The transform is
        // held by a shared pointer, so copies of the returned function share one transform.
        transform =
            std::make_shared<const ColorTransform>(*job, *DeviceProfileSpace(SrgbProfileName),
                                                   std::clamp(settings.Intent, 0, 3), ColorTransform::Bgra8);
    }
    catch (const std::exception& e)
    {
        qCWarning(RenderBitmapLog()) << "exported pictures are written without colour management:"
                                     << e.what();
        return {};
    }
    return [transform](jvxImage::IBitmap* picture) -> ComPtr<jvxImage::IBitmap>
    {
        QImage image = jvxImage::BitmapImage(picture);
        if (image.isNull())
            return nullptr;
        // The transform was built for four bytes per pixel, so other formats are brought to 32
        // bits first, keeping the alpha channel where there is one.
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        transform->ApplyRows(image.bits(), size_t(image.width()), size_t(image.height()),
                             size_t(image.bytesPerLine()));
        return jvxImage::BitmapFromImage(image);
    };
}

// Gives in r the part of the picture the crop keeps, and in p the rectangle for the whole picture
// that makes r fill w x h. For 400 x 200 with r = (100, 50, 300, 150), p is (-200, -100, 600,
// 300): twice the size, with source column 100 landing on 0 and column 300 on 400.
void CropScalePlacement(LONG w, LONG h, const CropScale& crop, RECT& r, RECT& p)
{
    r = crop.ApplyToRect(RECT{0, 0, w, h});
    const LONG rw = r.right - r.left, rh = r.bottom - r.top;
    // An empty crop would divide by zero below; the empty p tells the caller that there is nothing
    // to draw.
    if (rw <= 0 || rh <= 0)
    {
        p = RECT{0, 0, 0, 0};
        return;
    }
    p = RECT{-(w * r.left / rw), -(h * r.top / rh), w * (w - r.left) / rw, h * (h - r.top) / rh};
    if (crop.fit)
    {
        const LONG big = std::max(crop.fitWidth, crop.fitHeight),
                   small = std::min(crop.fitWidth, crop.fitHeight);
        const bool landscape = h < w;
        // QRect corners are inclusive while RECT's right and bottom are not, hence the 1 taken off
        // here and added back below.
        const QRect inside = FitInside(QRect(QPoint(p.left, p.top), QPoint(p.right - 1, p.bottom - 1)),
                                       landscape ? big : small, landscape ? small : big);
        p = RECT{inside.left(), inside.top(), inside.right() + 1, inside.bottom() + 1};
    }
}

// The result has the same pixel size as the source, whatever the crop. An unchanged crop returns
// the very same bitmap and not a copy, so writing to the result would then change the source too.
ComPtr<jvxImage::IBitmap> CropScaleBitmap(jvxImage::IBitmap* bitmap, const CropScale& crop, LONG)
{
    if (!bitmap)
        return nullptr;
    if (crop.x == 0 && crop.y == 0 && crop.scale == 1 && !crop.fit)
        return ComPtr<jvxImage::IBitmap>(bitmap);
    LONG w = 0, h = 0;
    bitmap->GetWidth(&w);
    bitmap->GetHeight(&h);
    if (w <= 0 || h <= 0)
        return nullptr;
    RECT r{}, p{};
    CropScalePlacement(w, h, crop, r, p);
    if (r.right <= r.left || r.bottom <= r.top || p.right <= p.left || p.bottom <= p.top)
        return nullptr;
    const QImage source = jvxImage::BitmapImage(bitmap);
    QImage target(int(w), int(h), QImage::Format_RGB32);
    // White remains visible wherever p does not cover the target.
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The whole source is drawn into p; what falls outside the target is clipped, and that
        // does the cropping.
        painter.drawImage(QRectF(p.left, p.top, p.right - p.left, p.bottom - p.top), source);
    }
    return jvxImage::BitmapFromImage(target.convertToFormat(QImage::Format_RGB888));
}
