/*
 * Creates the design model's own elements, reads and writes their named text properties, and draws
 * them into pictures. RenderDesignElements walks a layout and gives each design element without
 * content a bitmap, sized from its frame and drawn by RenderDesignElementPicture, which hands
 * texts to DrawDesignElementText and barcodes to RenderBarcode. Properties are strings, so the
 * drawing code parses them and settles the default for a missing one itself.
 */
#include "shared/design/elements/DesignElements.h"

#include "shared/design/elements/BarcodeRender.h"
#include "shared/design/elements/DesignElementKinds.h"
#include "shared/design/elements/ElementsLogInternal.h"
#include "shared/design/elements/TextRuns.h"

#include "platform/engine/DesignElement.h"
#include "shared/engine/qt/BitmapImage.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

// Gives a new element only the properties that differ from what the drawing code assumes for a
// missing one or that mark its starting state. A tool that makes no design element, such as
// kToolGraphic, yields null.
ComPtr<jvxImage::IDesignElement> MakeDesignElement(int tool)
{
    ComPtr<jvxImage::DesignElement> element = MakeCom<jvxImage::DesignElement>();
    element->SetKind(tool);
    jvxImage::IDesignElement* e = element.Get();
    switch (tool)
    {
    case kToolText:
    case kToolCurvedText:
        SetElementProperty(e, QStringLiteral("face"), QStringLiteral("Times New Roman"));
        // Only straight text gets a scale; curved text has none and is drawn with the fallback of
        // 1.
        if (tool == kToolText)
            SetElementProperty(e, QStringLiteral("scale"), QStringLiteral("0.85"));
        break;
    case kToolBarcode:
        // A new barcode starts as Code 128 (2D: a QR code) with nothing to encode yet.
        SetElementProperty(e, QStringLiteral("type"), QStringLiteral("2"));
        break;
    case kToolBarcode2D:
        SetElementProperty(e, QStringLiteral("type"), QStringLiteral("0"));
        break;
    case kToolHole:
    case kToolLabeled:
        SetElementProperty(e, QStringLiteral("placement"), QStringLiteral("1"));
        break;
    case kToolFill:
    case kToolPage:
        break;
    default:
        return {};
    }
    return ComPtr<jvxImage::IDesignElement>(e);
}

// A null element, a missing property and an empty one all read as an empty string, so callers test
// isEmpty() where a missing value has its own default.
QString ElementProperty(jvxImage::IDesignElement* element, const QString& name)
{
    if (!element)
        return {};
    BSTR value = nullptr;
    element->GetProperty(reinterpret_cast<const OLECHAR*>(name.utf16()), &value);
    const QString text = value ? QString::fromUtf16(reinterpret_cast<const char16_t*>(value)) : QString();
    // The string returned by GetProperty belongs to the caller; SysFreeString accepts null, so a
    // missing property needs no check.
    SysFreeString(value);
    return text;
}

void SetElementProperty(jvxImage::IDesignElement* element, const QString& name, const QString& value)
{
    if (element)
        element->SetProperty(reinterpret_cast<const OLECHAR*>(name.utf16()),
                             reinterpret_cast<const OLECHAR*>(value.utf16()));
}

void RemoveElementProperty(jvxImage::IDesignElement* element, const QString& name)
{
    // A null value removes the property, whereas an empty string passed to SetElementProperty is
    // still a value.
    if (element)
        element->SetProperty(reinterpret_cast<const OLECHAR*>(name.utf16()), nullptr);
}

QString ElementProperty(jvxImage::IDesignElement* element, const char* name)
{
    return ElementProperty(element, QString::fromLatin1(name));
}

void SetElementProperty(jvxImage::IDesignElement* element, const char* name, const QString& value)
{
    SetElementProperty(element, QString::fromLatin1(name), value);
}

void RemoveElementProperty(jvxImage::IDesignElement* element, const char* name)
{
    RemoveElementProperty(element, QString::fromLatin1(name));
}

// Items that are not design elements give 0, the same value as kToolNone.
LONG ElementKindOf(IUnknown* element)
{
    ComPtr<jvxImage::IDesignElement> design = ComPtr<IUnknown>(element).As<jvxImage::IDesignElement>();
    LONG kind = 0;
    if (design)
        design->GetKind(&kind);
    return kind;
}

