// Internal-error report: texts, the desktop file (opened safely) and the presenter hook.
#include "plenwick/document/InternalError.h"

#include "plenwick/document/DocumentClockInternal.h"
#include "plenwick/document/DocumentSettingsInternal.h"
#include "shared/foundation/UiServices.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
// Turns a failure into a caption, a user text and a detail line, logs the detail to a text file
// and then shows the report. ReportInternalError builds the texts and hands them to
// ShowInternalError, which finds the folder, appends the entry and calls the installed presenter
// or else the message box. The presenter and the folder override are process-wide, held in
// function-local statics that are built on first use, so the setters work even during static
// initialization.
InternalErrorPresenter& Presenter()
{
    static InternalErrorPresenter presenter;
    return presenter;
}

QString& FolderOverride()
{
    static QString folder;
    return folder;
}

QString ReportCaption()
{
    const QString name = ApplicationName();
    return name.isEmpty() ? QStringLiteral("Plenwick") : name;
}

// Gives true only when all bytes were written. A lock held elsewhere makes it give up at once
// instead of waiting, so that entry is dropped; closing the descriptor releases the lock.
bool AppendToFile(const QString& path, const QByteArray& bytes)
{
    const QByteArray native = QFile::encodeName(path);
    // No following of a planted link, and a new file readable by the user only.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Other writers are refused while the entry is written.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close(fd);
        return false;
    }
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    bool ok = true;
    while (left > 0)
    {
        // A write may take fewer bytes than asked: if 60 of 100 go out, the next pass starts at
        // byte 60 with 40 left. A failure midway leaves the part already written in the file.
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n <= 0)
        {
            ok = false;
            break;
        }
        p += n;
        left -= n;
    }
    ::close(fd);
    return ok;
}
} // namespace

// Passing an empty function takes the presenter away, and reports go to the message box again.
void SetInternalErrorPresenter(InternalErrorPresenter presenter)
{
    Presenter() = std::move(presenter);
}

void SetInternalErrorFolder(const QString& folder)
{
    FolderOverride() = folder;
}

QString InternalErrorFolder()
{
    // The override is returned without a check that it exists. Opening the report creates the file
    // but no folder, so with a missing folder no entry is written.
    if (!FolderOverride().isEmpty())
        return FolderOverride();
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QDir(desktop).exists())
        return desktop;
    return QDir::homePath();
}

int ReportInternalError(const char* sourceFile, unsigned line, const QString& message)
{
    const QString appName = ReportCaption();
    const QString fileName = appName + QStringLiteral(" Internal Error.txt");
    QString source = QString::fromLocal8Bit(sourceFile ? sourceFile : "");
    // The later of the two separators wins, so a path mixing both kinds is cut correctly:
    // "C:\src\a/b.cpp" gives "b.cpp". Without a separator both searches give -1 and mid(0) keeps
    // the whole name.
    const int cut = std::max(source.lastIndexOf(u'\\'), source.lastIndexOf(u'/'));
    source = source.mid(cut + 1);
    // The message is filled in last, so a "%1" inside it stays as it is. The result looks like
    // "b.cpp(42): message".
    const QString detail = QStringLiteral("%1(%2): %3").arg(source).arg(line).arg(message);
    const QString email = doc_settings::GetString(QStringLiteral("General"), QStringLiteral("HelpDeskEmail"),
                                                  QStringLiteral("helpdesk@corvane.example"));
    const QString userText =
        QStringLiteral("Sorry! An internal error occurred saving this file.\n\nThe information "
                       "below has been saved to `") +
        fileName + QStringLiteral("' on your Desktop. Please email this to ") + email +
        QStringLiteral(" asap.\n\nYou should do File - Save to try again as soon as possible.");
    return ShowInternalError(appName, userText, detail, fileName);
}

int ShowInternalError(const QString& caption, const QString& userText, const QString& detail,
                      const QString& fileName)
{
    const QString folder = InternalErrorFolder();
    if (!folder.isEmpty())
    {
        const QString time = doc_clock::Now().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")).left(128);
        // Only the heading goes through arg(); the detail is joined on afterwards, so percent
        // signs in it are not taken for placeholders.
        const QString entry =
            QStringLiteral("--- %1 --- Internal Error ---\n").arg(time) + detail + QStringLiteral("\n");
        AppendToFile(QDir(folder).filePath(fileName), entry.toUtf8());
    }
    if (const InternalErrorPresenter& presenter = Presenter())
        return presenter(caption, userText, detail);
    // Without the bug dialog the report goes through the program's message-box seam.
    return GetUiServices().MessageBox(userText + QStringLiteral("\n\n") + detail, caption,
                                      MB_OK | MB_ICONERROR);
}
