/*
 * Lets the user edit named images in an external program and hands back those that changed.
 * AddFile and AddImage register a file under each name; DoIt notes the modification times, starts
 * the editor with all files and waits for Continue, then notes the times again. GetChangedImage
 * compares the two times and loads the file if they differ. Files written by AddImage belong to
 * the object and go when they are replaced or it is destroyed, so results must be fetched before
 * that.
 */
#include "shared/controls/EditImage.h"

#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "shared/foundation/PathFunctions.h"
#include "shared/foundation/UiServices.h"
#include "shared/imageeditor/ExternalImageEdit.h"
#include "shared/settings/ImageEditorSetting.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <sys/stat.h>

namespace
{

// The last-modification time in nanoseconds, or 0 when the file cannot be read.
qint64 ModificationTime(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    // The cast comes before the multiplication so that it is done in 64 bits. Nanoseconds tell
    // apart two saves within one second: 5 s and 20 ns give 5000000020.
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Shows the wait cursor for the life of the object when there is an application to show it.
class WaitCursor
{
public:
    WaitCursor()
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // Override cursors form a stack, so the destructor may pop one only if this object
            // pushed it.
            m_shown = true;
        }
    }
    ~WaitCursor()
    {
        if (m_shown)
            QApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_shown = false;
};

} // namespace

CEditImage::CWaitDlg::CWaitDlg(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("dialog680"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("Editing image(s) ... when finished click on Continue"), this);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cont = buttons->addButton(QStringLiteral("Continue"), QDialogButtonBox::AcceptRole);
    cont->setObjectName(QStringLiteral("button1"));
    cont->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CWaitDlg::accept);
    layout->addWidget(buttons);
}

// Only ends the wait loop in DoIt; the dialog disappears when it goes out of scope there.
void CEditImage::CWaitDlg::accept()
{
    editing = false;
}

// Escape arrives here and counts as Continue, not as cancelling the edit.
void CEditImage::CWaitDlg::reject()
{
    editing = false;
}

CEditImage::CEditImage() : CEditImage(ImageEditorProgram()) {}

CEditImage::CEditImage(const QString& program) : m_program(program) {}

CEditImage::~CEditImage()
{
    // Files registered with AddFile belong to the caller and are left alone.
    for (const auto& [name, entry] : m_entries)
        if (entry.owned)
            QFile::remove(entry.path);
}

bool CEditImage::HasEditor()
{
    return !ImageEditorProgram().isEmpty();
}

void CEditImage::AddFile(const QString& name, const QString& path)
{
    FileInfo entry;
    // An absolute path can never be taken for an option of the editor.
    entry.path = QFileInfo(ToSystemPath(path)).absoluteFilePath();
    const auto it = m_entries.find(name);
    if (it != m_entries.end() && it->second.owned)
        QFile::remove(it->second.path);
    m_entries[name] = entry;
}

void CEditImage::AddImage(const QString& name, const BitmapPtr& bitmap)
{
    if (!bitmap)
        _com_issue_error(E_POINTER);
    const WaitCursor wait;
    const QByteArray bytes = EncodeBitmapAsTiff(bitmap);
    // The new file is written before the old one is removed, so an exception up to here leaves the
    // previous entry usable. The running number gives each image its own file name, even when a
    // name is registered again.
    const QString path =
        WritePrivateEditFile(m_folder, QStringLiteral("~vj%1.tif").arg(++m_fileCount), bytes);
    const auto it = m_entries.find(name);
    if (it != m_entries.end() && it->second.owned)
        QFile::remove(it->second.path);
    FileInfo entry;
    entry.owned = true;
    entry.path = path;
    m_entries[name] = entry;
}

bool CEditImage::Contains(const QString& name) const
{
    return m_entries.count(name) != 0;
}

QString CEditImage::GetPath(const QString& name) const
{
    const auto it = m_entries.find(name);
    return it == m_entries.end() ? QString() : it->second.path;
}

bool CEditImage::DoIt(QWidget* parent)
{
    QStringList arguments;
    for (auto& [name, entry] : m_entries)
    {
        // A time of 0 means the file could not be read; the entry then keeps the time it had.
        if (const qint64 t = ModificationTime(entry.path))
            entry.beforeTime = t;
        arguments << entry.path;
    }

    // The program and each file are separate arguments of the new process: no shell and no
    // quoting stand between them. The edit run does not wait for the process.
    QProcess process;
    process.setProgram(ToSystemPath(m_program));
    process.setArguments(arguments);
    process.setWorkingDirectory(ProgramFolder());
    if (m_program.isEmpty() || !process.startDetached())
    {
        const QString error =
            m_program.isEmpty() ? QString::fromLocal8Bit(std::strerror(ENOENT)) : process.errorString();
        // Nothing was edited: no entry may report a change.
        for (auto& [name, entry] : m_entries)
            entry.beforeTime = entry.afterTime = 0;
        GetUiServices().MessageBox(QStringLiteral("Application: %1\nError: %2").arg(m_program, error),
                                   ApplicationName(), MB_OK | MB_ICONERROR);
        return false;
    }

    // A parent that was already disabled on entry must stay so after the edit.
    const bool wasEnabled = parent == nullptr || parent->isEnabled();
    if (parent)
        parent->setEnabled(false);
    {
        // The inner scope destroys the dialog before the parent is activated again.
        CWaitDlg wait(parent);
        wait.show();
        wait.raise();
        wait.activateWindow();
        // The program's windows go on painting and its timers run while the user edits.
        while (wait.editing)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (parent)
    {
        parent->activateWindow();
        parent->update();
    }

    // Read once the user has clicked Continue, not when the editor exits, so only what has been
    // saved by then counts as a change.
    for (auto& [name, entry] : m_entries)
        if (const qint64 t = ModificationTime(entry.path))
            entry.afterTime = t;
    if (parent && wasEnabled)
        parent->setEnabled(true);
    return true;
}

CEditImage::BitmapPtr CEditImage::GetChangedImage(const QString& name) const
{
    // An unknown name is treated as a default entry instead of being added to the map.
    const auto it = m_entries.find(name);
    const FileInfo entry = it == m_entries.end() ? FileInfo() : it->second;
    if (entry.afterTime == entry.beforeTime)
        return nullptr;
    const WaitCursor wait;
    BitmapPtr bitmap = jvxImage::CreateBitmap();
    if (!bitmap)
        _com_issue_error(E_POINTER);
    ComCheck(bitmap->Init(0));
    // A file that cannot be loaded gives the same null as an unchanged one, whereas a failure to
    // create or initialise the bitmap is raised as an error.
    if (bitmap->LoadFile(entry.path.toStdU16String().c_str(), 24) != S_OK)
        return nullptr;
    return bitmap;
}
