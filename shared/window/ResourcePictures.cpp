// PNG icons and static bitmaps from the program's Qt resources.
#include "shared/window/ResourcePictures.h"

#include "platform/win/Color.h"
#include "shared/window/SystemInfo.h"
#include "shared/window/WinDefs.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>

namespace
{
// The path of the resource `name` in `folder` with one of `suffixes`, found without regard to
// case; empty when there is none.
QString FindResource(const QString& folder, const QString& name, std::initializer_list<const char*> suffixes)
{
    if (name.isEmpty())
        return {};
    const QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files))
    {
        if (entry.completeBaseName().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        for (const char* suffix : suffixes)
            if (entry.suffix().compare(QLatin1String(suffix), Qt::CaseInsensitive) == 0)
                return entry.filePath();
    }
    return {};
}

QRgb ToRgb(COLORREF colour)
{
    return qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}
} // namespace

QIcon LoadPngIcon(const QString& name)
{
    const QString path = FindResource(QStringLiteral(":/PNG"), name, {"png"});
    if (path.isEmpty())
        return {};
    const QPixmap pixmap(path, "PNG");
    if (pixmap.isNull())
        return {};
    return QIcon(pixmap);
}

QPixmap LoadResourceBitmap(const QString& name, bool map3DColours)
{
    const QString path = FindResource(QStringLiteral(":/BITMAP"), name, {"bmp", "png"});
    if (path.isEmpty())
        return {};
    QImage image(path);
    if (image.isNull())
        return {};
    if (map3DColours)
    {
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        const std::pair<QRgb, QRgb> kMapped[] = {
            {qRgb(128, 128, 128), ToRgb(GetSysColor(COLOR_3DSHADOW))},
            {qRgb(192, 192, 192), ToRgb(GetSysColor(COLOR_3DFACE))},
            {qRgb(223, 223, 223), ToRgb(GetSysColor(COLOR_3DLIGHT))},
        };
        for (int y = 0; y < image.height(); ++y)
        {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                for (const auto& [grey, colour] : kMapped)
                    if ((line[x] & 0x00FFFFFFu) == (grey & 0x00FFFFFFu))
                    {
                        line[x] = (line[x] & 0xFF000000u) | (colour & 0x00FFFFFFu);
                        break;
                    }
        }
    }
    return QPixmap::fromImage(image);
}

bool SetStaticBitmap(QLabel& label, const QString& name)
{
    const QPixmap pixmap = LoadResourceBitmap(name, true);
    if (pixmap.isNull())
        return false;
    label.setPixmap(pixmap);
    return true;
}
