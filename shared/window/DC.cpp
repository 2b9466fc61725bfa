// The device context over QPainter.
#include "shared/window/DC.h"

#include "shared/window/SystemInfo.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// A painter on the device for one drawing call, with the clip in device coordinates and the
// mapping of the logical coordinates.
class CDC::Scope
{
public:
    // With `mapped` false the caller draws in device pixels, having converted its coordinates
    // already. On an image the Scope opens its own painter, and Qt allows one active painter per
    // image, so no second Scope may be opened on the same image while this one lives.
    explicit Scope(const CDC& dc, bool mapped = true) : m_dc(dc)
    {
        if (dc.m_external)
        {
            m_painter = dc.m_external;
            // The external painter belongs to someone else: its state is saved here and put back
            // in the destructor, so clip, transform, font and pen changes do not leak out.
            m_painter->save();
        }
        else if (dc.m_image && !dc.m_image->isNull())
        {
            m_own.begin(dc.m_image);
            m_painter = &m_own;
        }
        // Neither a painter nor a usable image: the Scope tests false, and the drawing methods
        // return before they use it.
        if (!m_painter)
            return;
        m_painter->setRenderHint(QPainter::Antialiasing, false);
        m_painter->setRenderHint(QPainter::TextAntialiasing, true);
        QRegion clip;
        // The clip is set before the world transform because the region is in device coordinates
        // and QPainter would otherwise map it. On an external painter it is intersected, so that
        // the owner's clip stays in force.
        if (dc.ClipRegion(clip))
        {
            if (dc.m_external)
                m_painter->setClipRegion(clip, Qt::IntersectClip);
            else
                m_painter->setClipRegion(clip);
        }
        // Combining keeps the external painter's own transform: a point goes through the mapping
        // of this context first and through the painter's afterwards. An own painter starts from
        // the identity, so there it is replaced.
        if (mapped)
            m_painter->setWorldTransform(dc.Transform(), dc.m_external != nullptr);
    }
    ~Scope()
    {
        if (!m_painter)
            return;
        if (m_dc.m_external)
            m_painter->restore();
        else
            m_own.end();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    QPainter* operator->() { return m_painter; }
    QPainter& operator*() { return *m_painter; }
    explicit operator bool() const { return m_painter != nullptr; }

private:
    const CDC& m_dc;
    QPainter m_own;
    QPainter* m_painter = nullptr;
};

namespace
{
CPen* StockPen(int index)
{
    return static_cast<CPen*>(GetStockObject(index));
}
CBrush* StockBrush(int index)
{
    return static_cast<CBrush*>(GetStockObject(index));
}
CFont* StockFont(int index)
{
    return static_cast<CFont*>(GetStockObject(index));
}

QPainter::CompositionMode CompositionOf(int rop2)
{
    // Pen modes map to Qt's raster operations, which work on the colour bits. R2_COPYPEN has no
    // case: source-over with an opaque colour simply replaces the pixel.
    switch (rop2)
    {
    case R2_BLACK:
        return QPainter::RasterOp_ClearDestination;
    case R2_WHITE:
        return QPainter::RasterOp_SetDestination;
    case R2_NOT:
        return QPainter::RasterOp_NotDestination;
    case R2_XORPEN:
        return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTXORPEN:
        return QPainter::RasterOp_NotSourceXorDestination;
    case R2_MASKPEN:
        return QPainter::RasterOp_SourceAndDestination;
    case R2_MERGEPEN:
        return QPainter::RasterOp_SourceOrDestination;
    case R2_NOTCOPYPEN:
        return QPainter::RasterOp_NotSource;
    case R2_NOTMASKPEN:
        return QPainter::RasterOp_NotSourceOrNotDestination;
    case R2_NOTMERGEPEN:
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case R2_MASKPENNOT:
        return QPainter::RasterOp_SourceAndNotDestination;
    case R2_MASKNOTPEN:
        return QPainter::RasterOp_NotSourceAndDestination;
    case R2_MERGEPENNOT:
        return QPainter::RasterOp_SourceOrNotDestination;
    case R2_MERGENOTPEN:
        return QPainter::RasterOp_NotSourceOrDestination;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

/// A pixel operation of the raster codes the program uses: source, destination -> result.
bool BlitOp(DWORD rop, QRgb src, QRgb dst, QRgb& out)
{
    // The alpha byte is cut off so that the codes work on 24 colour bits. The inversions set the
    // high byte again, hence the mask and the opaque alpha at the end: NOTSRCCOPY of 0x0000FF
    // gives 0xFFFFFF00.
    const QRgb s = src & 0xFFFFFF;
    const QRgb d = dst & 0xFFFFFF;
    QRgb r;
    switch (rop)
    {
    case SRCCOPY:
        r = s;
        break;
    case SRCPAINT:
        r = s | d;
        break;
    case SRCAND:
        r = s & d;
        break;
    case SRCINVERT:
        r = s ^ d;
        break;
    case SRCERASE:
        r = s & ~d;
        break;
    case NOTSRCCOPY:
        r = ~s;
        break;
    case NOTSRCERASE:
        r = ~(s | d);
        break;
    case MERGEPAINT:
        r = ~s | d;
        break;
    case DSTINVERT:
        r = ~d;
        break;
    case BLACKNESS:
        r = 0;
        break;
    case WHITENESS:
        r = 0xFFFFFF;
        break;
    default:
        // An unknown code leaves `out` unset; the caller must not use it and skips the pixel.
        return false;
    }
    out = 0xFF000000u | (r & 0xFFFFFF);
    return true;
}

int LineHeight(const QFontMetrics& fm, UINT format)
{
    // Leading can be negative in some fonts; the clamp keeps it from pulling the lines together.
    return fm.height() + ((format & DT_EXTERNALLEADING) ? std::max(0, fm.leading()) : 0);
}

QString StripPrefix(const QString& text, int& underline)
{
    // `underline` is an index into the result, not the input, and the first marked character wins.
    // "Save &As" gives "Save As" with 5, "A && B" gives "A & B" with -1, and a single & at the
    // very end is dropped.
    underline = -1;
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i)
    {
        if (text[i] == QLatin1Char('&'))
        {
            if (i + 1 < text.size())
            {
                ++i;
                if (text[i] != QLatin1Char('&') && underline < 0)
                    underline = out.size();
                out.append(text[i]);
            }
            continue;
        }
        out.append(text[i]);
    }
    return out;
}

QString ExpandTabs(const QString& line)
{
    QString out;
    for (QChar c : line)
    {
        if (c == QLatin1Char('\t'))
        {
            // At least one space is added, then more up to the next multiple of 8 characters: "ab"
            // and a tab give 8 characters, 8 characters and a tab give 16. Columns are counted in
            // characters, not in pixels.
            do
                out.append(QLatin1Char(' '));
            while (out.size() % 8 != 0);
        }
        else
            out.append(c);
    }
    return out;
}

/// Breaks one paragraph at spaces so that each line fits `width`; a word longer than the width
/// stays whole unless `breakWords` (DT_EDITCONTROL).
QStringList WrapParagraph(const QString& paragraph, const QFontMetrics& fm, int width, bool breakWords)
{
    QStringList lines;
    if (paragraph.isEmpty())
    {
        // An empty paragraph still yields one line, so that a blank line keeps its height.
        lines.append(QString());
        return lines;
    }
    QString current;
    int i = 0;
    const int n = paragraph.size();
    while (i < n)
    {
        // The next word with the spaces before it.
        int start = i;
        while (i < n && paragraph[i] == QLatin1Char(' '))
            ++i;
        while (i < n && paragraph[i] != QLatin1Char(' '))
            ++i;
        // The word carries its leading spaces, so joining the words again reproduces the text.
        // "one two three" in a width that holds "one two" gives "one", " two" and " three"; the
        // last does not fit, so "one two" becomes a line and "three" starts the next.
        QString word = paragraph.mid(start, i - start);
        QString candidate = current + word;
        // When the line is still empty the word is accepted whatever its width, so an overlong
        // first word does not produce an empty line before it.
        if (current.isEmpty() || fm.horizontalAdvance(candidate) <= width)
        {
            current = candidate;
        }
        else
        {
            lines.append(current);
            // The line break eats the spaces.
            int k = 0;
            while (k < word.size() && word[k] == QLatin1Char(' '))
                ++k;
            current = word.mid(k);
        }
        if (breakWords)
        {
            // Cuts off as many characters as fit. `fit` starts at 1, so each pass takes at least
            // one character and the loop ends even when the width is zero or smaller than a single
            // character.
            while (current.size() > 1 && fm.horizontalAdvance(current) > width)
            {
                int fit = 1;
                while (fit < current.size() && fm.horizontalAdvance(current.left(fit + 1)) <= width)
                    ++fit;
                lines.append(current.left(fit));
                current = current.mid(fit);
            }
        }
    }
    lines.append(current);
    return lines;
}
} // namespace

CDC::CDC()
{
    ResetState();
}

CDC::CDC(QImage* image) : m_image(image)
{
    ResetState();
}

CDC::CDC(QPainter* painter) : m_external(painter)
{
    ResetState();
}

CDC::~CDC() = default;

void CDC::ResetState()
{
    // Assigning a fresh State leaves no pen, brush or font, so the stock ones are selected at
    // once. Later code relies on this: FillRect selects the previous brush back, and a null
    // pointer would not restore anything. The SaveDC stack is not cleared here.
    m_state = State{};
    SelectObject(StockPen(BLACK_PEN));
    SelectObject(StockBrush(WHITE_BRUSH));
    SelectObject(StockFont(DEFAULT_GUI_FONT));
}

BOOL CDC::CreateCompatibleDC(CDC*)
{
    m_external = nullptr;
    // A memory context starts with a bitmap of 1 x 1 pixel, as on Windows; callers select a larger
    // one before drawing. The context owns this default bitmap, while bitmaps selected later stay
    // with the caller.
    m_defaultBitmap = std::make_unique<CBitmap>();
    m_defaultBitmap->CreateCompatibleBitmap(nullptr, 1, 1);
    m_bitmap = m_defaultBitmap.get();
    m_image = &m_bitmap->Image();
    ResetState();
    return TRUE;
}

BOOL CDC::DeleteDC()
{
    // The pointers into the default bitmap are cleared before it is freed. Afterwards there is
    // neither an image nor a painter, so a Scope tests false and drawing does nothing.
    m_image = nullptr;
    m_bitmap = nullptr;
    m_defaultBitmap.reset();
    m_external = nullptr;
    return TRUE;
}

CPen* CDC::SelectObject(CPen* pen)
{
    // The attributes are copied into the state and drawing uses the copies, so changing the pen
    // object afterwards has no effect until it is selected again. The pointer is kept to be handed
    // back as the previous pen. Null changes nothing and returns the current one.
    CPen* old = m_state.penObject;
    if (!pen)
        return old;
    m_state.penObject = pen;
    m_state.penStyle = pen->Style();
    m_state.penWidth = pen->Width();
    m_state.penColour = pen->Colour();
    return old;
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    CBrush* old = m_state.brushObject;
    if (!brush)
        return old;
    // As with pens, colour, hatch and pattern are copied at selection; CurrentQBrush builds the Qt
    // brush from these copies.
    m_state.brushObject = brush;
    m_state.brushNull = brush->IsNull();
    m_state.brushColour = brush->Colour();
    m_state.brushHatch = brush->Hatch();
    m_state.brushPattern = brush->Pattern();
    return old;
}

CFont* CDC::SelectObject(CFont* font)
{
    CFont* old = m_state.fontObject;
    if (!font)
        return old;
    // Unlike the copied QFont, the object itself is read again by GetTextMetrics for its weight,
    // so a font must stay alive as long as it is selected.
    m_state.fontObject = font;
    m_state.font = font->ToQFont();
    return old;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    // A context over an external painter has no image to exchange, so the selection fails with
    // null, as it does for a bitmap without pixels.
    if (!bitmap || m_external || bitmap->Image().isNull())
        return nullptr;
    CBitmap* old = m_bitmap;
    m_bitmap = bitmap;
    // Points into the bitmap object, which must therefore outlive its selection here. The rest of
    // the state, clip and mapping included, is kept.
    m_image = &bitmap->Image();
    // A context made on a plain image has no previous bitmap; the new one is returned instead, so
    // that null means failure and nothing else.
    return old ? old : bitmap;
}

CGdiObject* CDC::SelectStockObject(int index)
{
    CGdiObject* object = GetStockObject(index);
    // The casts choose the overload by the object's real type. A null from GetStockObject fails
    // all three casts and ends in the null below.
    if (auto* pen = dynamic_cast<CPen*>(object))
        return SelectObject(pen);
    if (auto* brush = dynamic_cast<CBrush*>(object))
        return SelectObject(brush);
    if (auto* font = dynamic_cast<CFont*>(object))
        return SelectObject(font);
    return nullptr;
}

COLORREF CDC::SetTextColor(COLORREF colour)
{
    // Bits above the 24 colour bits are dropped, so a value read back can differ from the one
    // passed in.
    return std::exchange(m_state.textColour, colour & 0xFFFFFF);
}

COLORREF CDC::SetBkColor(COLORREF colour)
{
    return std::exchange(m_state.bkColour, colour & 0xFFFFFF);
}

int CDC::SetBkMode(int mode)
{
    // An unknown mode changes nothing and gives 0, which tells failure apart from a previous mode.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return std::exchange(m_state.bkMode, mode);
}

int CDC::SetROP2(int mode)
{
    if (mode < R2_BLACK || mode > R2_WHITE)
        return 0;
    return std::exchange(m_state.rop2, mode);
}

UINT CDC::SetTextAlign(UINT align)
{
    return std::exchange(m_state.textAlign, align);
}

POINT CDC::SetBrushOrg(int x, int y)
{
    return std::exchange(m_state.brushOrg, POINT{x, y});
}

int CDC::SaveDC()
{
    // The level returned is the number of saved states, so the first is 1. Only m_state is saved:
    // the image, the device clip and the flip stay as they are across RestoreDC.
    m_saved.push_back(m_state);
    return int(m_saved.size());
}

BOOL CDC::RestoreDC(int level)
{
    if (m_saved.empty())
        return FALSE;
    size_t index;
    // A negative level counts back from the newest state, a positive one is a number returned by
    // SaveDC. With three saved, -1 restores the third and keeps two; level 1 restores the first
    // and keeps none.
    if (level < 0)
    {
        if (size_t(-level) > m_saved.size())
            return FALSE;
        index = m_saved.size() - size_t(-level);
    }
    else
    {
        if (level == 0 || size_t(level) > m_saved.size())
            return FALSE;
        index = size_t(level) - 1;
    }
    m_state = m_saved[index];
    // The restored state and the newer ones are dropped, so their levels can't be restored a
    // second time.
    m_saved.resize(index);
    return TRUE;
}

int CDC::SetMapMode(int mode)
{
    int old = m_state.mapMode;
    m_state.mapMode = mode;
    // Fixed modes: logical units of 0.1 mm, 0.01 mm, 0.01 in, 0.001 in and twips at 96 dpi,
    // with y growing upwards.
    auto fixed = [&](int unitsPerInch)
    {
        // The extents are a ratio: unitsPerInch logical units cover 96 pixels, and the negative
        // height turns y upwards. In MM_LOMETRIC the point (254, 254) lies 96 pixels to the right
        // of the origin and 96 above it.
        m_state.windowExt = SIZE{unitsPerInch, unitsPerInch};
        m_state.viewportExt = SIZE{96, -96};
    };
    switch (mode)
    {
    case MM_TEXT:
        m_state.windowExt = SIZE{1, 1};
        m_state.viewportExt = SIZE{1, 1};
        break;
    case MM_LOMETRIC:
        fixed(254);
        break;
    case MM_HIMETRIC:
        fixed(2540);
        break;
    case MM_LOENGLISH:
        fixed(100);
        break;
    case MM_HIENGLISH:
        fixed(1000);
        break;
    case MM_TWIPS:
        fixed(1440);
        break;
    default:
        break; // MM_ISOTROPIC and MM_ANISOTROPIC keep the extents until they are set
    }
    return old;
}

POINT CDC::SetWindowOrg(int x, int y)
{
    return std::exchange(m_state.windowOrg, POINT{x, y});
}

POINT CDC::OffsetWindowOrg(int dx, int dy)
{
    POINT old = m_state.windowOrg;
    m_state.windowOrg = POINT{old.x + dx, old.y + dy};
    return old;
}

POINT CDC::SetViewportOrg(int x, int y)
{
    return std::exchange(m_state.viewportOrg, POINT{x, y});
}

POINT CDC::OffsetViewportOrg(int dx, int dy)
{
    POINT old = m_state.viewportOrg;
    m_state.viewportOrg = POINT{old.x + dx, old.y + dy};
    return old;
}

SIZE CDC::SetWindowExt(int cx, int cy)
{
    SIZE old = m_state.windowExt;
    // The other modes fix the extents themselves. Zero is refused because Transform divides by the
    // window extent.
    if ((m_state.mapMode == MM_ISOTROPIC || m_state.mapMode == MM_ANISOTROPIC) && cx != 0 && cy != 0)
        m_state.windowExt = SIZE{cx, cy};
    return old;
}

SIZE CDC::SetViewportExt(int cx, int cy)
{
    SIZE old = m_state.viewportExt;
    if ((m_state.mapMode == MM_ISOTROPIC || m_state.mapMode == MM_ANISOTROPIC) && cx != 0 && cy != 0)
    {
        m_state.viewportExt = SIZE{cx, cy};
        // Uses the window extent as it is now, and SetWindowExt does not repeat the adjustment, so
        // the window extent has to be set first. Window 100 x 100 and viewport 200 x 50 give
        // scales 2 and 0.5; 0.5 wins, and the viewport becomes 50 x 50.
        if (m_state.mapMode == MM_ISOTROPIC)
        {
            // Equal scales on both axes: the smaller one wins, keeping the signs.
            double sx = double(cx) / m_state.windowExt.cx;
            double sy = double(cy) / m_state.windowExt.cy;
            double s = std::min(std::abs(sx), std::abs(sy));
            m_state.viewportExt.cx = LONG(std::lround(s * m_state.windowExt.cx * (sx < 0 ? -1 : 1)));
            m_state.viewportExt.cy = LONG(std::lround(s * m_state.windowExt.cy * (sy < 0 ? -1 : 1)));
        }
    }
    return old;
}

QTransform CDC::Transform() const
{
    const State& s = m_state;
    QTransform t;
    // Qt applies the step added last first: the window origin is subtracted, the result scaled,
    // then the viewport origin added. With window origin 10, a scale of 2 and viewport origin 5, x
    // = 20 becomes (20 - 10) * 2 + 5 = 25.
    t.translate(s.viewportOrg.x, s.viewportOrg.y);
    t.scale(double(s.viewportExt.cx) / s.windowExt.cx, double(s.viewportExt.cy) / s.windowExt.cy);
    t.translate(-s.windowOrg.x, -s.windowOrg.y);
    // Multiplied from the right, so the flip comes after the mapping and turns the finished device
    // y into height - y. This is how a bottom-up image is addressed.
    if (m_flipHeight)
        t = t * QTransform(1, 0, 0, -1, 0, m_flipHeight);
    return t;
}

bool CDC::IsUnscaled() const
{
    // Compares ratios of extents, so any equal pair counts as unscaled, not just 1 and 1. A flip
    // does not count as scaling; IsTranslationOnly rules it out separately.
    return m_state.viewportExt.cx == m_state.windowExt.cx && m_state.viewportExt.cy == m_state.windowExt.cy;
}

bool CDC::IsTranslationOnly() const
{
    return IsUnscaled() && !m_flipHeight;
}

QPoint CDC::ToDevicePixel(POINT p) const
{
    // Goes through a 1 x 1 rectangle because a point names a pixel's corner, not the pixel. In a
    // flipped image 100 rows high, y = 0 maps to the edge 100, outside the image, while the
    // rectangle covers the right row, 99.
    return ToDevice(QRect(p.x, p.y, 1, 1)).topLeft();
}

void CDC::AttachImage(QImage* image, bool bottomUp)
{
    m_external = nullptr;
    m_image = image;
    // The flip needs the image's height; 0 stands for no flip, which is also what a null image
    // gets.
    m_flipHeight = bottomUp && image ? image->height() : 0;
}

void CDC::AttachDeviceOf(const CDC& other)
{
    // Both contexts now draw on the same image or painter, which neither copies nor owns here, so
    // it must outlive this one. The state is a copy and diverges from now on; the stack of saved
    // states is not taken over.
    m_image = other.m_image;
    m_external = other.m_external;
    m_bitmap = nullptr;
    m_state = other.m_state;
    m_deviceClip = other.m_deviceClip;
    m_hasDeviceClip = other.m_hasDeviceClip;
    m_flipHeight = other.m_flipHeight;
    m_drawHook = other.m_drawHook;
}

QPoint CDC::ToDevice(POINT p) const
{
    QPointF d = Transform().map(QPointF(p.x, p.y));
    return QPoint(int(std::lround(d.x())), int(std::lround(d.y())));
}

QRect CDC::ToDevice(const QRect& logical) const
{
    // A pure shift keeps the size exactly and needs no rounding.
    if (IsTranslationOnly())
        return logical.translated(m_state.viewportOrg.x - m_state.windowOrg.x,
                                  m_state.viewportOrg.y - m_state.windowOrg.y);
    // Maps the outer edges, left + width rather than right(), which in Qt is one less. The minimum
    // and maximum cope with mirrored axes, and the -1 returns to Qt's inclusive corner. At scale
    // 2, x = 3 and width 4 give the edges 6 and 14, so pixels 6 to 13.
    QPoint a = ToDevice(POINT{logical.left(), logical.top()});
    QPoint b = ToDevice(POINT{logical.left() + logical.width(), logical.top() + logical.height()});
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()) - 1, std::max(a.y(), b.y()) - 1));
}