// Works out font, colour and alignment from the properties, then takes one of two ways: text with
// ranges or paragraphs of its own goes to DrawTextRuns, plain text is drawn here after being
// shrunk if it is to fit. The painter's font and pen stay changed afterwards.
void DrawDesignElementText(QPainter& painter, jvxImage::IDesignElement* element, QSize size)
{
    const QRect area(QPoint(0, 0), size);
    QFont font(ElementProperty(element, QStringLiteral("face")));
    double scale = ElementProperty(element, QStringLiteral("scale")).toDouble();
    // Written as a negation so that NaN is caught along with zero, negative numbers and text that
    // does not parse.
    if (!(scale > 0))
        scale = 1;
    const bool fit = ElementProperty(element, QStringLiteral("fit")) == QLatin1String("1");
    double textSize = ElementProperty(element, QStringLiteral("size")).toDouble();
    // A fitted text ignores its stored size and starts from the height of its frame.
    if (!(textSize > 0) || fit)
        textSize = 1;
    // A frame 200 pixels high with scale 0.85 and size 1 gives 200 * 0.85 * 0.8 = 136 pixels. The
    // cap of 4000 is applied before rounding to keep the value within an int, and the lower limit
    // of 1 is there because Qt refuses a pixel size of 0.
    font.setPixelSize(
        std::max(1, int(std::lround(std::min(size.height() * scale * textSize * 0.8, 4000.0)))));
    // Bit 1 is bold, 2 italic and 4 underline, so 3 means bold italic.
    const uint effects = ElementProperty(element, QStringLiteral("effects")).toUInt();
    font.setBold(effects & 1);
    font.setItalic(effects & 2);
    font.setUnderline(effects & 4);
    painter.setFont(font);
    // The colour is a COLORREF (red in the low byte), the opacity 0-255.
    const uint ref = ElementProperty(element, QStringLiteral("colour")).toUInt();
    QColor colour(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
    const QString opacity = ElementProperty(element, QStringLiteral("opacity"));
    if (!opacity.isEmpty())
        colour.setAlpha(std::clamp(opacity.toInt(), 0, 255));
    painter.setPen(colour);
    // A text without an alignment of its own stands in the middle of its frame.
    const QString alignText = ElementProperty(element, QStringLiteral("align"));
    const QString valignText = ElementProperty(element, QStringLiteral("valign"));
    // The empty string is tested first because toInt() would turn a missing alignment into 0,
    // which means left.
    const int align = alignText.isEmpty() ? 1 : alignText.toInt();
    const int valign = valignText.isEmpty() ? 1 : valignText.toInt();
    const Qt::Alignment flags = (align == 0   ? Qt::AlignLeft
                                 : align == 2 ? Qt::AlignRight
                                              : Qt::AlignHCenter) |
                                (valign == 0   ? Qt::AlignTop
                                 : valign == 2 ? Qt::AlignBottom
                                               : Qt::AlignVCenter);
    const bool wrap = ElementProperty(element, QStringLiteral("wrap")).toInt() != 0;
    if (!ElementProperty(element, QStringLiteral("runs")).isEmpty() ||
        !ElementProperty(element, QStringLiteral("paragraphs")).isEmpty())
    {
        // Characters formatted apart from the rest: each range in its own format, sizes
        // relative to the text's own when it is fitted to its frame; paragraphs aligned
        // apart from the rest each in their own alignment.
        double base = ElementProperty(element, QStringLiteral("size")).toDouble();
        if (!(base > 0) || !fit)
            base = 1;
        // Dividing by the text's own size turns the sizes of the ranges into proportions: a fitted
        // text of size 2 in a frame of 200 pixels at scale 1 passes 200 * 0.8 / 2 = 80 per unit of
        // size, so its own size comes to the full 160.
        DrawTextRuns(painter, area, element, size.height() * scale * 0.8 / base, valign, wrap, fit);
        return;
    }
    const QString text = ElementProperty(element, QStringLiteral("text"));
    const int textFlags = int(flags) | (wrap ? Qt::TextWordWrap : 0);
    // A fitted text takes the size its frame's height gives, or, when it would then be wider
    // or higher than its frame, the size at which it fits both ways.
    for (int round = 0; fit && round < 4; ++round)
    {
        // Measured again in each round, because a smaller font can break wrapped lines elsewhere
        // and glyph widths do not shrink exactly in proportion.
        const QRectF needed = QFontMetricsF(font).boundingRect(QRectF(area), textFlags, text);
        // The tighter direction decides: text 300 wide in a frame of 200 gives 2/3, which takes a
        // font of 136 pixels down to 90.
        const double shrink =
            std::min(needed.width() > size.width() ? size.width() / needed.width() : 1.0,
                     needed.height() > size.height() ? size.height() / needed.height() : 1.0);
        // Ends as soon as the text fits, when the ratio is not usable, or when the font cannot get
        // any smaller.
        if (!(shrink < 1) || !(shrink > 0) || font.pixelSize() <= 1)
            break;
        font.setPixelSize(std::max(1, int(std::floor(font.pixelSize() * shrink))));
        painter.setFont(font);
    }
    painter.drawText(area, textFlags, text);
}

// Draws one element at the given pixel size. Each kind returns as soon as it is drawn; holes,
// labeled holders and whatever is left over reach the outlined frame at the end.
QImage RenderDesignElementPicture(jvxImage::IDesignElement* element, QSize size)
{
    LONG kind = 0;
    element->GetKind(&kind);
    // Texts, barcodes and fills draw only what they show: the rest of the frame stays
    // transparent, so that what lies below shows through (and a drop shadow follows the glyphs).
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    if (kind == kToolBarcode || kind == kToolBarcode2D)
    {
        BarcodeRequest request;
        request.kind = kind == kToolBarcode2D ? BarcodeKind::TwoD : BarcodeKind::Linear;
        request.type = ElementProperty(element, QStringLiteral("type")).toInt();
        request.text = ElementProperty(element, QStringLiteral("text"));
        // A barcode's colour is stored as a colour name that QColor parses, not as the number that
        // texts and fills use; one that does not parse leaves the request's black.
        const QColor bars(ElementProperty(element, QStringLiteral("colour")));
        if (bars.isValid())
            request.colour = bars;
        const QString align = ElementProperty(element, QStringLiteral("align"));
        if (!align.isEmpty())
            request.alignment = std::clamp(align.toInt(), 0, 2);
        QImage drawn;
        QString error;
        if (RenderBarcode(request, size, drawn, &error))
            return drawn;
        qCInfo(ElementsLog, "a barcode is drawn as its frame: %s", qPrintable(error));
        // The frame says why no symbol could be drawn (a Codabar text without its start and stop
        // letters, a character the symbology cannot hold, a frame too small).
        QPainter painter(&picture);
        painter.setPen(QColor(96, 96, 96));
        // One pixel less each way, because a thin pen draws the right and bottom edges just beyond
        // the rectangle's size.
        painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
        QFont font(QStringLiteral("DejaVu Sans"));
        // The message scales with the frame: 300 by 200 pixels gives the smaller of 33 and 12, so
        // 12, never under 8 or over 120.
        font.setPixelSize(std::clamp(std::min(size.height() / 6, size.width() / 24), 8, 120));
        painter.setFont(font);
        painter.setPen(QColor(160, 0, 0));
        const QString text = request.text.isEmpty()
                                 ? QStringLiteral("No text to encode")
                                 : QStringLiteral("The barcode cannot be drawn: %1").arg(error);
        painter.drawText(picture.rect().adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, text);
        return picture;
    }
    QPainter painter(&picture);
    if (kind == kToolText || kind == kToolCurvedText)
    {
        DrawDesignElementText(painter, element, size);
        return picture;
    }
    // A fill that has no color1 yet is not drawn here and shows as a plain outlined frame instead.
    if (kind == kToolFill && !ElementProperty(element, QStringLiteral("color1")).isEmpty())
    {
        // A fill: its colour, or for a fountain a gradient at its angle (a fraction of a turn).
        auto colourOf = [&](const char* name)
        {
            const uint ref = ElementProperty(element, QString::fromLatin1(name)).toUInt();
            return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
        };
        const QString opacityText = ElementProperty(element, QStringLiteral("opacity"));
        // A fill's opacity is a fraction from 0 to 1, unlike a text's, which runs from 0 to 255.
        const double opacity = opacityText.isEmpty() ? 1.0 : std::clamp(opacityText.toDouble(), 0.0, 1.0);
        painter.setOpacity(opacity);
        if (ElementProperty(element, QStringLiteral("type")) == QLatin1String("1"))
        {
            const double turn = ElementProperty(element, QStringLiteral("angle")).toDouble();
            const double radians = std::isfinite(turn) ? turn * 2 * M_PI : 0;
            const QPointF centre = QRectF(picture.rect()).center();
            // The sine is negated because y grows downwards in the picture, which makes the angle
            // run counterclockwise. An angle of 0 goes from color1 on the left to color2 on the
            // right; 0.25 puts color1 at the bottom and color2 at the top.
            const QPointF half(std::cos(radians) * size.width() / 2, -std::sin(radians) * size.height() / 2);
            QLinearGradient gradient(centre - half, centre + half);
            gradient.setColorAt(0, colourOf("color1"));
            gradient.setColorAt(1, colourOf("color2"));
            painter.fillRect(picture.rect(), gradient);
        }
        else
            painter.fillRect(picture.rect(), colourOf("color1"));
        return picture;
    }
    // Holes grey, labeled holders a pale blue, each crossed and showing its label.
    if (kind == kToolHole)
        picture.fill(QColor(224, 224, 224));
    else if (kind == kToolLabeled)
        picture.fill(QColor(214, 226, 240));
    painter.setPen(QColor(96, 96, 96));
    painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    if (kind == kToolHole || kind == kToolLabeled)
    {
        painter.drawLine(0, 0, size.width() - 1, size.height() - 1);
        painter.drawLine(0, size.height() - 1, size.width() - 1, 0);
        // Holes and labeled holders keep their label under different property names.
        const QString label =
            ElementProperty(element, kind == kToolHole ? QStringLiteral("^label") : QStringLiteral("label"));
        if (!label.isEmpty())
        {
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(std::clamp(std::min(size.height() / 8, size.width() / 12), 8, 200));
            painter.setFont(font);
            const QFontMetrics metrics(font);
            // Shortened to nine tenths of the width, so that a long label leaves part of the cross
            // visible at its sides.
            const QString shown = metrics.elidedText(label, Qt::ElideRight, size.width() * 9 / 10);
            QRect box = metrics.boundingRect(shown).adjusted(-4, -2, 4, 2);
            // The metrics give a box around the text's origin, so it has to be moved to the middle
            // of the picture before use.
            box.moveCenter(picture.rect().center());
            painter.fillRect(box, QColor(255, 255, 255, 220));
            painter.setPen(Qt::black);
            painter.drawText(box, Qt::AlignCenter, shown);
        }
    }
    return picture;
}

// Gives a bitmap to design elements that have no content yet. One that already has content is left
// as it is, so after a change to its properties the content must be cleared before this call draws
// it anew.
void RenderDesignElements(jvxImage::IComposite* layout)
{
    if (!layout)
        return;
    LayoutSize layoutSize;
    layout->GetSize(&layoutSize);
    LONG count = 0;
    layout->GetCount(&count);
    for (LONG i = 0; i < count; ++i)
    {
        ComPtr<IUnknown> item;
        if (FAILED(layout->GetItem(i, item.ReleaseAndGetAddressOf())))
            continue;
        ComPtr<jvxImage::IDesignElement> design = item.As<jvxImage::IDesignElement>();
        ComPtr<jvxImage::IImage> image = item.As<jvxImage::IImage>();
        // Ordinary picture elements are passed over here, as they do not offer IDesignElement.
        if (!design || !image)
            continue;
        ComPtr<IUnknown> content;
        image->GetContent(content.ReleaseAndGetAddressOf());
        if (content)
            continue;
        jvxImage::TJvxFrame frame;
        layout->GetItemFrame(i, &frame);
        // About 200 pixels per inch, whatever the units.
        double perUnit = 200;
        // Frames in units 4 count 25.4 to the inch, and those in units 2 are measured in layout
        // widths: on a layout 6 wide, a frame of width 0.5 gets 0.5 * 200 * 6 = 600 pixels.
        if (frame.units == 4)
            perUnit = 200 / 25.4;
        else if (frame.units == 2)
            perUnit = 200 * std::max(layoutSize.width, 1.0);
        else if (frame.units == 1)
            perUnit = 100;
        // The lower limit keeps a tiny or empty frame drawable, the upper one bounds the memory of
        // a large one; each side is limited on its own.
        const int w = std::clamp(int(std::lround(frame.width * perUnit)), 8, 2400);
        const int h = std::clamp(int(std::lround(frame.height * perUnit)), 8, 2400);
        ComPtr<jvxImage::IBitmap> bitmap =
            jvxImage::BitmapFromImage(RenderDesignElementPicture(design.Get(), QSize(w, h)));
        if (bitmap)
            image->SetContent(bitmap.Get());
    }
}
