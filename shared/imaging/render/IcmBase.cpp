// IcmBase: colour-managed drawing of engine objects on a device context.
#include "shared/imaging/render/IcmBase.h"

#include "platform/com/ErrorInfo.h"
#include "platform/icm/ColorProfiles.h"
#include "shared/color/ColorTransform.h"
#include "shared/engine/qt/ElementDraw.h"
#include "shared/foundation/CaughtException.h"
#include "shared/foundation/MyException.h"

#include <QPainter>

#include <algorithm>
#include <list>
#include <map>
#include <tuple>

namespace
{
// Draws pictures, graphics and layouts on a device context after passing their pixels through a
// selected colour transform. A drawing call first sets or clears m_stage, then scales or renders
// to device pixels, runs Convert on them and puts the result on m_dc. For a layout, DrawImage
// lends its IcmTransform to OnRenderIcm through m_current, so the stage can change between
// elements. Two static caches, used without a lock, share transforms and device spaces between
// IcmBase objects; this struct is one entry of the transform cache.
struct CachedTransform
{
    // Entries are matched by pointer. Owning the data keeps its address from being reused by
    // another space while the entry exists.
    std::shared_ptr<const ColorSpace::Data> source;
    std::shared_ptr<const ColorSpace::Data> target;
    int intent;
    std::shared_ptr<const ColorTransform> transform;
};

QRect ToQRect(const RECT& r)
{
    // RECT excludes its right and bottom edges, while QRect's two-point constructor includes the
    // second point. Left 0 and right 640 become 0 and 639, still 640 wide.
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}
} // namespace

std::shared_ptr<const ColorTransform> CachedPictureTransform(const std::shared_ptr<ColorSpace>& source,
                                                             const std::shared_ptr<ColorSpace>& target,
                                                             int intent)
{
    // Kept in order of use, newest first, so the entry dropped at the back is the one unused for
    // longest.
    static std::list<CachedTransform> cache;
    const auto s = source->SharedData(), t = target->SharedData();
    for (auto it = cache.begin(); it != cache.end(); ++it)
        if (it->source == s && it->target == t && it->intent == intent)
        {
            // splice relinks the node without copying it, so the entry just found is now the
            // front.
            cache.splice(cache.begin(), cache, it);
            return cache.front().transform;
        }
    auto transform = std::make_shared<const ColorTransform>(*source, *target, intent, ColorTransform::Bgra8);
    cache.push_front({s, t, intent, transform});
    // The seventeenth entry pushes out the last. An m_stage that still points to that transform
    // keeps it alive.
    if (cache.size() > 16)
        cache.pop_back();
    return transform;
}

std::shared_ptr<ColorSpace> DeviceProfileSpace(const std::u16string& name)
{
    static std::map<std::u16string, std::shared_ptr<ColorSpace>> spaces;
    auto it = spaces.find(name);
    if (it != spaces.end())
        return it->second;
    // An exception here leaves the map unchanged, so an unreadable profile is tried again at the
    // next call.
    std::shared_ptr<ColorSpace> space =
        name == SrgbProfileName ? SrgbColorSpace() : ProfileColorSpace(ColorProfile::FromName(name));
    spaces.emplace(name, space);
    return space;
}

IcmBase::IcmBase(HDC dc, int proofing, bool enabled) : m_dc(dc), m_proofing(proofing), m_enabled(enabled) {}

IcmBase::~IcmBase() = default;

// Tries the cases in order: skip the element, use its own source space, leave it unconverted when
// there is no proofing space, else take the proofing space as source. A device without a proofing
// space therefore draws an element of unknown space as it is, with S_OK.
HRESULT IcmBase::SetupIcm(HDC dc, IcmTransform& transform, IUnknown* element)
{
    if (!m_proofing && transform.SkipIcm(element))
    {
        IcmOff();
        return S_OK;
    }
    const std::u16string device = transform.GetDeviceProfile();
    const std::u16string proof =
        m_proofing && !transform.NoProofSpace() ? transform.GetProofProfile() : std::u16string();
    if (std::shared_ptr<ColorSpace> source = transform.GetSourceColorSpace(element))
        return SetupTransform(dc, source, device, proof);
    if (transform.NoProofSpace())
    {
        IcmOff();
        return S_OK;
    }
    // An element without a source space is taken to be in the proofing device's space.
    std::shared_ptr<ColorSpace> proofSpace = transform.GetProofColorSpace();
    if (!proofSpace)
        return E_FAIL;
    return SetupTransform(dc, proofSpace, device, std::u16string());
}