void CDC::LPtoDP(POINT* points, int count) const
{
    for (int i = 0; points && i < count; ++i)
    {
        QPoint d = ToDevice(points[i]);
        points[i] = POINT{d.x(), d.y()};
    }
}

void CDC::LPtoDP(RECT* rect) const
{
    // Treats the rectangle as two points, left/top and right/bottom, which relies on RECT's member
    // order. Each corner is mapped by itself, so with y upwards top can end up greater than
    // bottom.
    if (rect)
        LPtoDP(reinterpret_cast<POINT*>(rect), 2);
}

void CDC::DPtoLP(POINT* points, int count) const
{
    // The loop's condition also covers null points. Rounding to whole units means that, with a
    // scale, converting back and forth need not return the starting value.
    QTransform inverse = Transform().inverted();
    for (int i = 0; points && i < count; ++i)
    {
        QPointF l = inverse.map(QPointF(points[i].x, points[i].y));
        points[i] = POINT{LONG(std::lround(l.x())), LONG(std::lround(l.y()))};
    }
}

void CDC::DPtoLP(RECT* rect) const
{
    if (rect)
        DPtoLP(reinterpret_cast<POINT*>(rect), 2);
}

QRect CDC::DeviceBounds() const
{
    // The image comes first; a painter's device gives its size with the origin at 0, 0. With
    // neither, the bounds are empty, and so are the clips derived from them.
    if (m_image)
        return m_image->rect();
    if (m_external && m_external->device())
        return QRect(0, 0, m_external->device()->width(), m_external->device()->height());
    return QRect();
}

