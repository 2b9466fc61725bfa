// The image list: pictures kept as premultiplied ARGB images with the mask in their alpha.
#include "shared/window/ImageList.h"

#include "shared/window/DC.h"

#include <algorithm>

// Cuts wide strips into equally sized pictures and hands them out by index. Create sets the cell
// size first, since AddStrip refuses to work without one. Both Add overloads bring their source to
// a 32-bit format and pass it to AddStrip, which turns the mask colour into alpha and stores each
// cell; Draw and Picture then need no separate mask.
BOOL CImageList::Create(int cx, int cy, UINT flags, int, int)
{
    DeleteImageList();
    if (cx <= 0 || cy <= 0)
        return FALSE;
    m_cx = cx;
    m_cy = cy;
    m_flags = flags;
    return TRUE;
}

BOOL CImageList::DeleteImageList()
{
    const bool had = IsCreated();
    m_cx = m_cy = 0;
    m_flags = 0;
    m_pictures.clear();
    return had ? TRUE : FALSE;
}

int CImageList::Add(const CBitmap* bitmap, COLORREF maskColour)
{
    if (!bitmap || bitmap->Image().isNull())
        return -1;
    // The top byte is dropped because it carries no colour, and AddStrip compares only the lower
    // 24 bits.
    const QRgb mask = RgbOf(maskColour) & 0xFFFFFF;
    return AddStrip(bitmap->Image().convertToFormat(QImage::Format_RGB32),
                    (m_flags & ILC_MASK) ? &mask : nullptr);
}

int CImageList::Add(const QImage& strip)
{
    if (strip.isNull())
        return -1;
    return AddStrip(strip.convertToFormat(QImage::Format_ARGB32), nullptr);
}

// Steps through whole cells only: with m_cx 16, a strip 40 wide gives pictures from columns 0 and
// 16, and the last 8 columns are ignored.
int CImageList::AddStrip(const QImage& strip, const QRgb* maskColour)
{
    if (!IsCreated() || strip.width() < m_cx)
        return -1;
    const int first = GetImageCount();
    for (int left = 0; left + m_cx <= strip.width(); left += m_cx)
    {
        QImage picture(m_cx, m_cy, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        // A strip lower than m_cy leaves the remaining rows transparent; a higher one is cut off.
        const int rows = std::min(m_cy, strip.height());
        for (int y = 0; y < rows; ++y)
        {
            const auto* in = reinterpret_cast<const QRgb*>(strip.constScanLine(y)) + left;
            auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < m_cx; ++x)
            {
                const QRgb pixel = in[x];
                if (maskColour && (pixel & 0xFFFFFF) == *maskColour)
                    out[x] = 0;
                else if (strip.format() == QImage::Format_RGB32)
                    out[x] = pixel | 0xFF000000;
                else
                    out[x] = pixel;
            }
        }
        m_pictures.push_back(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    return first;
}

BOOL CImageList::Remove(int index)
{
    if (index == -1)
    {
        // Size and flags stay, so the list can be filled again without Create.
        m_pictures.clear();
        return TRUE;
    }
    if (index < 0 || index >= GetImageCount())
        return FALSE;
    // Later pictures move down by one, so indices held by callers shift.
    m_pictures.erase(m_pictures.begin() + index);
    return TRUE;
}

BOOL CImageList::GetImageInfo(int index, IMAGEINFO* info) const
{
    if (!info || index < 0 || index >= GetImageCount())
        return FALSE;
    info->rcImage = {index * m_cx, 0, (index + 1) * m_cx, m_cy};
    return TRUE;
}

QImage CImageList::Picture(int index) const
{
    if (index < 0 || index >= GetImageCount())
        return {};
    return m_pictures[size_t(index)];
}

BOOL CImageList::Draw(CDC* dc, int index, POINT point, UINT) const
{
    if (!dc || index < 0 || index >= GetImageCount())
        return FALSE;
    dc->DrawImage(point.x, point.y, m_pictures[size_t(index)]);
    return TRUE;
}