// m_stage is assigned last, so a failure leaves the earlier selection in place; callers must check
// the result before they convert.
HRESULT IcmBase::SetupTransform(HDC dc, const std::shared_ptr<ColorSpace>& source,
                                const std::u16string& deviceProfile, const std::u16string&)
{
    if (!dc || !source)
        return E_FAIL;
    std::shared_ptr<ColorSpace> device;
    try
    {
        device = DeviceProfileSpace(deviceProfile);
    }
    catch (const CMyException& e)
    {
        return e.Error();
    }
    // The ICC rendering intents are 0 to 3; a setting of 7 becomes 3 and -1 becomes 0.
    const int intent = std::clamp(GetColorManagementSettings().Intent, 0, 3);
    m_stage = CachedPictureTransform(source, device, intent);
    return S_OK;
}

HRESULT IcmBase::OnRenderIcm(jvxImage::TextDevice, IUnknown* element)
{
    // m_current is set only while DrawImage draws a layout, so a callback at another time is
    // refused.
    if (!m_current)
        return E_UNEXPECTED;
    try
    {
        return SetupIcm(m_dc, *m_current, element);
    }
    catch (...)
    {
        return CaughtException().SetErrorInfo();
    }
}

void IcmBase::Convert(QImage& image) const
{
    // With colour management off there is no stage, and the same drawing path passes the pixels
    // through unchanged.
    if (!m_stage)
        return;
    // The transforms are built for four-byte pixels with plain alpha. Premultiplied pictures are
    // converted too, because their channels are scaled: full red at alpha 128 is stored as 128,
    // which would be looked up as a darker red.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // bits() detaches a shared QImage, so other copies of the picture keep their pixels.
    m_stage->ApplyRows(image.bits(), size_t(image.width()), size_t(image.height()),
                       size_t(image.bytesPerLine()));
}

HRESULT IcmBase::Prepare(IcmTransform& transform, IUnknown* element)
{
    if (!m_dc)
        return E_FAIL;
    // Checked before the transform is asked anything, so no profile is looked up while management
    // is off. Clearing the stage matters because an earlier call may have left one.
    if (!m_enabled)
    {
        IcmOff();
        return S_OK;
    }
    return SetupIcm(m_dc, transform, element);
}

HRESULT IcmBase::DrawPicture(jvxImage::IBitmap* bitmap, const RECT* dest, const RECT* source)
{
    if (!bitmap || !dest)
        return E_POINTER;
    LONG width = 0, height = 0;
    bitmap->GetWidth(&width);
    bitmap->GetHeight(&height);
    const RECT whole{0, 0, width, height};
    const RECT part = source ? *source : whole;
    // Scaled to the device pixels first, so that only the pixels shown are converted.
    RECT device = *dest;
    m_dc->LPtoDP(&device);
    // The mapping may mirror an axis and give a negative extent, hence the absolute values. A
    // destination 100 logical units wide at two pixels a unit gives 200.
    const int dw = std::abs(int(device.right - device.left)), dh = std::abs(int(device.bottom - device.top));
    QImage scaled = jvxImage::ScaleBitmapPart(bitmap, ToQRect(part), dw, dh);
    if (scaled.isNull())
        return S_OK;
    Convert(scaled);
    m_dc->DrawImage(dest->left, dest->top, scaled, dest->right - dest->left, dest->bottom - dest->top);
    return S_OK;
}

