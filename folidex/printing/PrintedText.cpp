/*
 * Draws a text element as characters with QPainter, at the place its layout frame maps to on the
 * page. MakePrintedText wraps the element in a COM image object, whose Draw maps the frame's
 * centre, works out its size in device units and sets up clip, rotation and origin before the
 * shared text drawing runs. There is no bitmap behind the object, so its pixel size is zero and it
 * hands out no content.
 */
#include "folidex/printing/PrintedTextInternal.h"

#include "platform/engine/FrameGeometry.h"
#include "platform/engine/IGraphic.h"
#include "platform/engine/ITextImage.h"
#include "shared/design/elements/DesignElements.h"

#include <QPainter>

#include <cmath>

namespace folidex
{
namespace
{
class PrintedText final : public ComObject<jvxImage::IImage, jvxImage::IImageDraw>
{
public:
    explicit PrintedText(jvxImage::IDesignElement* text) : m_text(text) {}

    HRESULT SetFlags(LONG flags) override
    {
        m_flags = flags;
        return S_OK;
    }
    HRESULT GetFlags(LONG* flags) override
    {
        if (!flags)
            return E_POINTER;
        *flags = m_flags;
        return S_OK;
    }
    HRESULT SetContent(IUnknown*) override { return E_INVALIDARG; }
    HRESULT GetContent(IUnknown** content) override
    {
        if (!content)
            return E_POINTER;
        *content = nullptr;
        return S_FALSE;
    }
    HRESULT GetPixelSize(LONG* width, LONG* height) override
    {
        if (!width || !height)
            return E_POINTER;
        *width = *height = 0;
        return S_OK;
    }

    HRESULT Draw(jvxImage::TextDevice dc, const ClippedMapping* clipped, const jvxImage::TJvxFrame* frame,
                 const OptionalFrame*, LONG) override
    {
        auto* painter = static_cast<QPainter*>(dc);
        if (!painter || !clipped || !frame)
            return E_POINTER;
        const CompositeMapping& mapping = clipped->mapping;
        // The scale divides the frame size below, so a zero on either axis draws nothing.
        if (mapping.scale.x == 0 || mapping.scale.y == 0)
            return S_FALSE;
        double cx = 0, cy = 0;
        MapLayoutPoint(mapping, frame->x, frame->y, cx, cy);
        // A frame 100 wide at scale 2 becomes 50 device units; a negative scale still gives a
        // positive size.
        const double w = std::abs(frame->width / mapping.scale.x),
                     h = std::abs(frame->height / mapping.scale.y);
        const int pw = int(std::lround(w)), ph = int(std::lround(h));
        if (pw <= 0 || ph <= 0 || !painter->isActive())
            return S_FALSE;
        const RECT& clip = clipped->clip;
        painter->save();
        painter->setClipRect(QRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top),
                             Qt::IntersectClip);
        painter->translate(cx, cy);
        // Whole turns are dropped: a rotation of 1.25 becomes -90 degrees, which QPainter turns
        // counter-clockwise.
        if (frame->rotation != 0)
            painter->rotate(-360.0 * (frame->rotation - std::trunc(frame->rotation)));
        // The origin is at the frame's centre until here, so the rotation turns about the centre;
        // this moves it to the top left corner.
        painter->translate(-w / 2, -h / 2);
        DrawDesignElementText(*painter, m_text.Get(), QSize(pw, ph));
        painter->restore();
        return S_OK;
    }

private:
    ComPtr<jvxImage::IDesignElement> m_text;
    LONG m_flags = 0;
};
} // namespace

ComPtr<IUnknown> MakePrintedText(jvxImage::IDesignElement* text)
{
    if (!text)
        return nullptr;
    const ComPtr<PrintedText> made = MakeCom<PrintedText>(text);
    return ComPtr<IUnknown>(static_cast<jvxImage::IImage*>(made.Get()));
}
} // namespace folidex
