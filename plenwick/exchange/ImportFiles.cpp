// Finding and loading the files named in import rows.
#include "plenwick/exchange/ImportFiles.h"

#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "plenwick/document/TheDocument.h"
#include "shared/foundation/PathFunctions.h"
#include "shared/foundation/UiServices.h"

#include <QDir>
#include <QFileInfo>

namespace
{
// Turns a file name from an import row into a loaded bitmap. Candidate paths are first checked as
// text against their folder and then, once the file exists, with symbolic links resolved.
// LoadImportBitmap repeats search and load for as long as the question is answered with Retry, and
// reports the outcome as a status.
bool Exists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}
} // namespace

QString JoinInsideFolder(const QString& folder, const QString& name)
{
    const QString relative = ToSystemPath(name);
    if (relative.isEmpty() || folder.isEmpty() || QDir::isAbsolutePath(relative))
        return QString();
    const QString base = QDir::cleanPath(ToSystemPath(folder));
    const QString joined = QDir::cleanPath(base + QLatin1Char('/') + relative);
    // The closing slash keeps a sibling from passing as inside: for the folder "/jobs/a", the path
    // "/jobs/ab/x.jpg" must not match. A root folder already ends in one.
    const QString inside = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    return joined.startsWith(inside) && joined.size() > inside.size() ? joined : QString();
}

bool StaysInsideFolder(const QString& folder, const QString& path)
{
    // canonicalFilePath is empty for a file that does not exist, which the test below turns into
    // false.
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString base = QFileInfo(ToSystemPath(folder)).canonicalFilePath();
    if (real.isEmpty() || base.isEmpty())
        return false;
    const QString inside = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    return real.startsWith(inside) && real.size() > inside.size();
}

bool FindImportFile(const CTheDocument& document, const QString& baseFolder, const QString& name,
                    QString& path)
{
    QStringList folders{baseFolder};
    if (!document.IsUntitled())
    {
        const QFileInfo job(ToSystemPath(document.GetPathName()));
        folders << job.absolutePath();
        folders << job.absolutePath() + QLatin1Char('/') + job.completeBaseName() + QStringLiteral("#images");
    }
    for (const QString& folder : folders)
        if (const QString candidate = JoinInsideFolder(folder, name);
            Exists(candidate) && StaysInsideFolder(folder, candidate))
        {
            path = candidate;
            return true;
        }
    // The graphic folders are searched by the document, with a plain name only.
    if (JoinInsideFolder(QStringLiteral("/x"), name).isEmpty())
        return false;
    // The name has just passed the check against a dummy folder, so absolute names and those
    // leading out by ".." do not reach this search.
    const QString found = document.FindGraphicFileWithExtensions(name);
    if (found.isEmpty() || !StaysInsideFolder(QFileInfo(found).absolutePath(), found))
        return false;
    path = found;
    return true;
}

BitmapPtr CreateEngineBitmap()
{
    BitmapPtr bitmap;
    const HRESULT hr = CoCreateInstance(jvxImage::CLSID_Bitmap, nullptr, CLSCTX_INPROC_SERVER,
                                        jvxImage::IBitmap::iid, bitmap.ReleaseAndGetVoidAddress());
    if (hr == E_NOINTERFACE)
        return nullptr;
    ComCheck(hr);
    // Success without an object is raised as an error, so a null result means only that the
    // interface was refused.
    if (!bitmap)
        _com_issue_error(E_POINTER);
    return bitmap;
}

BitmapPtr LoadBitmapFile(const QString& path)
{
    BitmapPtr bitmap = CreateEngineBitmap();
    // Only S_OK counts as loaded; other success codes are rejected too.
    if (!bitmap || bitmap->LoadFile(ToSystemPath(path).toStdU16String().c_str(), 24) != S_OK)
        return nullptr;
    return bitmap;
}

ImportLoadStatus LoadImportBitmap(const CTheDocument& document, const QString& folder, const QString& name,
                                  bool ignoreAll, const ImportLoadQuestion& ask, BitmapPtr& bitmap,
                                  QString& path)
{
    // An engine without bitmaps cannot load any picture: the run stops without a question.
    if (!CreateEngineBitmap())
        return ImportLoadStatus::Abort;
    // Each Retry searches again from the start, so a file put in place meanwhile is found, even in
    // another folder.
    for (;;)
    {
        QString text;
        QString found;
        if (!FindImportFile(document, folder, name, found))
            text = QStringLiteral("Cannot find bitmap image file %1").arg(name);
        else if (BitmapPtr loaded = LoadBitmapFile(found))
        {
            // The outputs are written only here; with any other status the caller's bitmap and
            // path stay as they were.
            bitmap = loaded;
            path = found;
            return ImportLoadStatus::Loaded;
        }
        else
            text = QStringLiteral("Cannot open bitmap image file %1").arg(found);
        if (ignoreAll || !ask)
            return ImportLoadStatus::Ignored;
        bool all = false;
        const int answer = ask(text, all);
        if (answer == IDABORT)
            return ImportLoadStatus::Abort;
        // Any answer but Abort and Retry counts as Ignore.
        if (answer != IDRETRY)
            return all ? ImportLoadStatus::IgnoreAll : ImportLoadStatus::Ignored;
    }
}
