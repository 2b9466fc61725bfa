// The drawing objects and their conversions to Qt.
#include "shared/window/Gdi.h"

#include "shared/window/SystemInfo.h"

#include <QFontMetricsF>

#include <cmath>
#include <cstring>

CGdiObject::~CGdiObject() = default;

// Only the created mark is cleared; the attributes stay. A second call returns FALSE, as does a
// call on an object that was not created.
BOOL CGdiObject::DeleteObject()
{
    BOOL was = m_created;
    m_created = false;
    return was;
}

BOOL CPen::CreatePen(int style, int width, COLORREF colour)
{
    // Only the low four bits select the line style; other flags in the argument are dropped.
    m_style = style & 0x0F;
    m_width = width < 0 ? 0 : width;
    m_colour = colour & 0x00FFFFFF;
    m_created = true;
    return TRUE;
}

// Starts from a fresh brush, so a hatch, pattern or null mark from an earlier creation does not
// survive. The colour keeps its three low bytes.
BOOL CBrush::CreateSolidBrush(COLORREF colour)
{
    *this = CBrush();
    m_colour = colour & 0x00FFFFFF;
    m_created = true;
    return TRUE;
}

BOOL CBrush::CreateSysColorBrush(int index)
{
    return CreateSolidBrush(GetSysColor(index));
}

BOOL CBrush::CreateHatchBrush(int hatch, COLORREF colour)
{
    // This must come before the hatch is stored, because it resets the whole brush.
    CreateSolidBrush(colour);
    m_hatch = hatch;
    return TRUE;
}

BOOL CBrush::CreatePatternBrush(const CBitmap* bitmap)
{
    // The test comes before the reset, so a failed call leaves the brush as it was.
    if (!bitmap || bitmap->Image().isNull())
        return FALSE;
    *this = CBrush();
    m_pattern = bitmap->Image();
    m_created = true;
    return TRUE;
}

BOOL CBrush::CreateNullBrush()
{
    *this = CBrush();
    m_null = true;
    m_created = true;
    return TRUE;
}

BOOL CFont::CreateFontIndirect(const LOGFONT* font)
{
    if (!font)
        return FALSE;
    // Only the description is stored, so this succeeds even for a face that is not installed;
    // matching to a real font is left to Qt after ToQFont.
    m_font = *font;
    m_created = true;
    return TRUE;
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, const QString& face)
{
    LOGFONT f;
    f.lfHeight = height;
    f.lfWidth = width;
    f.lfEscapement = escapement;
    f.lfOrientation = orientation;
    f.lfWeight = weight;
    f.lfItalic = italic;
    f.lfUnderline = underline;
    f.lfStrikeOut = strikeOut;
    f.lfCharSet = charSet;
    f.lfOutPrecision = outPrecision;
    f.lfClipPrecision = clipPrecision;
    f.lfQuality = quality;
    f.lfPitchAndFamily = pitchAndFamily;
    f.lfFaceName = face;
    return CreateFontIndirect(&f);
}

BOOL CFont::CreatePointFont(int pointSize, const QString& face)
{
    LOGFONT f;
    // The size is in tenths of a point: 80 means 8 points and gives 80 * 96 / 720 = 10.67, rounded
    // to 11 and stored as -11.
    f.lfHeight = -MulDiv(pointSize, 96, 720);
    f.lfFaceName = face;
    return CreateFontIndirect(&f);
}

int CFont::GetLogFont(LOGFONT* font) const
{
    if (!font || !m_created)
        return 0;
    *font = m_font;
    return int(sizeof(LOGFONT));
}

QFont CFont::ToQFont() const
{
    return QFontFromLogFont(m_font);
}

namespace
{
int QtWeight(LONG weight)
{
    // Tested before the table, where a weight this low would come out as Thin.
    if (weight == FW_DONTCARE)
        return QFont::Normal;
    static const struct
    {
        LONG upTo;
        int qt;
    } table[] = {{150, QFont::Thin},   {250, QFont::ExtraLight}, {350, QFont::Light},
                 {450, QFont::Normal}, {550, QFont::Medium},     {650, QFont::DemiBold},
                 {750, QFont::Bold},   {850, QFont::ExtraBold}};
    // The bounds lie midway between the hundreds, so a weight goes to the nearest named one: 400
    // is below 450 and gives Normal, 700 is below 750 and gives Bold, and 900 passes every row and
    // gives Black.
    for (const auto& row : table)
        if (weight < row.upTo)
            return row.qt;
    return QFont::Black;
}
} // namespace