HRESULT IcmBase::ConvertPicture(IcmTransform& transform, QImage& picture)
{
    // There is no element here, so the source space must be able to answer for a null one.
    const HRESULT hr = Prepare(transform, nullptr);
    if (SUCCEEDED(hr) && !picture.isNull())
        Convert(picture);
    return hr;
}

HRESULT IcmBase::DrawGraphic(IcmTransform& transform, jvxImage::IGraphic* graphic, const RECT* rect)
{
    if (!m_dc)
        return E_FAIL;
    HRESULT hr = Prepare(transform, graphic);
    if (FAILED(hr))
        return hr;
    if (!rect)
        return E_POINTER;
    RECT device = *rect;
    m_dc->LPtoDP(&device);
    QImage picture = jvxImage::RenderGraphic(graphic, std::abs(int(device.right - device.left)),
                                             std::abs(int(device.bottom - device.top)));
    if (picture.isNull())
        return S_OK;
    Convert(picture);
    m_dc->DrawImage(rect->left, rect->top, picture, rect->right - rect->left, rect->bottom - rect->top);
    return S_OK;
}

HRESULT IcmBase::DrawBitmap(IcmTransform& transform, jvxImage::IBitmap* bitmap, const RECT* dest,
                            const RECT* source, DWORD)
{
    HRESULT hr = Prepare(transform, bitmap);
    return FAILED(hr) ? hr : DrawPicture(bitmap, dest, source);
}

HRESULT IcmBase::DrawBitmapEx(IcmTransform& transform, jvxImage::IBitmap* bitmap, const RECT* dest,
                              const RECT* source, DWORD rop)
{
    return DrawBitmap(transform, bitmap, dest, source, rop);
}

HRESULT IcmBase::DrawImage(IcmTransform& transform, IUnknown* element, const CompositeMappingClip* mapping,
                           const jvxImage::TJvxFrame* clip, const OptionalFrame*, LONG)
{
    if (!m_dc)
        return E_FAIL;
    if (!element || !mapping || !clip)
        return E_POINTER;
    // A layout is drawn element by element, each asking for its own set-up.
    ComPtr<jvxImage::IComposite> layout;
    element->QueryInterface(uuidof<jvxImage::IComposite>(),
                            reinterpret_cast<void**>(layout.ReleaseAndGetAddressOf()));
    // With management on, a layout gets no set-up here; OnRenderIcm does it for each element. A
    // single element is set up once, below.
    const bool perElement = m_enabled && layout;
    if (!m_enabled)
        IcmOff();
    else if (!perElement)
    {
        HRESULT hr = SetupIcm(m_dc, transform, element);
        if (FAILED(hr))
            return hr;
    }
    // The layer covers just the clip, in device pixels, and an empty clip is a success with
    // nothing drawn.
    const RECT& c = mapping->clip;
    const int w = int(c.right - c.left), h = int(c.bottom - c.top);
    if (w <= 0 || h <= 0)
        return S_OK;
    QImage layer(w, h, QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return E_OUTOFMEMORY;
    // A new QImage has undefined pixels; transparent ones let the existing drawing show through.
    layer.fill(Qt::transparent);
    HRESULT hr = S_OK;
    {
        // The inner scope ends the painter before the layer is drawn on the context.
        QPainter painter(&layer);
        // Puts the clip's corner at the layer's origin: with a clip at (100, 50), device point
        // (130, 60) lands on layer pixel (30, 10).
        painter.translate(-c.left, -c.top);
        if (perElement)
            m_current = &transform;
        hr = jvxImage::DrawElement(painter, element, *mapping, *clip, perElement ? this : nullptr,
                                   [this](QImage& image) { Convert(image); });
        m_current = nullptr;
    }
    // What was drawn before a failure stays drawn.
    POINT origin{c.left, c.top};
    // The clip is in device pixels but the context draws at logical coordinates, so the corner is
    // mapped back.
    m_dc->DPtoLP(&origin, 1);
    m_dc->DrawImage(origin.x, origin.y, layer);
    return hr;
}