bool CDC::ClipRegion(QRegion& region) const
{
    // False means no clip at all, which lets Scope leave the painter's clip alone. EffectiveClip
    // turns that case into the device bounds for the callers that need a region.
    if (!m_hasDeviceClip && !m_state.clipped)
        return false;
    // The device clip lies outside the state: neither RestoreDC nor SelectClipRgn(nullptr) can
    // lift it, because it is intersected here each time.
    QRegion r = m_hasDeviceClip ? m_deviceClip : QRegion(DeviceBounds());
    if (m_state.clipped)
        r = r.intersected(m_state.clip);
    region = r;
    return true;
}

QRegion CDC::EffectiveClip() const
{
    QRegion r;
    if (!ClipRegion(r))
        r = QRegion(DeviceBounds());
    return r;
}

static int RegionKind(const QRegion& r)
{
    // The result codes tell empty, one rectangle and several apart.
    if (r.isEmpty())
        return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int CDC::IntersectClipRect(int left, int top, int right, int bottom)
{
    // The first clip starts from the whole device. The region is stored in device pixels, so later
    // changes of origin or scale do not move it, and each further call can only make it smaller.
    QRegion current = m_state.clipped ? m_state.clip : QRegion(DeviceBounds());
    m_state.clip =
        current.intersected(QRegion(ToDevice(QRectOf(NormalizedRect(RECT{left, top, right, bottom})))));
    m_state.clipped = true;
    return RegionKind(EffectiveClip());
}

int CDC::IntersectClipRect(const RECT* rect)
{
    return rect ? IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom) : ERROR;
}

int CDC::ExcludeClipRect(int left, int top, int right, int bottom)
{
    // Without a clip there is nothing to subtract from, so the device bounds serve as the start,
    // as in IntersectClipRect.
    QRegion current = m_state.clipped ? m_state.clip : QRegion(DeviceBounds());
    m_state.clip =
        current.subtracted(QRegion(ToDevice(QRectOf(NormalizedRect(RECT{left, top, right, bottom})))));
    m_state.clipped = true;
    return RegionKind(EffectiveClip());
}

int CDC::ExcludeClipRect(const RECT* rect)
{
    return rect ? ExcludeClipRect(rect->left, rect->top, rect->right, rect->bottom) : ERROR;
}

int CDC::SelectClipRgn(const CRgn* region)
{
    if (!region)
    {
        // Null removes the clip of this state. A given region replaces the old clip and is taken
        // as device coordinates, with no mapping, unlike the rectangles of the two methods above.
        m_state.clipped = false;
        m_state.clip = QRegion();
    }
    else
    {
        m_state.clipped = true;
        m_state.clip = region->Region();
    }
    return RegionKind(EffectiveClip());
}

void CDC::SetDeviceClip(const QRegion& region)
{
    m_deviceClip = region;
    m_hasDeviceClip = true;
}

