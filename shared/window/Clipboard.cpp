// Clipboard formats as MIME types over QClipboard.
#include "shared/window/Clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <map>
#include <memory>

namespace
{
std::map<QString, UINT>& Formats()
{
    static std::map<QString, UINT> formats;
    return formats;
}
} // namespace

UINT RegisterClipboardFormat(const QString& name)
{
    if (name.isEmpty())
        return 0;
    auto& formats = Formats();
    auto it = formats.find(name);
    if (it != formats.end())
        return it->second;
    // Entries are not removed, so the map's size yields the next unused number: the first name
    // gets 0xC000, the second 0xC001. Erasing one would make numbers collide.
    UINT id = UINT(0xC000 + formats.size());
    formats.emplace(name, id);
    return id;
}

QString GetClipboardFormatName(UINT format)
{
    // The map is keyed by name, so the number is looked up by a linear search.
    for (const auto& [name, id] : Formats())
        if (id == format)
            return name;
    return QString();
}

QString MimeTypeOfClipboardFormat(UINT format)
{
    switch (format)
    {
    case CF_TEXT:
    case CF_UNICODETEXT:
        return QStringLiteral("text/plain");
    case CF_HDROP:
        return QStringLiteral("text/uri-list");
    case CF_DIB:
        return QStringLiteral("image/bmp");
    default:
        break;
    }
    QString name = GetClipboardFormatName(format);
    // Standard numbers without a case above, such as CF_BITMAP, have no registered name and so
    // come out empty, which the callers take as unknown.
    return name.isEmpty() ? QString() : QStringLiteral("application/x-plenwick-") + name;
}

QByteArray MimeDataBytes(const QMimeData& data, UINT format)
{
    if (format == CF_UNICODETEXT)
    {
        if (!data.hasText())
            return QByteArray();
        QString text = data.text();
        // The bytes are copied out of the local string, without a terminator: "Hi" gives 4 bytes.
        return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    }
    if (format == CF_TEXT)
        return data.hasText() ? data.text().toLocal8Bit() : QByteArray();
    QString mime = MimeTypeOfClipboardFormat(format);
    return mime.isEmpty() ? QByteArray() : data.data(mime);
}

bool MimeDataHasFormat(const QMimeData& data, UINT format)
{
    if (format == CF_UNICODETEXT || format == CF_TEXT)
        return data.hasText();
    QString mime = MimeTypeOfClipboardFormat(format);
    return !mime.isEmpty() && data.hasFormat(mime);
}

void SetMimeDataBytes(QMimeData& data, UINT format, const QByteArray& bytes)
{
    if (format == CF_UNICODETEXT)
    {
        // The length is in 16-bit units, so an odd last byte is dropped: 5 bytes give 2 units.
        data.setText(
            QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2));
        return;
    }
    if (format == CF_TEXT)
    {
        data.setText(QString::fromLocal8Bit(bytes));
        return;
    }
    QString mime = MimeTypeOfClipboardFormat(format);
    if (!mime.isEmpty())
        data.setData(mime, bytes);
}

bool SetClipboardData(const std::vector<std::pair<UINT, QByteArray>>& formats)
{
    auto data = std::make_unique<QMimeData>();
    for (const auto& [format, bytes] : formats)
    {
        // Checked before the clipboard is touched: one unknown format leaves the old contents in
        // place, and the half-filled data is freed by its unique_ptr.
        if (MimeTypeOfClipboardFormat(format).isEmpty())
            return false;
        // Both text formats write the same text entry, so when a list holds CF_TEXT and
        // CF_UNICODETEXT the later one wins.
        SetMimeDataBytes(*data, format, bytes);
    }
    // The clipboard takes ownership of the data, hence the release.
    QApplication::clipboard()->setMimeData(data.release());
    return true;
}

void SetClipboardText(const QString& text)
{
    QApplication::clipboard()->setText(text);
}

QByteArray GetClipboardData(UINT format)
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data ? MimeDataBytes(*data, format) : QByteArray();
}

QString GetClipboardText()
{
    return QApplication::clipboard()->text();
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && MimeDataHasFormat(*data, format);
}