QFont QFontFromLogFont(const LOGFONT& font)
{
    QFont qf(font.lfFaceName.isEmpty() ? QStringLiteral("MS Shell Dlg 2") : font.lfFaceName);
    qf.setStyleStrategy(QFont::PreferDefault);
    qf.setWeight(QtWeight(font.lfWeight));
    qf.setItalic(font.lfItalic != 0);
    qf.setUnderline(font.lfUnderline != 0);
    qf.setStrikeOut(font.lfStrikeOut != 0);
    qf.setKerning(false);
    LONG height = font.lfHeight;
    // Height 0 means the size of the current GUI font, looked up on each call; if that is 0 too,
    // -11 is used.
    if (height == 0)
        height = CurrentSystemInfo().guiFont.lfHeight != 0 ? CurrentSystemInfo().guiFont.lfHeight : -11;
    // A negative height is already the character size, so -11 becomes 11 pixels.
    if (height < 0)
        qf.setPixelSize(int(-height));
    else
    {
        // A positive height is the cell height (ascent plus descent): find the character size
        // that gives it.
        QFont probe = qf;
        // The cell is measured at 100 pixels and scaled in proportion. If ascent plus descent come
        // to 116, a height of 16 gives 1600 / 116 = 13.79, so 14 pixels. The result is kept at 1
        // or more because Qt rejects a pixel size of 0.
        probe.setPixelSize(100);
        QFontMetricsF fm(probe);
        double cell = fm.ascent() + fm.descent();
        int pixels = cell > 0 ? int(std::lround(height * 100.0 / cell)) : int(height);
        qf.setPixelSize(pixels > 0 ? pixels : 1);
    }
    return qf;
}

BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height)
{
    if (width < 0 || height < 0)
        return FALSE;
    // A QImage with a zero side is null, so a zero width or height becomes 1.
    m_image = QImage(width == 0 ? 1 : width, height == 0 ? 1 : height, QImage::Format_RGB32);
    if (m_image.isNull())
        return FALSE;
    // QImage does not initialise its pixels, so without the fill they would hold arbitrary values.
    m_image.fill(QColor(0, 0, 0));
    m_created = true;
    return TRUE;
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT, UINT bitsPerPixel, const void* bits)
{
    // Unlike CreateCompatibleBitmap, a zero side is refused here.
    if (width <= 0 || height <= 0)
        return FALSE;
    m_image = QImage(width, height, QImage::Format_RGB32);
    if (m_image.isNull())
        return FALSE;
    m_image.fill(QColor(0, 0, 0));
    // The caller's buffer must hold height rows of the stride used below. Without bits, or with a
    // depth other than 1, 24 or 32, the image stays black.
    if (bits)
    {
        const auto* bytes = static_cast<const BYTE*>(bits);
        for (int y = 0; y < height; ++y)
        {
            auto* line = reinterpret_cast<QRgb*>(m_image.scanLine(y));
            for (int x = 0; x < width; ++x)
            {
                if (bitsPerPixel == 1)
                {
                    // One-bit rows are padded to 16 bits: a width of 17 takes 4 bytes. The
                    // leftmost pixel is the highest bit, so x = 10 is bit 5 of the row's second
                    // byte.
                    int stride = ((width + 15) / 16) * 2;
                    bool set = (bytes[y * stride + x / 8] >> (7 - x % 8)) & 1;
                    line[x] = set ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
                }
                else if (bitsPerPixel == 24)
                {
                    // These rows are padded to 4 bytes: 3 pixels need 9 bytes and take 12.
                    int stride = ((width * 3 + 3) / 4) * 4;
                    const BYTE* p = bytes + y * stride + x * 3;
                    // The bytes are stored blue, green, red, hence the reversed indexes.
                    line[x] = qRgb(p[2], p[1], p[0]);
                }
                else if (bitsPerPixel == 32)
                {
                    const BYTE* p = bytes + (y * width + x) * 4;
                    line[x] = qRgb(p[2], p[1], p[0]);
                }
            }
        }
    }
    m_created = true;
    return TRUE;
}

BOOL CBitmap::FromImage(const QImage& image)
{
    if (image.isNull())
        return FALSE;
    // Converting to the format the other creators use keeps the 32 bits per pixel reported by
    // GetBitmap true.
    m_image = image.convertToFormat(QImage::Format_RGB32);
    m_created = true;
    return TRUE;
}

int CBitmap::GetBitmap(BITMAP* info) const
{
    if (!info || !m_created)
        return 0;
    info->bmType = 0;
    info->bmWidth = m_image.width();
    info->bmHeight = m_image.height();
    info->bmWidthBytes = m_image.bytesPerLine();
    info->bmPlanes = 1;
    info->bmBitsPixel = 32;
    info->bmBits = nullptr;
    return int(sizeof(BITMAP));
}

SIZE CBitmap::GetBitmapDimension() const
{
    return SIZE{m_image.width(), m_image.height()};
}

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom)
{
    RECT r{left, top, right, bottom};
    return CreateRectRgnIndirect(&r);
}

BOOL CRgn::CreateRectRgnIndirect(const RECT* rect)
{
    if (!rect)
        return FALSE;
    // The right and bottom edges lie outside the region: 0, 0, 10, 10 covers 100 points and does
    // not contain (10, 10).
    m_region = QRegion(QRectOf(NormalizedRect(*rect)));
    m_created = true;
    return TRUE;
}