int CDC::GetClipBox(RECT* rect) const
{
    QRegion clip = EffectiveClip();
    if (rect)
    {
        // The box is returned in logical units. An upward y axis swaps top and bottom in the
        // conversion, hence the normalising; an empty clip gives a rectangle of zeros.
        if (clip.isEmpty())
            *rect = RECT{};
        else
        {
            RECT r = RectOf(clip.boundingRect());
            DPtoLP(&r);
            *rect = NormalizedRect(r);
        }
    }
    return RegionKind(clip);
}

BOOL CDC::PtVisible(int x, int y) const
{
    return EffectiveClip().contains(ToDevicePixel(POINT{x, y}));
}

BOOL CDC::RectVisible(const RECT* rect) const
{
    return rect && EffectiveClip().intersects(ToDevice(QRectOf(NormalizedRect(*rect))));
}

void CDC::Touched(const QRect& device)
{
    if (!m_drawHook || device.isEmpty())
        return;
    // The hook receives device pixels cut to the device, not to the clip, so the rectangle can be
    // larger than what was painted. Drawing wholly outside the device is not reported.
    QRect bounded = device.intersected(DeviceBounds());
    if (!bounded.isEmpty())
        m_drawHook(bounded);
}

QBrush CDC::CurrentQBrush() const
{
    if (m_state.brushNull)
        return Qt::NoBrush;
    // A pattern takes precedence over hatch and colour, and a null brush over everything.
    if (!m_state.brushPattern.isNull())
    {
        QBrush b(m_state.brushPattern);
        return b;
    }
    QColor c = QColor::fromRgb(RgbOf(m_state.brushColour));
    switch (m_state.brushHatch)
    {
    case HS_HORIZONTAL:
        return QBrush(c, Qt::HorPattern);
    case HS_VERTICAL:
        return QBrush(c, Qt::VerPattern);
    case HS_FDIAGONAL:
        return QBrush(c, Qt::FDiagPattern);
    case HS_BDIAGONAL:
        return QBrush(c, Qt::BDiagPattern);
    case HS_CROSS:
        return QBrush(c, Qt::CrossPattern);
    case HS_DIAGCROSS:
        return QBrush(c, Qt::DiagCrossPattern);
    default:
        return QBrush(c);
    }
}

QPen CDC::CurrentQPen() const
{
    if (m_state.penStyle == PS_NULL)
        return Qt::NoPen;
    QPen pen(QColor::fromRgb(RgbOf(m_state.penColour)));
    // Width 0 means one pixel, as in Windows. Pens up to 1 are cosmetic, so they stay one pixel
    // wide under any mapping, while wider ones scale with it.
    pen.setWidth(std::max(1, m_state.penWidth));
    pen.setCosmetic(m_state.penWidth <= 1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    switch (m_state.penStyle)
    {
    case PS_DASH:
        // Qt counts dash lengths in pen widths, so a wider pen has longer dashes. LineTo repeats
        // these same numbers for its own one-pixel lines; a change here must be made there too.
        pen.setDashPattern({18, 6});
        break;
    case PS_DOT:
        pen.setDashPattern({3, 3});
        break;
    case PS_DASHDOT:
        pen.setDashPattern({9, 6, 3, 6});
        break;
    case PS_DASHDOTDOT:
        pen.setDashPattern({9, 3, 3, 3, 3, 3});
        break;
    default:
        break;
    }
    return pen;
}

void CDC::ApplyRop(QPainter& p, int rop2) const
{
    p.setCompositionMode(CompositionOf(rop2));
}

void CDC::FillRect(const RECT* rect, CBrush* brush)
{
    if (!rect || !brush || brush->IsNull() || rect->right <= rect->left || rect->bottom <= rect->top)
        return;
    // The brush is selected just to have its attributes turned into a QBrush, then the old one is
    // selected back. That reads the old brush again, so it must still exist at this point.
    CBrush* old = SelectObject(brush);
    QBrush qb = CurrentQBrush();
    SelectObject(old);
    Scope p(*this);
    if (!p)
        return;
    // Patterns and hatches are anchored at the brush origin, so that neighbouring fills join
    // without a seam.
    p->setBrushOrigin(m_state.brushOrg.x, m_state.brushOrg.y);
    p->fillRect(QRectOf(*rect), qb);
    Touched(ToDevice(QRectOf(*rect)));
}

void CDC::FillSolidRect(const RECT* rect, COLORREF colour)
{
    if (!rect)
        return;
    // As the framework does it: the background colour is set to the colour and stays so.
    SetBkColor(colour);
    // Tested after SetBkColor, so an empty rectangle still changes the background colour. Callers
    // that must not change it save and restore it around the call.
    if (rect->right <= rect->left || rect->bottom <= rect->top)
        return;
    Scope p(*this);
    if (!p)
        return;
    p->fillRect(QRectOf(*rect), QColor::fromRgb(RgbOf(colour)));
    Touched(ToDevice(QRectOf(*rect)));
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF colour)
{
    RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, colour);
}

void CDC::FrameRect(const RECT* rect, CBrush* brush)
{
    if (!rect || !brush || rect->right <= rect->left || rect->bottom <= rect->top)
        return;
    const RECT& r = *rect;
    // Four strips, each one logical unit thick and lying inside the rectangle. The corners are
    // painted twice, which does no harm because a fill simply replaces the colour.
    RECT sides[] = {{r.left, r.top, r.right, r.top + 1},
                    {r.left, r.bottom - 1, r.right, r.bottom},
                    {r.left, r.top, r.left + 1, r.bottom},
                    {r.right - 1, r.top, r.right, r.bottom}};
    for (const RECT& side : sides)
        FillRect(&side, brush);
}

void CDC::InvertDevicePixels(const QRect& device, bool everyOther)
{
    // Works on the pixels of an image; on an external painter there is nothing to read, so nothing
    // happens.
    if (!m_image || device.isEmpty())
        return;
    QRegion region = EffectiveClip().intersected(QRegion(device.intersected(m_image->rect())));
    // With 32 bits a scan line can be accessed as QRgb values directly; other depths go through
    // the slower pixel and setPixel.
    const bool fast = m_image->depth() == 32;
    for (const QRect& part : region)
        for (int y = part.top(); y <= part.bottom(); ++y)
        {
            auto* line = reinterpret_cast<QRgb*>(m_image->scanLine(y));
            for (int x = part.left(); x <= part.right(); ++x)
            {
                // The choice depends on the device position alone, not on the rectangle's corner,
                // so the same rectangle picks the same pixels again and a second inversion
                // restores their colours.
                if (everyOther && ((x + y) & 1) != 0)
                    continue;
                if (fast)
                    line[x] = 0xFF000000u | ((line[x] ^ 0xFFFFFFu) & 0xFFFFFFu);
                else
                    m_image->setPixel(x, y, 0xFF000000u | ((m_image->pixel(x, y) ^ 0xFFFFFFu) & 0xFFFFFFu));
            }
        }
    Touched(device);
}

void CDC::InvertRect(const RECT* rect)
{
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top)
        return;
    InvertDevicePixels(ToDevice(QRectOf(*rect)), false);
}

void CDC::DrawFocusRect(const RECT* rect)
{
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top)
        return;
    QRect d = ToDevice(QRectOf(*rect));
    // Each border pixel once, so that a second call removes the frame again.
    QRegion border(d);
    // A rectangle at most 2 pixels wide or high is all border, so nothing is taken out. One of 5 x
    // 4 loses its 3 x 2 inside and keeps 14 pixels.
    if (d.width() > 2 && d.height() > 2)
        border = border.subtracted(QRegion(d.adjusted(1, 1, -1, -1)));
    for (const QRect& part : border)
        InvertDevicePixels(part, true);
}

void CDC::Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight)
{
    if (rect)
        Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft,
                   bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    // FillSolidRect changes the background colour, so it is saved here and put back at the end.
    COLORREF bk = GetBkColor();
    // Stops one short of the right edge: for 10 x 10 the top line covers x 0 to 8, and column 9
    // belongs to the right line over the full height. The top right and bottom left corners thus
    // get the bottomRight colour.
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
    SetBkColor(bk);
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom)
{
    RECT r = NormalizedRect(RECT{left, top, right, bottom});
    if (r.right - r.left < 1 || r.bottom - r.top < 1)
        return TRUE;
    Scope p(*this);
    if (!p)
        return FALSE;
    ApplyRop(*p, m_state.rop2);
    const bool noPen = m_state.penStyle == PS_NULL;
    QBrush brush = CurrentQBrush();
    if (brush.style() != Qt::NoBrush && m_state.rop2 != R2_NOP)
    {
        // The right and bottom edges are excluded, and without a pen the area is one smaller
        // still: 10 x 10 fills 9 x 9. With a pen the fill is inset by 1 on each side, so a
        // one-pixel border and the fill share no pixel and an inverting mode hits each one once.
        QRect inner = noPen ? QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1)
                            : QRect(r.left + 1, r.top + 1, r.right - r.left - 2, r.bottom - r.top - 2);
        if (inner.width() > 0 && inner.height() > 0)
            p->fillRect(inner, brush);
    }
    if (!noPen && m_state.rop2 != R2_NOP)
    {
        QPen pen = CurrentQPen();
        int w = std::max(1, m_state.penWidth);
        if (m_state.penStyle == PS_SOLID || m_state.penStyle == PS_INSIDEFRAME)
        {
            QColor c = pen.color();
            int width = r.right - r.left;
            int height = r.bottom - r.top;
            // The border grows inwards, so it is limited to half the size, rounded up: a pen of 10
            // in a 5 x 5 rectangle becomes 3, and the strips meet in the middle. The side strips
            // run between the top and bottom ones so that corners are not drawn twice.
            w = std::min({w, (width + 1) / 2, (height + 1) / 2});
            p->fillRect(QRect(r.left, r.top, width, w), c);
            p->fillRect(QRect(r.left, r.bottom - w, width, w), c);
            p->fillRect(QRect(r.left, r.top + w, w, height - 2 * w), c);
            p->fillRect(QRect(r.right - w, r.top + w, w, height - 2 * w), c);
        }
        else
        {
            p->setPen(pen);
            p->setBrush(Qt::NoBrush);
            // Qt's outline reaches one unit beyond the given width and height, so 1 is taken off
            // to stay inside the rectangle.
            p->drawRect(QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1));
        }
    }
    Touched(ToDevice(QRectOf(r)));
    return TRUE;
}

