/*
 * Keeps a process-wide table of dialog template blocks, builds new blocks, and works out a block's
 * size in pixels. A block enters a DialogTemplate through Load or LoadBytes, which picks one of
 * two layouts from the block's second word; the header offsets used afterwards depend on that
 * choice. GetSizeInPixels asks GetBaseUnits, which takes the font from ReadFontInfo and measures
 * it, and then scales the header's width and height. Words are read and written low byte first, so
 * the builders and the readers must agree field by field.
 */
#include "shared/window/DialogTemplate.h"

#include "platform/win/Geometry.h"
#include "platform/win/HResult.h"
#include "platform/win/LastError.h"
#include "shared/window/DC.h"
#include "shared/window/Gdi.h"
#include "shared/window/SystemInfo.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>

#include <map>

namespace
{
// The map is built on the first call, so a static initialiser elsewhere may register a template
// before main runs.
std::map<UINT, QByteArray>& Templates()
{
    static std::map<UINT, QByteArray> templates;
    return templates;
}

// The layer's screen: 96 pixels per logical inch.
constexpr int kPixelsPerInch = 96;

bool ReadWord(const QByteArray& bytes, int offset, uint16_t& value)
{
    // Both bytes must lie inside the block: with 18 bytes, offset 16 is the last that works. On
    // failure value is left alone, so a caller's starting zero stands.
    if (offset < 0 || offset + 2 > bytes.size())
        return false;
    // The casts to uint8_t stop a byte of 0x80 or more from being sign-extended into the upper
    // half. Bytes 0x90 0x01 give 0x0190, which is 400.
    value = uint16_t(uint8_t(bytes[offset]) | (uint8_t(bytes[offset + 1]) << 8));
    return true;
}

bool ReadDword(const QByteArray& bytes, int offset, uint32_t& value)
{
    uint16_t low = 0, high = 0;
    if (!ReadWord(bytes, offset, low) || !ReadWord(bytes, offset + 2, high))
        return false;
    value = uint32_t(low) | (uint32_t(high) << 16);
    return true;
}

// Skips a menu or class field: a single 0 word, 0xFFFF and an ordinal, or a NUL-terminated
// UTF-16 string. False when the field runs past the end.
bool SkipSzOrOrdinal(const QByteArray& bytes, int& offset)
{
    uint16_t word = 0;
    if (!ReadWord(bytes, offset, word))
        return false;
    if (word == 0)
    {
        offset += 2;
        return true;
    }
    if (word == 0xFFFF)
    {
        // Nothing reads the ordinal itself, so the end of the field is compared with the block's
        // size here.
        offset += 4;
        return offset <= bytes.size();
    }
    while (word != 0)
    {
        offset += 2;
        if (!ReadWord(bytes, offset, word))
            return false;
    }
    // The loop stops with offset on the terminating 0 word; this steps past it. The string "AB"
    // thus takes 6 bytes.
    offset += 2;
    return true;
}

bool ReadString(const QByteArray& bytes, int& offset, QString& text)
{
    text.clear();
    uint16_t word = 0;
    for (;;)
    {
        if (!ReadWord(bytes, offset, word))
            return false;
        offset += 2;
        if (word == 0)
            return true;
        text.append(QChar(word));
    }
}

void PutWord(QByteArray& bytes, uint16_t value)
{
    bytes.append(char(value & 0xFF));
    bytes.append(char(value >> 8));
}

void PutDword(QByteArray& bytes, uint32_t value)
{
    PutWord(bytes, uint16_t(value & 0xFFFF));
    PutWord(bytes, uint16_t(value >> 16));
}

void PutString(QByteArray& bytes, const QString& text)
{
    for (QChar c : text)
        PutWord(bytes, c.unicode());
    PutWord(bytes, 0);
}
} // namespace

void RegisterDialogTemplate(UINT id, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        Templates().erase(id);
    else
        Templates()[id] = bytes;
}

QByteArray MakeDialogTemplate(DWORD style, int width, int height, const QString& title, int pointSize,
                              const QString& face)
{
    QByteArray bytes;
    PutDword(bytes, style);           // 0: style
    PutDword(bytes, 0);               // 4: extended style
    PutWord(bytes, 0);                // 8: control count
    PutWord(bytes, 0);                // 10: x
    PutWord(bytes, 0);                // 12: y
    PutWord(bytes, uint16_t(width));  // 14: width
    PutWord(bytes, uint16_t(height)); // 16: height
    PutWord(bytes, 0);                // 18: no menu
    PutWord(bytes, 0);                // default class
    PutString(bytes, title);
    // ReadFontInfo tests the same style bit, so the font fields must be present exactly when it is
    // set.
    if (style & DS_SETFONT)
    {
        PutWord(bytes, uint16_t(pointSize));
        PutString(bytes, face);
    }
    return bytes;
}

QByteArray MakeDialogTemplateEx(DWORD style, int width, int height, const QString& title, int pointSize,
                                int weight, bool italic, const QString& face)
{
    QByteArray bytes;
    // This word and the next are what LoadBytes recognises as the extended layout.
    PutWord(bytes, 1);                // 0: version
    PutWord(bytes, 0xFFFF);           // 2: signature
    PutDword(bytes, 0);               // 4: help id
    PutDword(bytes, 0);               // 8: extended style
    PutDword(bytes, style);           // 12: style
    PutWord(bytes, 0);                // 16: control count
    PutWord(bytes, 0);                // 18: x
    PutWord(bytes, 0);                // 20: y
    PutWord(bytes, uint16_t(width));  // 22: width
    PutWord(bytes, uint16_t(height)); // 24: height
    PutWord(bytes, 0);                // 26: no menu
    PutWord(bytes, 0);                // default class
    PutString(bytes, title);
    if (style & DS_SETFONT)
    {
        PutWord(bytes, uint16_t(pointSize));
        // Weight, slant and character set take 4 bytes between the point size and the face, the
        // distance ReadFontInfo steps over for this layout.
        PutWord(bytes, uint16_t(weight));
        bytes.append(char(italic ? 1 : 0));
        bytes.append(char(1)); // character set
        PutString(bytes, face);
    }
    return bytes;
}

