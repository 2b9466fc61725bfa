// The back-end base's graphics: names completed with picture extensions, and graphics loaded
// straight from picture files and cached by the file's last-write time.
#include "plenwick/document/TheDocumentImpl.h"

#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "platform/engine/IGraphic.h"
#include "shared/foundation/PathFunctions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The last-write time of the file, taken from a descriptor opened for reading; false when the
// file cannot be opened or timed.
bool LastWriteTime(const QString& path, FILETIME& time)
{
    const QByteArray native = ToSystemPath(path).toUtf8();
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (!ok)
        return false;
    // 100-nanosecond units since 1601, as a FILETIME counts.
    constexpr uint64_t kEpochDifference = 116444736000000000ull;
    const uint64_t ticks = kEpochDifference + static_cast<uint64_t>(info.st_mtim.tv_sec) * 10000000ull +
                           static_cast<uint64_t>(info.st_mtim.tv_nsec) / 100u;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return true;
}

const OLECHAR* OleText(const QString& text)
{
    return reinterpret_cast<const OLECHAR*>(text.utf16());
}
} // namespace

QString CTheDocumentImpl::FindGraphicFileWithExtensions(const QString& name) const
{
    QString found = FindGraphicFile(name);
    if (!found.isEmpty() || name.isEmpty())
        return found;
    // File names are case-sensitive here, so both cases of each extension are tried.
    for (const char* extension : {"JPG", "JPEG", "PNG", "TIF"})
    {
        const QString upper = QString::fromLatin1(extension);
        for (const QString& ext : {upper, upper.toLower()})
        {
            found = FindGraphicFile(name + QLatin1Char('.') + ext);
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

GraphicValue CTheDocumentImpl::GetGraphic(const QString& name, int quality)
{
    const QString path = FindGraphicFileWithExtensions(name);
    if (path.isEmpty())
        return GraphicValue();
    FILETIME written{};
    if (!LastWriteTime(path, written))
        return GraphicValue();

    GraphicsCache& cache = quality ? m_fileGraphicsFull : m_fileGraphicsScreen;
    if (cache.Contains(name))
    {
        const FILETIME cached = cache.GetExtra(name);
        if (cached.dwLowDateTime == written.dwLowDateTime && cached.dwHighDateTime == written.dwHighDateTime)
            return cache.Find(name).value;
    }

    // The key names the file: "graphic/" and the path, so one file always gets one key.
    const GraphicContentKey key = NamedContentKey("graphic/", path);
    const QString systemPath = ToSystemPath(path);
    GraphicValue value;
    ComPtr<jvxImage::IBitmap> bitmap;
    ComCheck(CoCreateInstance(jvxImage::CLSID_Bitmap, nullptr, CLSCTX_INPROC_SERVER, jvxImage::IBitmap::iid,
                              bitmap.ReleaseAndGetVoidAddress()));
    if (!bitmap)
        _com_issue_error(E_POINTER);
    if (bitmap->LoadFile(OleText(systemPath), 24) == S_OK)
    {
        value = GraphicValue(bitmap.Get(), key);
    }
    else
    {
        ComPtr<jvxImage::IGraphic> graphic;
        ComCheck(CoCreateInstance(jvxImage::CLSID_Graphic, nullptr, CLSCTX_INPROC_SERVER,
                                  jvxImage::IGraphic::iid, graphic.ReleaseAndGetVoidAddress()));
        if (!graphic)
            _com_issue_error(E_POINTER);
        if (graphic->LoadFile(OleText(systemPath)) != S_OK)
            return GraphicValue();
        value = GraphicValue(graphic.Get(), key);
    }
    cache.Put(name, NamedGraphicValue(value, name, path), written);
    return value;
}