BOOL CDC::Rectangle(const RECT* rect)
{
    return rect ? Rectangle(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

BOOL CDC::Ellipse(int left, int top, int right, int bottom)
{
    RECT r = NormalizedRect(RECT{left, top, right, bottom});
    Scope p(*this);
    if (!p)
        return FALSE;
    ApplyRop(*p, m_state.rop2);
    p->setPen(CurrentQPen());
    p->setBrush(CurrentQBrush());
    p->drawEllipse(QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1));
    Touched(ToDevice(QRectOf(r)));
    return TRUE;
}

BOOL CDC::Ellipse(const RECT* rect)
{
    return rect ? Ellipse(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

BOOL CDC::Polygon(const POINT* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    QPolygon polygon;
    for (int i = 0; i < count; ++i)
        polygon << QPoint(points[i].x, points[i].y);
    Scope p(*this);
    if (!p)
        return FALSE;
    ApplyRop(*p, m_state.rop2);
    p->setPen(CurrentQPen());
    p->setBrush(CurrentQBrush());
    p->drawPolygon(polygon);
    Touched(ToDevice(polygon.boundingRect().adjusted(0, 0, 1, 1)));
    return TRUE;
}

BOOL CDC::Polyline(const POINT* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    // LineTo draws from the current position and moves it, so the position is set to the first
    // point and restored afterwards; the polyline itself does not move it. One-pixel lines leave
    // out their end, so a joint is drawn once, by the next segment, and the last point is not
    // drawn. Dashes start anew at each segment.
    POINT saved = m_state.position;
    m_state.position = points[0];
    for (int i = 1; i < count; ++i)
        LineTo(points[i].x, points[i].y);
    m_state.position = saved;
    return TRUE;
}

POINT CDC::MoveTo(int x, int y)
{
    return std::exchange(m_state.position, POINT{x, y});
}

BOOL CDC::LineTo(int x, int y)
{
    POINT from = m_state.position;
    // The position moves even if nothing is drawn, such as with a null pen, so that a chain of
    // calls keeps its course.
    m_state.position = POINT{x, y};
    if (m_state.penStyle == PS_NULL || m_state.rop2 == R2_NOP)
        return TRUE;
    if (from.x == x && from.y == y)
        return TRUE;
    // Thin unscaled lines are plotted pixel by pixel in device coordinates, hence the unmapped
    // Scope. Wide or scaled ones are left to Qt's line drawing under the mapping.
    const bool pixels1 = IsUnscaled() && m_state.penWidth <= 1;
    Scope p(*this, !pixels1);
    if (!p)
        return FALSE;
    ApplyRop(*p, m_state.rop2);
    QPen pen = CurrentQPen();
    if (pixels1)
    {
        // One-pixel lines: the points of the line from the start up to, not including, the end,
        // with the pen's dash pattern counted along the line.
        QPoint a = ToDevicePixel(from);
        QPoint b = ToDevicePixel(POINT{x, y});
        static const std::vector<int> dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6},
            dashDotDot{9, 3, 3, 3, 3, 3};
        const std::vector<int>* pattern = nullptr;
        switch (m_state.penStyle)
        {
        case PS_DASH:
            pattern = &dash;
            break;
        case PS_DOT:
            pattern = &dot;
            break;
        case PS_DASHDOT:
            pattern = &dashDot;
            break;
        case PS_DASHDOTDOT:
            pattern = &dashDotDot;
            break;
        default:
            break;
        }
        int period = 0;
        if (pattern)
            for (int v : *pattern)
                period += v;
        QPolygon pixels;
        int dx = std::abs(b.x() - a.x()), sx = a.x() < b.x() ? 1 : -1;
        int dy = -std::abs(b.y() - a.y()), sy = a.y() < b.y() ? 1 : -1;
        // Integer line stepping: err holds the deviation from the ideal line and decides whether
        // x, y or both advance. From (0, 0) to (4, 2) it starts at 4 - 2 = 2 and plots (0, 0), (1,
        // 1), (2, 1) and (3, 2); reaching (4, 2) ends the loop before that point is added.
        int err = dx + dy;
        int px = a.x(), py = a.y();
        for (int index = 0; px != b.x() || py != b.y(); ++index)
        {
            bool on = true;
            if (pattern)
            {
                // Finds the part of the pattern that this pixel falls in; parts with an even index
                // are drawn, odd ones are gaps. For {18, 6} the period is 24: pixel 20 leaves 2 in
                // part 1, a gap, and pixel 24 starts a dash again.
                int at = index % period;
                size_t k = 0;
                while (at >= (*pattern)[k])
                    at -= (*pattern)[k++];
                on = (k % 2) == 0;
            }
            if (on)
                pixels << QPoint(px, py);
            int e2 = 2 * err;
            if (e2 >= dy)
            {
                err += dy;
                px += sx;
            }
            if (e2 <= dx)
            {
                err += dx;
                py += sy;
            }
        }
        QPen solid(pen.color());
        solid.setWidth(1);
        solid.setCosmetic(true);
        // The dashes are already in the choice of points, so the pen must be solid and one pixel
        // wide.
        p->setPen(solid);
        p->drawPoints(pixels);
        Touched(QRect(a, b).normalized().adjusted(0, 0, 1, 1));
        return TRUE;
    }
    p->setPen(pen);
    p->drawLine(QPoint(from.x, from.y), QPoint(x, y));
    // The pen spreads to both sides of the line, so the reported area is widened by its full
    // width, more than the half that is needed.
    int grow = std::max(1, m_state.penWidth);
    Touched(ToDevice(
        QRect(QPoint(from.x, from.y), QPoint(x, y)).normalized().adjusted(-grow, -grow, grow, grow)));
    return TRUE;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF colour)
{
    // The colour is read back, so a pixel outside the image or the clip, or a context over a
    // painter, gives CLR_INVALID.
    SetPixelV(x, y, colour);
    return GetPixel(x, y);
}

BOOL CDC::SetPixelV(int x, int y, COLORREF colour)
{
    QPoint d = ToDevicePixel(POINT{x, y});
    if (m_image)
    {
        // On an image the pixel is written directly, without opening a painter, so the bounds and
        // the clip have to be checked by hand. Over a painter the Scope applies the clip.
        if (!m_image->rect().contains(d) || !EffectiveClip().contains(d))
            return FALSE;
        m_image->setPixel(d, 0xFF000000u | RgbOf(colour));
        Touched(QRect(d, QSize(1, 1)));
        return TRUE;
    }
    Scope p(*this, false);
    if (!p)
        return FALSE;
    p->fillRect(QRect(d, QSize(1, 1)), QColor::fromRgb(RgbOf(colour)));
    return TRUE;
}

COLORREF CDC::GetPixel(int x, int y) const
{
    QPoint d = ToDevicePixel(POINT{x, y});
    if (!m_image || !m_image->rect().contains(d) || !EffectiveClip().contains(d))
        return CLR_INVALID;
    return ColorRefOf(m_image->pixel(d));
}

void CDC::FillDevice(const QRect& device, const QBrush& brush, QPainter::CompositionMode mode)
{
    // The rectangle is already in device pixels, so the Scope must not map it a second time.
    Scope p(*this, false);
    if (!p)
        return;
    p->setCompositionMode(mode);
    p->fillRect(device, brush);
    Touched(device);
}

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop)
{
    QRect logical = QRect(x, y, width, height).normalized();
    if (width < 0)
        logical.translate(1, 0);
    if (height < 0)
        logical.translate(0, 1);
    QRect d = ToDevice(logical);
    // These five codes need no source. Any other code returns FALSE and leaves the device
    // unchanged.
    switch (rop)
    {
    case PATCOPY:
        FillDevice(d, CurrentQBrush(), QPainter::CompositionMode_SourceOver);
        return TRUE;
    case PATINVERT:
        FillDevice(d, CurrentQBrush(), QPainter::RasterOp_SourceXorDestination);
        return TRUE;
    case DSTINVERT:
        // Inversion needs the existing pixels, so it goes to the image directly instead of through
        // a brush.
        InvertDevicePixels(d, false);
        return TRUE;
    case BLACKNESS:
        // Black and white ignore the selected brush and replace the destination outright.
        FillDevice(d, QColor(0, 0, 0), QPainter::CompositionMode_Source);
        return TRUE;
    case WHITENESS:
        FillDevice(d, QColor(255, 255, 255), QPainter::CompositionMode_Source);
        return TRUE;
    default:
        return FALSE;
    }
}

bool CDC::BlitFrom(const QRect& dest, const QImage& source, const QRect& sourceRect, DWORD rop)
{
    if (dest.isEmpty())
        return true;
    // Both image paths below copy pixel for pixel, with no scaling: the source rectangle gives
    // just the offset, and its size must match the destination's. StretchBlt therefore scales its
    // image before it calls.
    if (m_image)
    {
        QRegion region = EffectiveClip().intersected(QRegion(dest.intersected(m_image->rect())));
        // The offset leads from a destination column to its source column: a destination at 30 and
        // a source at 5 give -25, so x = 30 reads column 5.
        const int ox = sourceRect.left() - dest.left();
        const int oy = sourceRect.top() - dest.top();
        const bool fast = m_image->depth() == 32;
        if (rop == SRCCOPY && fast && source.format() == m_image->format())
        {
            // A plain copy between two 32-bit images of one format: whole row spans at once.
            for (const QRect& part : region)
                for (int y = part.top(); y <= part.bottom(); ++y)
                {
                    auto* line = reinterpret_cast<QRgb*>(m_image->scanLine(y));
                    const int syy = y + oy;
                    int from = part.left(), to = part.right() + 1;
                    if (syy >= 0 && syy < source.height())
                    {
                        // Destination columns that have a source pixel run from -ox up to source
                        // width - ox. With ox = 0, a source 6 wide and the destination columns 0
                        // to 9, columns 0 to 5 are copied.
                        const int first = std::max(from, -ox), last = std::min(to, source.width() - ox);
                        if (first < last)
                        {
                            std::fill(line + from, line + first, 0xFF000000u);
                            std::memcpy(line + first,
                                        reinterpret_cast<const QRgb*>(source.constScanLine(syy)) + first + ox,
                                        size_t(last - first) * sizeof(QRgb));
                            from = last;
                        }
                    }
                    // Blackens what is left of the row: the part right of the source, or the whole
                    // row when its line lies outside the source, since `from` has not moved then.
                    std::fill(line + from, line + to, 0xFF000000u);
                }
            Touched(dest);
            return true;
        }
        for (const QRect& part : region)
            for (int y = part.top(); y <= part.bottom(); ++y)
            {
                auto* line = reinterpret_cast<QRgb*>(m_image->scanLine(y));
                int syy = y + oy;
                for (int x = part.left(); x <= part.right(); ++x)
                {
                    int sxx = x + ox;
                    // Positions outside the source count as opaque black, the same rule as in the
                    // row copy above.
                    QRgb src = source.rect().contains(sxx, syy) ? source.pixel(sxx, syy) : 0xFF000000u;
                    QRgb out;
                    if (!BlitOp(rop, src, fast ? line[x] : m_image->pixel(x, y), out))
                        continue;
                    if (fast)
                        line[x] = out;
                    else
                        m_image->setPixel(x, y, out);
                }
            }
        Touched(dest);
        return true;
    }
    // A painter offers no access to its pixels, so the codes that combine source and destination
    // can't be carried out there and the call fails.
    if (rop != SRCCOPY)
        return false;
    Scope p(*this, false);
    if (!p)
        return false;
    p->drawImage(dest, source, sourceRect);
    return true;
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int sx, int sy, DWORD rop)
{
    // Handled before the source is looked at, since callers may pass null for codes that use no
    // source.
    if (rop == PATCOPY || rop == PATINVERT || rop == DSTINVERT || rop == BLACKNESS || rop == WHITENESS)
        return PatBlt(x, y, width, height, rop);
    // An empty area with a valid source is a success with nothing to do; a missing source or one
    // without an image is a failure.
    if (!source || !source->m_image || width <= 0 || height <= 0)
        return source && source->m_image ? TRUE : FALSE;
    QRect dest = ToDevice(QRect(x, y, width, height));
    QRect from = source->ToDevice(QRect(sx, sy, width, height));
    // A copy first, so that a window can blit onto itself; between a bottom-up and a top-down
    // device the rows turn over.
    QImage copy = source->m_image->copy(from);
    if (source->BottomUp() != BottomUp())
        copy = copy.mirrored(false, true);
    // The source rectangle starts at 0, 0 because the copy holds nothing but the wanted area.
    return BlitFrom(dest, copy, QRect(QPoint(0, 0), from.size()), rop) ? TRUE : FALSE;
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int sx, int sy, int sw, int sh,
                     DWORD rop)
{
    if (!source || !source->m_image || width == 0 || height == 0 || sw == 0 || sh == 0)
        return FALSE;
    QRect from = source->ToDevice(QRect(sx, sy, sw, sh).normalized());
    QImage copy = source->m_image->copy(from);
    if (source->BottomUp() != BottomUp())
        copy = copy.mirrored(false, true);
    // Mirrored on an axis where just one of the two sizes is negative: width -10 with source width
    // 10 turns the image over, while two negative sizes cancel out. It has to happen before the
    // rectangles' signs are lost in the blit.
    if ((width < 0) != (sw < 0) || (height < 0) != (sh < 0))
        copy = copy.mirrored((width < 0) != (sw < 0), (height < 0) != (sh < 0));
    QRect dest = ToDevice(QRect(x, y, width, height).normalized());
    // Nearest-pixel scaling mixes no new colours, so a black and white mask stays black and white
    // and still works with SRCAND and SRCPAINT. Scaling to the mapped size makes the following
    // blit one to one.
    QImage scaled = copy.scaled(dest.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return BlitFrom(dest, scaled, scaled.rect(), rop) ? TRUE : FALSE;
}

void CDC::DrawImage(int x, int y, const QImage& image, int width, int height)
{
    if (image.isNull())
        return;
    // A negative width or height stands for the image's own, each by itself.
    QRect target(x, y, width < 0 ? image.width() : width, height < 0 ? image.height() : height);
    Scope p(*this);
    if (!p)
        return;
    p->drawImage(target, image);
    Touched(ToDevice(target));
}

BOOL CDC::DrawEdge(RECT* rect, UINT edge, UINT flags)
{
    if (!rect)
        return FALSE;
    // Works on a copy; the caller's rectangle changes at the end, and just with BF_ADJUST.
    RECT r = *rect;
    auto line = [&](const RECT& box, COLORREF topLeft, COLORREF bottomRight)
    {
        COLORREF bk = GetBkColor();
        // The bottom and right lines run the full length; the top and left lines stop before them.
        int right = (flags & BF_RIGHT) ? box.right - 1 : box.right;
        int bottom = (flags & BF_BOTTOM) ? box.bottom - 1 : box.bottom;
        if (flags & BF_TOP)
            FillSolidRect(box.left, box.top, right - box.left, 1, topLeft);
        if (flags & BF_LEFT)
            FillSolidRect(box.left, box.top, 1, bottom - box.top, topLeft);
        if (flags & BF_RIGHT)
            FillSolidRect(box.right - 1, box.top, 1, box.bottom - box.top, bottomRight);
        if (flags & BF_BOTTOM)
            FillSolidRect(box.left, box.bottom - 1, box.right - box.left, 1, bottomRight);
        SetBkColor(bk);
    };
    // Moves in by one unit on the sides being drawn, so the second ring lies inside the first.
    // With BF_RECT and both rings, a box from 0 to 20 ends as 2 to 18; a side that is not drawn
    // keeps its place.
    auto shrink = [&](RECT& box)
    {
        if (flags & BF_LEFT)
            ++box.left;
        if (flags & BF_TOP)
            ++box.top;
        if (flags & BF_RIGHT)
            --box.right;
        if (flags & BF_BOTTOM)
            --box.bottom;
    };
    const UINT outer = edge & BDR_OUTER;
    const UINT inner = edge & BDR_INNER;
    // Monochrome draws a single line and shrinks once, even when both an outer and an inner edge
    // are asked for.
    if (flags & BF_MONO)
    {
        if (outer || inner)
        {
            line(r, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME));
            shrink(r);
        }
    }
    else if (flags & BF_FLAT)
    {
        if (outer)
        {
            line(r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
            shrink(r);
        }
        if (inner)
        {
            line(r, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE));
            shrink(r);
        }
    }
    else
    {
        if (outer)
        {
            // The light comes from the top left: raised rings are lighter there and darker at the
            // bottom right, sunken ones the other way round.
            if (outer & BDR_RAISEDOUTER)
                line(r, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
            else
                line(r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
            shrink(r);
        }
        if (inner)
        {
            if (inner & BDR_RAISEDINNER)
                line(r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
            else
                line(r, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
            shrink(r);
        }
    }
    // Filled after the rings have shrunk the box, so the middle does not paint over them. The
    // background colour is kept across the fill.
    if (flags & BF_MIDDLE)
    {
        COLORREF bk = GetBkColor();
        FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
        SetBkColor(bk);
    }
    if (flags & BF_ADJUST)
        *rect = r;
    return TRUE;
}

BOOL CDC::DrawFrameControl(RECT* rect, UINT type, UINT state)
{
    if (!rect)
        return FALSE;
    RECT r = *rect;
    const bool inactive = (state & DFCS_INACTIVE) != 0;
    const bool pushed = (state & DFCS_PUSHED) != 0;
    const bool flat = (state & DFCS_FLAT) != 0;
    COLORREF bk = GetBkColor();
    // The shared button face: the fill comes first and the edge on top. DrawEdge gets a copy, so
    // `r` keeps the full box for placing the glyph.
    auto button = [&]()
    {
        FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
        RECT edge = r;
        if (flat)
            DrawEdge(&edge, pushed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        else
            DrawEdge(&edge, pushed ? EDGE_SUNKEN : EDGE_RAISED, pushed ? BF_RECT | BF_FLAT : BF_RECT);
    };
    auto glyphColour = [&]() { return GetSysColor(inactive ? COLOR_GRAYTEXT : COLOR_BTNTEXT); };
    if (type == DFC_SCROLL)
    {
        button();
        const UINT kind = state & 0xFF;
        int w = r.right - r.left;
        int h = r.bottom - r.top;
        // A quarter of the shorter side, but at least 1, so a tiny button still shows a mark. A
        // pushed button moves its glyph one unit right and down.
        int size = std::max(1, std::min(w, h) / 4);
        int cx = r.left + w / 2 + (pushed ? 1 : 0);
        int cy = r.top + h / 2 + (pushed ? 1 : 0);
        COLORREF c = glyphColour();
        // For an upward arrow in a 16 x 16 box, size is 4: the rows are 1, 3, 5 and 7 wide, from 2
        // above the centre to 1 below it. The other directions turn the same steps round.
        for (int i = 0; i < size; ++i)
        {
            // A filled triangle, one row (or column) at a time, pointing in the arrow's direction.
            switch (kind)
            {
            case DFCS_SCROLLUP:
                FillSolidRect(cx - i, cy - size / 2 + i, 2 * i + 1, 1, c);
                break;
            case DFCS_SCROLLDOWN:
            case DFCS_SCROLLCOMBOBOX:
                FillSolidRect(cx - i, cy + size / 2 - i, 2 * i + 1, 1, c);
                break;
            case DFCS_SCROLLLEFT:
                FillSolidRect(cx - size / 2 + i, cy - i, 1, 2 * i + 1, c);
                break;
            case DFCS_SCROLLRIGHT:
                FillSolidRect(cx + size / 2 - i, cy - i, 1, 2 * i + 1, c);
                break;
            default:
                break;
            }
        }
    }
    else if (type == DFC_BUTTON)
    {
        const UINT kind = state & 0x1F;
        if (kind == DFCS_BUTTONPUSH)
            button();
        else
        {
            // Check boxes and radio buttons use a square of the shorter side, placed at the top
            // left of the rectangle.
            int size = std::min(r.right - r.left, r.bottom - r.top);
            RECT box{r.left, r.top, r.left + size, r.top + size};
            COLORREF face = GetSysColor((inactive || pushed) ? COLOR_BTNFACE : COLOR_WINDOW);
            if (kind == DFCS_BUTTONRADIO)
            {
                CBrush brush(face);
                CPen pen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
                CBrush* oldBrush = SelectObject(&brush);
                CPen* oldPen = SelectObject(&pen);
                Ellipse(&box);
                if (state & DFCS_CHECKED)
                {
                    CBrush dot(glyphColour());
                    CPen dotPen(PS_SOLID, 1, glyphColour());
                    SelectObject(&dot);
                    SelectObject(&dotPen);
                    int inset = size / 3;
                    Ellipse(box.left + inset, box.top + inset, box.right - inset, box.bottom - inset);
                }
                // Selected back before the local brush and pen are destroyed, so that the state
                // does not keep pointers to them after the call.
                SelectObject(oldBrush);
                SelectObject(oldPen);
            }
            else
            {
                FillSolidRect(&box, face);
                RECT edge = box;
                DrawEdge(&edge, EDGE_SUNKEN, (state & DFCS_FLAT) ? BF_RECT | BF_FLAT : BF_RECT);
                if (state & DFCS_CHECKED)
                {
                    // The check mark: a short stroke down to the right, then a long one up.
                    COLORREF c = glyphColour();
                    int x0 = box.left + size / 4;
                    int y0 = box.top + size / 2 - 1;
                    int n = std::max(1, size / 2);
                    for (int i = 0; i < n; ++i)
                    {
                        // Goes down for n / 3 + 1 steps, then up. For size 12, n is 6 and the turn
                        // comes after 3 steps: the offsets from y0 are 0, 1, 2, 1, 0, -1. Each
                        // step is a bar 3 high, which gives the stroke its thickness.
                        int y = i < n / 3 + 1 ? y0 + i : y0 + 2 * (n / 3 + 1) - i - 2;
                        FillSolidRect(x0 + i, y, 1, 3, c);
                    }
                }
            }
        }
    }
    else
    {
        // Other control types get a plain button face without a glyph.
        button();
    }
    SetBkColor(bk);
    return TRUE;
}

void CDC::DrawTextLine(QPainter& p, const QString& line, int underline, int x, int top, int width) const
{
    QFontMetrics fm(m_state.font);
    // The background covers just the text's own width and height, so external leading between
    // lines shows what lay beneath.
    if (m_state.bkMode == OPAQUE)
        p.fillRect(QRect(x, top, width, fm.height()), QColor::fromRgb(RgbOf(m_state.bkColour)));
    // Qt places text by its baseline, so the ascent is added to the top. The caller must have set
    // the painter's font and pen already.
    p.drawText(QPoint(x, top + fm.ascent()), line);
    // The index counts in the whole text, and a wrapped first line can be shorter than that; then
    // no mark is drawn.
    if (underline >= 0 && underline < line.size())
    {
        int ux = x + fm.horizontalAdvance(line.left(underline));
        int uw = fm.horizontalAdvance(line.mid(underline, 1));
        p.fillRect(QRect(ux, top + fm.ascent() + 1, uw, 1), QColor::fromRgb(RgbOf(m_state.textColour)));
    }
}

BOOL CDC::TextOut(int x, int y, const QString& text)
{
    return ExtTextOut(x, y, 0, nullptr, text, nullptr);
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, const RECT* rect, const QString& text, const int* dx)
{
    Scope p(*this);
    if (!p)
        return FALSE;
    QFontMetrics fm(m_state.font);
    // The fill precedes the text and needs no opaque background mode. It uses the full rectangle,
    // whatever the text's size.
    if (rect && (options & ETO_OPAQUE))
        p->fillRect(QRectOf(*rect), QColor::fromRgb(RgbOf(m_state.bkColour)));
    if (rect && (options & ETO_CLIPPED))
        p->setClipRect(QRectOf(*rect), Qt::IntersectClip);
    int width = 0;
    // With dx given, the width is the sum of the advances, so the array must hold one entry for
    // each character of the text.
    if (dx)
        for (int i = 0; i < text.size(); ++i)
            width += dx[i];
    else
        width = fm.horizontalAdvance(text);
    const bool updateCp = (m_state.textAlign & TA_UPDATECP) != 0;
    // With TA_UPDATECP the current position replaces the x and y arguments.
    if (updateCp)
    {
        x = m_state.position.x;
        y = m_state.position.y;
    }
    int left = x;
    // TA_CENTER contains the bit of TA_RIGHT, so the masked field is compared as a whole; testing
    // single bits would take centred text for right-aligned. TA_BASELINE and TA_BOTTOM below are
    // related in the same way.
    switch (m_state.textAlign & TA_CENTER)
    {
    case TA_RIGHT:
        left = x - width;
        break;
    case TA_CENTER:
        left = x - width / 2;
        break;
    default:
        break;
    }
    int top = y;
    switch (m_state.textAlign & TA_BASELINE)
    {
    case TA_BOTTOM:
        top = y - fm.height();
        break;
    case TA_BASELINE:
        top = y - fm.ascent();
        break;
    default:
        break;
    }
    p->setFont(m_state.font);
    p->setPen(QColor::fromRgb(RgbOf(m_state.textColour)));
    // Left out when the rectangle has just been filled with the same colour.
    if (m_state.bkMode == OPAQUE && !(rect && (options & ETO_OPAQUE)))
        p->fillRect(QRect(left, top, width, fm.height()), QColor::fromRgb(RgbOf(m_state.bkColour)));
    if (dx)
    {
        int cx = left;
        for (int i = 0; i < text.size(); ++i)
        {
            p->drawText(QPoint(cx, top + fm.ascent()), text.mid(i, 1));
            cx += dx[i];
        }
    }
    else
        p->drawText(QPoint(left, top + fm.ascent()), text);
    // The position moves past the text: from 100 with a width of 30 it goes to 130, or to 70 for
    // right-aligned text. Centred text leaves it alone.
    if (updateCp && (m_state.textAlign & TA_CENTER) != TA_CENTER)
        m_state.position.x = (m_state.textAlign & TA_RIGHT) ? x - width : x + width;
    QRect touched(left, top, width, fm.height());
    if (rect)
        touched = touched.united(QRectOf(*rect));
    Touched(ToDevice(touched));
    return TRUE;
}

int CDC::DrawText(const QString& input, RECT* rect, UINT format)
{
    if (!rect)
        return 0;
    // Measuring uses the selected font without a painter, so DT_CALCRECT works on a context that
    // has no device.
    QFontMetrics fm(m_state.font);
    const int lineHeight = LineHeight(fm, format);
    const int boxWidth = rect->right - rect->left;

    QString text = input;
    int underline = -1;
    if (!(format & DT_NOPREFIX))
    {
        // Done before the lines are measured, since the & marks take no room. With DT_HIDEPREFIX
        // they are removed as well, but nothing is underlined.
        text = StripPrefix(text, underline);
        if (format & DT_HIDEPREFIX)
            underline = -1;
    }

    // Lines: one, or the paragraphs (each broken to the width with DT_WORDBREAK).
    QStringList lines;
    if (format & DT_SINGLELINE)
    {
        QString one = text;
        one.replace(QLatin1String("\r\n"), QLatin1String(" "));
        lines.append(one);
    }
    else
    {
        QString normal = text;
        // The pair is replaced before the single \r; the other way round each \r\n would count as
        // two line ends.
        normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        const QStringList paragraphs = normal.split(QLatin1Char('\n'));
        for (const QString& paragraph : paragraphs)
        {
            QString para = (format & DT_EXPANDTABS) ? ExpandTabs(paragraph) : paragraph;
            if (format & DT_WORDBREAK)
                lines.append(WrapParagraph(para, fm, boxWidth, (format & DT_EDITCONTROL) != 0));
            else
                lines.append(para);
        }
        // A paragraph end at the very end adds no line.
        if (lines.size() > 1 && lines.last().isEmpty() && normal.endsWith(QLatin1Char('\n')))
            lines.removeLast();
    }
    if (format & DT_SINGLELINE && (format & DT_EXPANDTABS))
        lines[0] = ExpandTabs(lines[0]);

    // Ellipses: each line that is too wide is cut to the box.
    const UINT ellipsis = format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS);
    if (ellipsis)
    {
        Qt::TextElideMode mode = (format & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight;
        for (int i = 0; i < lines.size(); ++i)
            if (fm.horizontalAdvance(lines[i]) > boxWidth)
            {
                // Cut to the box, with a negative box width taken as 0. The underline is dropped
                // for the first line because its index may now point into the ellipsis.
                lines[i] = fm.elidedText(lines[i], mode, std::max(0, boxWidth));
                if (i == 0)
                    underline = -1;
            }
    }

    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, fm.horizontalAdvance(line));
    const int textHeight = lineHeight * int(lines.size());

    if (format & DT_CALCRECT)
    {
        if (!(format & DT_SINGLELINE) && !(format & DT_WORDBREAK) && input.isEmpty())
            widest = 0;
        // The width is kept in one case: word-broken lines with an ellipsis flag that fit the box.
        // Otherwise right moves to the widest line, which can make the box narrower or wider.
        if (!ellipsis || widest > boxWidth || (format & DT_SINGLELINE) || !(format & DT_WORDBREAK))
            rect->right = rect->left + widest;
        rect->bottom = rect->top + textHeight;
        return textHeight;
    }

    int top = rect->top;
    if (format & DT_SINGLELINE)
    {
        // Vertical placement applies to single lines alone; several lines start at the top. A text
        // 14 high in a box of 20 begins 3 below the top.
        if (format & DT_VCENTER)
            top = rect->top + (rect->bottom - rect->top - textHeight) / 2;
        else if (format & DT_BOTTOM)
            top = rect->bottom - textHeight;
    }

    Scope p(*this);
    if (!p)
        return 0;
    // Intersected, so that a clip already set on the context still holds.
    if (!(format & DT_NOCLIP))
        p->setClipRect(QRectOf(*rect), Qt::IntersectClip);
    p->setFont(m_state.font);
    p->setPen(QColor::fromRgb(RgbOf(m_state.textColour)));
    int y = top;
    for (int i = 0; i < lines.size(); ++i)
    {
        const QString& line = lines[i];
        int width = fm.horizontalAdvance(line);
        int x = rect->left;
        // Each line is placed by its own width, so centred and right-aligned lines align
        // individually. A centred line wider than the box sticks out on both sides.
        if (format & DT_CENTER)
            x = rect->left + (boxWidth - width) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - width;
        DrawTextLine(*p, line, i == 0 ? underline : -1, x, y, width);
        y += lineHeight;
    }
    QRect touched = QRectOf(*rect);
    // Without clipping the text can reach beyond the box, so the reported area is extended to
    // cover it.
    if (format & DT_NOCLIP)
        touched = touched.united(QRect(rect->left, top, std::max(widest, boxWidth), textHeight));
    Touched(ToDevice(touched));
    // For centred or bottom placement the result is the distance from the box's top to the text's
    // bottom: 3 + 14 = 17 in a box of 20 with text 14 high.
    if (format & DT_SINGLELINE && (format & (DT_VCENTER | DT_BOTTOM)))
        return top - rect->top + textHeight;
    return textHeight;
}

SIZE CDC::GetTextExtent(const QString& text) const
{
    QFontMetrics fm(m_state.font);
    // Measures the string as one line, in logical units: neither & marks nor line ends are treated
    // specially.
    return SIZE{fm.horizontalAdvance(text), fm.height()};
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* metrics) const
{
    if (!metrics)
        return FALSE;
    QFontMetrics fm(m_state.font);
    metrics->tmHeight = fm.height();
    metrics->tmAscent = fm.ascent();
    metrics->tmDescent = fm.descent();
    // A font sized in points has no pixel size (Qt gives -1); the height stands in and the
    // internal leading becomes 0. A height of 16 with a pixel size of 13 gives 3.
    int em = m_state.font.pixelSize() > 0 ? m_state.font.pixelSize() : fm.height();
    metrics->tmInternalLeading = std::max(0, fm.height() - em);
    metrics->tmExternalLeading = std::max(0, fm.leading());
    metrics->tmAveCharWidth = fm.averageCharWidth();
    metrics->tmMaxCharWidth = fm.maxWidth();
    metrics->tmWeight = m_state.fontObject ? m_state.fontObject->LogFont().lfWeight : FW_NORMAL;
    // FW_DONTCARE is a request, not a weight, so it is reported as normal.
    if (metrics->tmWeight == FW_DONTCARE)
        metrics->tmWeight = FW_NORMAL;
    return TRUE;
}

int CDC::GetDeviceCaps(int index) const
{
    QRect bounds = DeviceBounds();
    switch (index)
    {
    case LOGPIXELSX:
    case LOGPIXELSY:
        // A painter reports the resolution of its own device, such as a printer's. Images count as
        // 96 dpi, the value SetMapMode assumes as well.
        if (m_external && m_external->device())
            return index == LOGPIXELSX ? m_external->device()->logicalDpiX()
                                       : m_external->device()->logicalDpiY();
        return 96;
    case HORZRES:
        return bounds.width();
    case VERTRES:
        return bounds.height();
    case HORZSIZE:
        // Pixels to millimetres through the resolution: 960 pixels at 96 dpi are 10 inches, 254
        // mm.
        return int(std::lround(bounds.width() * 25.4 / GetDeviceCaps(LOGPIXELSX)));
    case VERTSIZE:
        return int(std::lround(bounds.height() * 25.4 / GetDeviceCaps(LOGPIXELSY)));
    case BITSPIXEL:
        return 32;
    case TECHNOLOGY:
        // Printers and PDF writers are paged devices.
        if (m_external && dynamic_cast<QPagedPaintDevice*>(m_external->device()))
            return DT_RASPRINTER;
        return DT_RASDISPLAY;
    case PLANES:
        return 1;
    default:
        return 0;
    }
}