bool DialogTemplate::Load(UINT id)
{
    const auto it = Templates().find(id);
    if (it == Templates().end())
    {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return false;
    }
    return LoadBytes(it->second);
}

bool DialogTemplate::LoadBytes(const QByteArray& bytes)
{
    // Clearing first means that a refused block leaves the object empty, not holding the earlier
    // template.
    Free();
    uint16_t first = 0, second = 0;
    if (!ReadWord(bytes, 0, first) || !ReadWord(bytes, 2, second))
        return false;
    // In the standard layout this word is the upper half of the style; in the extended layout it
    // is the signature.
    if (second != 0xFFFF)
        m_extended = false;
    else if (first == 1)
        m_extended = true;
    else
    {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return false;
    }
    // The limits are the offsets just past the height field, 24 + 2 and 16 + 2. Once they hold,
    // the later reads of style, width and height cannot run past the end.
    if (bytes.size() < (m_extended ? 26 : 18))
        return false;
    m_template = bytes;
    m_loaded = true;
    return true;
}

void DialogTemplate::Free()
{
    m_template.clear();
    m_loaded = false;
    m_extended = false;
}

DWORD DialogTemplate::Style() const
{
    uint32_t style = 0;
    // With nothing loaded the read fails and the style stays 0, which reads as having no font
    // block.
    ReadDword(m_template, m_extended ? 12 : 0, style);
    return style;
}

bool DialogTemplate::ReadFontInfo(FontInfo& font) const
{
    font = FontInfo();
    if ((Style() & DS_SETFONT) == 0)
        return true;
    int offset = m_extended ? 26 : 18;
    QString title;
    // Menu, class and title vary in length, so the font block can be found only by walking them in
    // this order; each call moves offset to the next field.
    if (!SkipSzOrOrdinal(m_template, offset) || !SkipSzOrOrdinal(m_template, offset) ||
        !ReadString(m_template, offset, title))
        return false;
    uint16_t pointSize = 0;
    if (!ReadWord(m_template, offset, pointSize))
        return false;
    offset += 2;
    font.pointSize = pointSize;
    if (m_extended)
    {
        uint16_t weight = 0;
        // The word read covers the weight alone; the size test covers the slant and character set
        // bytes that follow it.
        if (!ReadWord(m_template, offset, weight) || offset + 4 > m_template.size())
            return false;
        font.weight = weight;
        font.italic = m_template[offset + 2] != 0;
        offset += 4;
    }
    else
    {
        // The standard layout stores neither weight nor slant, so the font is a regular upright
        // one.
        font.weight = 400;
        font.italic = false;
    }
    return ReadString(m_template, offset, font.face);
}

bool DialogTemplate::GetBaseUnits(uint16_t& horizontal, uint16_t& vertical) const
{
    if (!m_loaded)
        return false;
    if ((Style() & DS_SETFONT) == 0)
    {
        // The horizontal unit is in the low word and the vertical unit in the high word.
        const LONG units = GetDialogBaseUnits();
        horizontal = uint16_t(units & 0xFFFF);
        vertical = uint16_t((units >> 16) & 0xFFFF);
        return true;
    }
    FontInfo info;
    if (!ReadFontInfo(info))
        return false;
    CFont font;
    // A negative height asks for the character size, not the cell size. 8 points give 8 * 96 / 72
    // = 10.67, rounded to 11 and passed as -11.
    if (!font.CreateFont(-MulDiv(info.pointSize, kPixelsPerInch, 72), 0, 0, 0, info.weight,
                         BYTE(info.italic ? 1 : 0), 0, 0, 0 /* ANSI_CHARSET */, 0, 0, 0, 0, info.face))
        return false;
    // One pixel is enough, because the surface serves only to measure text and nothing is drawn on
    // it.
    QImage surface(1, 1, QImage::Format_RGB32);
    CDC dc(&surface);
    dc.SelectObject(&font);
    TEXTMETRIC metrics;
    if (!dc.GetTextMetrics(&metrics))
        return false;
    const SIZE extent =
        dc.GetTextExtent(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    vertical = uint16_t(metrics.tmHeight);
    // The string holds 52 letters, so dividing by 26 gives twice the average width, and adding 1
    // before halving rounds up. An extent of 338 gives 13, then 14 / 2 = 7.
    horizontal = uint16_t((extent.cx / 26 + 1) / 2);
    return true;
}

bool DialogTemplate::GetSizeInPixels(SIZE& size) const
{
    uint16_t horizontal = 0, vertical = 0;
    if (!GetBaseUnits(horizontal, vertical))
        return false;
    uint16_t width = 0, height = 0;
    ReadWord(m_template, m_extended ? 22 : 14, width);
    ReadWord(m_template, m_extended ? 24 : 16, height);
    // A dialog unit is a quarter of the horizontal base unit and an eighth of the vertical one.
    // Multiplying first keeps the precision: 200 by 100 units with base units 6 and 13 give 300 by
    // 162 pixels, the half pixel being cut off.
    size.cx = LONG(width) * horizontal / 4;
    size.cy = LONG(height) * vertical / 8;
    return true;
}