BOOL CRgn::CreateEllipticRgn(int left, int top, int right, int bottom)
{
    m_region = QRegion(QRectOf(NormalizedRect(RECT{left, top, right, bottom})), QRegion::Ellipse);
    m_created = true;
    return TRUE;
}

// Replaces this region with the combination of a and b. Each result is complete before it is
// assigned, so this object may itself be a or b. A null b counts as an empty region, which leaves
// a unchanged except for RGN_AND, where the result is empty.
int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode)
{
    if (!a)
        return ERROR;
    switch (mode)
    {
    case RGN_COPY:
        m_region = a->m_region;
        break;
    case RGN_AND:
        m_region = b ? a->m_region.intersected(b->m_region) : QRegion();
        break;
    case RGN_OR:
        m_region = b ? a->m_region.united(b->m_region) : a->m_region;
        break;
    case RGN_XOR:
        m_region = b ? a->m_region.xored(b->m_region) : a->m_region;
        break;
    case RGN_DIFF:
        m_region = b ? a->m_region.subtracted(b->m_region) : a->m_region;
        break;
    default:
        return ERROR;
    }
    m_created = true;
    if (m_region.isEmpty())
        return NULLREGION;
    return m_region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL CRgn::PtInRegion(int x, int y) const
{
    return m_region.contains(QPoint(x, y));
}

int CRgn::GetRgnBox(RECT* rect) const
{
    // An empty region gives an all-zero rectangle together with NULLREGION.
    if (!rect)
        return ERROR;
    *rect = m_region.isEmpty() ? RECT{} : RectOf(m_region.boundingRect());
    if (m_region.isEmpty())
        return NULLREGION;
    return m_region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

void CRgn::SetRegion(const QRegion& region)
{
    m_region = region;
    m_created = true;
}

CGdiObject* GetStockObject(int index)
{
    // All stock objects live in one static built on the first call. Callers get pointers into it,
    // so they share the objects and must not free them. Brushes are stored at their own index,
    // which relies on the brush constants fitting 0 to 5.
    struct Stock
    {
        CBrush brushes[6];
        CPen pens[3];
        CFont fonts[3];
        Stock()
        {
            brushes[WHITE_BRUSH].CreateSolidBrush(RGB(255, 255, 255));
            brushes[LTGRAY_BRUSH].CreateSolidBrush(RGB(192, 192, 192));
            brushes[GRAY_BRUSH].CreateSolidBrush(RGB(128, 128, 128));
            brushes[DKGRAY_BRUSH].CreateSolidBrush(RGB(64, 64, 64));
            brushes[BLACK_BRUSH].CreateSolidBrush(RGB(0, 0, 0));
            brushes[NULL_BRUSH].CreateNullBrush();
            pens[0].CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
            pens[1].CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
            pens[2].CreatePen(PS_NULL, 1, RGB(0, 0, 0));
            LOGFONT f;
            f.lfHeight = 0; // the GUI font's size, whatever is installed when drawing
            f.lfFaceName = QStringLiteral("MS Shell Dlg 2");
            fonts[0].CreateFontIndirect(&f);
            // The copy keeps the height and face, so the SYSTEM_FONT entry differs from the other
            // two only in being bold.
            LOGFONT s = f;
            s.lfWeight = FW_BOLD;
            fonts[1].CreateFontIndirect(&s);
            fonts[2].CreateFontIndirect(&f);
        }
    };
    static Stock stock;
    if (index >= WHITE_BRUSH && index <= NULL_BRUSH)
        return &stock.brushes[index];
    // Pens are stored from 0, so the index is shifted by the first pen constant; this needs the
    // three constants to be consecutive.
    if (index >= WHITE_PEN && index <= NULL_PEN)
        return &stock.pens[index - WHITE_PEN];
    if (index == ANSI_VAR_FONT)
        return &stock.fonts[0];
    if (index == SYSTEM_FONT)
        return &stock.fonts[1];
    if (index == DEFAULT_GUI_FONT)
        return &stock.fonts[2];
    return nullptr;
}

QRgb RgbOf(COLORREF colour)
{
    // A COLORREF has red in its low byte and a QRgb has blue there, so the channels are moved one
    // by one: 0x000000FF, pure red, becomes 0xFFFF0000 with full alpha.
    return qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

COLORREF ColorRefOf(QRgb rgb)
{
    // The alpha of the pixel is dropped, since a COLORREF has no place for it.
    return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

QRect QRectOf(const RECT& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

RECT RectOf(const QRect& r)
{
    // QRect::right() is left + width - 1, so the exclusive edges are computed from the size: left
    // 10 and width 20 give 30, not 29. This makes the function the exact reverse of QRectOf.
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}
