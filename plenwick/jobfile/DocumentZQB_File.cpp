// CTheDocumentZQB: the file operations of the back-end interface (new, open, reopen, save,
// save as, close, save if modified, close and compact, delete, copy) and the job-file dialog.
#include "plenwick/jobfile/DocumentZQB.h"

#include "platform/com/ComError.h"
#include "platform/com/Guid.h"
#include "platform/storage/StorageApi.h"
#include "platform/win/Files.h"
#include "platform/win/LastError.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/jobfile/JobFileStrings.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/Archive.h"
#include "shared/foundation/MyException.h"
#include "shared/foundation/PathFunctions.h"
#include "shared/foundation/UiServices.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace
{
constexpr DWORD kOpenWritable = STGM_TRANSACTED | STGM_SHARE_DENY_WRITE | STGM_READWRITE;
constexpr DWORD kOpenReadable = STGM_TRANSACTED | STGM_SHARE_DENY_WRITE | STGM_READ;
constexpr DWORD kOpenReadOnlyDirect = STGM_SHARE_DENY_WRITE | STGM_READ;
constexpr DWORD kCreateExclusive = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr int kBusyDelayMs = 1000;

std::u16string Ole(const QString& text)
{
    return text.toStdU16String();
}

// Gives a job file that began as a private temporary file the mode the user's umask gives a new
// file. The mask is read from /proc, which leaves it alone for the threads that may be making
// files meanwhile; only without /proc is it set and put back.
void GiveNewFileMode(const QString& path)
{
    mode_t mask = 022;
    bool known = false;
    if (FILE* status = std::fopen("/proc/self/status", "re"))
    {
        char line[256];
        unsigned value = 0;
        while (!known && std::fgets(line, sizeof line, status))
            known = std::sscanf(line, "Umask: %o", &value) == 1;
        std::fclose(status);
        mask = mode_t(value);
    }
    if (!known)
    {
        mask = ::umask(022);
        ::umask(mask);
    }
    // A file system without modes keeps its own: the file is saved all the same.
    (void)::chmod(QFile::encodeName(path).constData(), 0666 & ~mask);
}

[[noreturn]] void ThrowHr(HRESULT hr, int line)
{
    throw CMyException(hr, "hr", kJobFileSourceName, line);
}

/// The busy indicator of a long file operation, shown after a second, for one scope.
class BusyGuard
{
public:
    explicit BusyGuard(int messageId) { GetUiServices().BeginBusy(JobFileString(messageId), kBusyDelayMs); }
    ~BusyGuard() { GetUiServices().EndBusy(); }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
};

// A property of a new job, its name compared without regard to case; invalid when absent.
QVariant FindProperty(const PropertyMap& properties, const QString& name)
{
    for (auto it = properties.begin(); it != properties.end(); ++it)
    {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return {};
}

int PropertyInt(const QVariant& value)
{
    bool ok = false;
    const int result = value.toInt(&ok);
    if (!ok)
        _com_issue_error(DISP_E_TYPEMISMATCH);
    return result;
}

bool PropertyBool(const QVariant& value)
{
    if (!value.canConvert<bool>())
        _com_issue_error(DISP_E_TYPEMISMATCH);
    return value.toBool();
}

// Two paths name one file when they are equal, or when both exist and resolve to the same
// file. Names that differ only in case are different files here.
bool SameFile(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    const QString ca = QFileInfo(ToSystemPath(a)).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(ToSystemPath(b)).canonicalFilePath();
}

uint32_t DefaultPreviewSize()
{
    return static_cast<uint32_t>(std::max(GetOptions().defaultPreviewSize, 0));
}
} // namespace

// Creates a new job in a new compound file at `path`, or in a "~vj" temporary file when
// the path is empty (the job is then untitled). A failed creation throws CMyException
// (message 567); a failure after the creation removes the new file again.
bool CTheDocumentZQB::NewFile(const QString& path, int flags, const PropertyMap& properties,
                              bool resetDesigns)
{
    const bool temporary = path.isEmpty();
    QString target = path;
    if (temporary)
    {
        std::u16string name;
        const QString filesFolder = GetOptions().filesPath;
        if (filesFolder.isEmpty() ||
            GetTempFileNameW(Ole(RemoveTrailingSeparator(filesFolder)), u"~vj", 0, name) == 0)
        {
            std::u16string tempFolder;
            if (GetTempPathW(tempFolder) == 0 || GetTempFileNameW(tempFolder, u"~vj", 0, name) == 0)
                throw CMyException(HRESULT_FROM_WIN32(GetLastError()), "HRESULT_FROM_WIN32(GetLastError())",
                                   kJobFileSourceName, __LINE__);
        }
        target = QString::fromStdU16String(name);
    }

    if (m_open)
        Close();
    m_root.Reset();
    const DWORD mode = kCreateExclusive | ((flags & kNewDirect) ? STGM_DIRECT : STGM_TRANSACTED);
    ComPtr<IStorage> root;
    const HRESULT hr = StgCreateDocfile(Ole(target).c_str(), mode, 0, root.ReleaseAndGetAddressOf());
    if (FAILED(hr))
    {
        if (temporary)
            DeleteFileW(Ole(target)); // the empty temporary file made above
        throw CMyException(hr, JobFileErrorText(567, hr, target));
    }

    try
    {
        m_root = root;
        const QString previousTemplateFolder = m_attributes.templateFolder;
        if (resetDesigns)
            GetDesigns()->SetPrimaryFolder(QString());
        // A new job starts without the texts of the job that was open before.
        m_attributes.text1.clear();
        m_attributes.text2.clear();
        m_attributes.text3.clear();

        const QVariant empty = FindProperty(properties, QStringLiteral("Empty"));
        if (!empty.isValid() || !PropertyBool(empty))
        {
            ApplyDefaultDetailsSetup();
            m_attributes.aspectRatios = GetDefaultAspectRatios();
        }
        ApplyDefaultColorSpaces(true);

        const QVariant draftSize = FindProperty(properties, QStringLiteral("DraftSize"));
        m_attributes.previewBitmapSize =
            draftSize.isValid() ? static_cast<uint32_t>(PropertyInt(draftSize)) : DefaultPreviewSize();
        const QVariant primary = FindProperty(properties, QStringLiteral("PrimaryIsFirst"));
        m_attributes.primaryIsFirst = primary.isValid() ? PropertyBool(primary) : GetOptions().primaryIsFirst;
        if (flags & kNewSequentialNumbering)
            m_attributes.indexed = false;
        if (flags & kNewKeepOriginalSize)
            m_attributes.storedBitmapSize = 0;

        RefreshReferencedGraphics();
        m_selectedQueue.clear();

        const QVariant fileKey = FindProperty(properties, QStringLiteral("FileKey"));
        m_key = fileKey.isValid() ? fileKey.toString() : RandomUserKey();
        GUID guid{};
        ComCheck(CoCreateGuid(&guid));
        std::memcpy(m_gid.data(), &guid, sizeof guid);
        m_creationStamp.Clear();
        m_lastSaveStamp.Clear();
        m_saveCount = 1;
        m_open = true;
        m_readOnly = false;
        if (temporary)
        {
            m_path.clear();
            m_tempPath = target;
        }
        else
        {
            m_path = target;
            m_tempPath.clear();
        }
        SetDirty(false);

        FireEvent(FileNewEvent());
        FireEvent(QueuesSelectedEvent(m_selectedQueue));
        if (m_attributes.templateFolder != previousTemplateFolder)
            FireEvent(TemplateFolderEvent(m_attributes.templateFolder));
    }
    catch (...)
    {
        m_root.Reset();
        m_open = false;
        m_path.clear();
        m_tempPath.clear();
        DeleteFileW(Ole(target)); // the file this call created
        throw;
    }
    return true;
}

// Opens a job file. A file in use throws CMyException (message 570), a file that cannot be
// opened another (569); a missing header or wrong magic 572, an unknown version 573. After
// a failed read no data of the file remains and the job is closed. A file that cannot be
// written is opened read-only.
bool CTheDocumentZQB::OpenFile(const QString& path, int flags)
{
    if (m_open)
        Close(); // the facade closes first; an untitled job must not leak its temporary file
    m_root.Reset();
    const std::u16string olePath = Ole(path);
    ComPtr<IStorage> root;
    HRESULT hr;
    if (flags & kOpenReadOnly)
    {
        hr = StgOpenStorage(olePath.c_str(), nullptr, kOpenReadOnlyDirect, nullptr, 0,
                            root.ReleaseAndGetAddressOf());
        m_readOnly = true;
    }
    else
    {
        hr = StgOpenStorage(olePath.c_str(), nullptr, kOpenWritable, nullptr, 0,
                            root.ReleaseAndGetAddressOf());
        if (SUCCEEDED(hr))
        {
            m_readOnly = false;
        }
        else if (hr == STG_E_ACCESSDENIED)
        {
            hr = StgOpenStorage(olePath.c_str(), nullptr, kOpenReadable, nullptr, 0,
                                root.ReleaseAndGetAddressOf());
            if (SUCCEEDED(hr))
                m_readOnly = true;
        }
    }
    if (FAILED(hr))
    {
        if (hr == STG_E_LOCKVIOLATION || hr == STG_E_SHAREVIOLATION)
            throw CMyException(hr, JobFileString(570));
        throw CMyException(hr, JobFileErrorText(569, hr, path));
    }

    const QString previousTemplateFolder = m_attributes.templateFolder;
    m_root = root;
    try
    {
        ReadJobFile();
    }
    catch (...)
    {
        // Nothing of the refused file stays: the job's own records go back to a new back end's.
        ClearJobData();
        m_root.Reset();
        m_gid = {};
        m_key.clear();
        m_saveCount = 0;
        m_creationStamp.Clear();
        m_lastSaveStamp.Clear();
        const QString templateFolder = m_attributes.templateFolder;
        m_attributes = JobAttributes();
        m_attributes.primaryIsFirst = GetOptions().primaryIsFirst;
        m_attributes.previewBitmapSize = DefaultPreviewSize();
        m_attributes.templateFolder = templateFolder;
        throw;
    }
    ++m_saveCount;
    if (flags & kOpenOwnTemplates)
    {
        // The job's own templates lie beside the job file, in a folder named after it:
        // Jobs/Spring.zqb has Jobs/Spring#templates.
        const QString own = CombinePath(FolderOf(path), FileTitleOf(path)) + QStringLiteral("#templates");
        GetDesigns()->SetPrimaryFolder(QFileInfo::exists(own) ? own : QString());
    }
    m_open = true;
    m_path = path;
    SetDirty(m_repairedOnLoad); // links to objects that are gone were dropped: save the repair
    // After the modified flag is cleared: giving an opened job its default colour spaces is a
    // change to save.
    if (!(flags & kOpenSkipColorSpaces))
        ApplyDefaultColorSpaces(false);

    FireEvent(FileOpenEvent());
    FireEvent(QueuesSelectedEvent(m_selectedQueue));
    if (m_attributes.templateFolder != previousTemplateFolder)
        FireEvent(TemplateFolderEvent(m_attributes.templateFolder));
    return true;
}

bool CTheDocumentZQB::ReopenFile(int flags)
{
    // An untitled job has no file to open again; closing it would delete it.
    if (!m_open || m_path.isEmpty())
        return false;
    const QString path = m_path;
    if (!Close())
        return false;
    return OpenFile(path, flags);
}

bool CTheDocumentZQB::Save()
{
    // A read-only job is never written in place: it may be saved under another name.
    if (m_readOnly || m_path.isEmpty())
        return SaveAs();
    FreezeGuard guard(*this);
    FireEvent(FileSavingEvent());
    try
    {
        BusyGuard busy(900);
        WriteJobFile();
    }
    catch (...)
    {
        RethrowDiskFull(m_path);
    }
    SetDirty(false);
    FireEvent(FileSavedEvent());
    return true;
}

bool CTheDocumentZQB::SaveAs()
{
    if (!m_open)
        return false;
    QString chosen;
    if (!RunJobFileDialog(JobFileString(561), true, chosen))
        return false;
    if (!m_path.isEmpty() && SameFile(chosen, m_path))
    {
        if (m_readOnly)
            throw CMyException(STG_E_ACCESSDENIED, JobFileErrorText(568, STG_E_ACCESSDENIED, chosen));
        m_path = chosen;
        return Save();
    }

    FreezeGuard guard(*this);
    FireEvent(FileSavingAsEvent());
    try
    {
        BusyGuard busy(900);
        if (!m_tempPath.isEmpty())
            SaveAsUntitled(chosen);
        else
            SaveAsCopy(chosen);
    }
    catch (...)
    {
        RethrowDiskFull(chosen);
    }
    SetDirty(false);
    FireEvent(FileSavedEvent());
    return true;
}

bool CTheDocumentZQB::SaveAsUntitled(const QString& chosen)
{
    WriteJobFile();
    m_root.Reset();
    const std::u16string temporary = Ole(m_tempPath);
    // Write-through: once Save As returns, a power loss finds the job under its new name.
    const DWORD move = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH;
    if (!MoveFileExW(temporary, Ole(chosen), move))
    {
        const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
        StgOpenStorage(temporary.c_str(), nullptr, kOpenWritable, nullptr, 0,
                       m_root.ReleaseAndGetAddressOf());
        throw CMyException(hr, JobFileErrorText(568, hr, chosen));
    }
    const HRESULT hr = StgOpenStorage(Ole(chosen).c_str(), nullptr, kOpenWritable, nullptr, 0,
                                      m_root.ReleaseAndGetAddressOf());
    if (FAILED(hr))
    {
        // The moved file holds the whole job, but the job cannot work on it there: it goes back
        // to its temporary file and stays untitled. When even that fails the job closes and
        // its file stays where it is, never deleted.
        m_root.Reset();
        if (MoveFileExW(Ole(chosen), temporary, move) &&
            SUCCEEDED(StgOpenStorage(temporary.c_str(), nullptr, kOpenWritable, nullptr, 0,
                                     m_root.ReleaseAndGetAddressOf())))
            throw CMyException(hr, JobFileErrorText(568, hr, chosen));
        m_root.Reset();
        m_tempPath.clear();
        Close();
        throw CMyException(hr, JobFileErrorText(568, hr, chosen));
    }
    GiveNewFileMode(chosen);
    m_tempPath.clear();
    m_path = chosen;
    m_readOnly = false;
    return true;
}

bool CTheDocumentZQB::SaveAsCopy(const QString& chosen)
{
    const std::u16string target = Ole(chosen);
    ComPtr<IStorage> copy;
    HRESULT hr = StgCreateDocfile(target.c_str(), kCreateExclusive, 0, copy.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        throw CMyException(hr, JobFileErrorText(568, hr, chosen)); // not ours: never delete it
    hr = m_root->CopyTo(0, nullptr, nullptr, copy.Get());
    if (SUCCEEDED(hr))
        hr = copy->Commit(STGC_DEFAULT);
    copy.Reset();
    ComPtr<IStorage> opened;
    if (SUCCEEDED(hr))
        hr = StgOpenStorage(target.c_str(), nullptr, kOpenWritable, nullptr, 0,
                            opened.ReleaseAndGetAddressOf());
    if (FAILED(hr))
    {
        opened.Reset();
        DeleteFileW(target);
        throw CMyException(hr, JobFileErrorText(568, hr, chosen));
    }
    m_root = opened;
    m_path = chosen;
    m_readOnly = false;
    WriteJobFile();
    return true;
}

void CTheDocumentZQB::RethrowDiskFull(const QString& path)
{
    HRESULT hr = S_OK;
    try
    {
        throw;
    }
    catch (const CMyException& e)
    {
        hr = e.Error();
    }
    catch (const _com_error& e)
    {
        hr = e.Error();
    }
    catch (const Archive::Exception& e)
    {
        hr = e.Error();
    }
    catch (...)
    {
    }
    if (hr == STG_E_MEDIUMFULL)
        throw CMyException(hr, JobFileErrorText(566, hr, path));
    throw;
}

bool CTheDocumentZQB::Close()
{
    if (!m_open)
        return true;
    FreezeGuard guard(*this);
    FireEvent(FileClosingEvent());
    emit fileClosing();
    ClearJobData();
    FireEvent(FileCloseEvent());
    emit fileClosed();
    return true;
}

// Asks to save a modified job (Yes, No, Cancel); false only when the user cancels or the
// save did not happen.
bool CTheDocumentZQB::SaveModified()
{
    if (!m_open)
        return true;
    FreezeGuard guard(*this);
    if (!IsDirty())
        return true;
    switch (
        GetUiServices().MessageBox(JobFileString(565), ApplicationName(), MB_YESNOCANCEL | MB_ICONQUESTION))
    {
    case IDYES:
        return Save();
    case IDNO:
        return true;
    default:
        return false;
    }
}

bool CTheDocumentZQB::CloseAndCompact()
{
    const QString path = m_path;
    if (!m_open || !Close())
        return false;
    if (path.isEmpty())
        return true; // an untitled job has no file left to compact
    BusyGuard busy(899);
    const std::u16string source = Ole(path);
    const std::u16string compacted = Ole(path + QStringLiteral(".cmp"));
    ComPtr<IStorage> from;
    HRESULT hr = StgOpenStorage(source.c_str(), nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, nullptr, 0,
                                from.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        ThrowHr(hr, __LINE__);
    ComPtr<IStorage> to;
    hr = StgCreateDocfile(compacted.c_str(), kCreateExclusive, 0, to.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        ThrowHr(hr, __LINE__);
    hr = from->CopyTo(0, nullptr, nullptr, to.Get());
    if (SUCCEEDED(hr))
        hr = to->Commit(STGC_DEFAULT);
    to.Reset();
    from.Reset();
    if (FAILED(hr))
    {
        DeleteFileW(compacted);
        ThrowHr(hr, __LINE__);
    }
    // The complete copy replaces the original in one rename; until then the original stands.
    // Write-through: once the compaction returns, a power loss finds the compacted file.
    if (!MoveFileExW(compacted, source, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    {
        hr = HRESULT_FROM_WIN32(GetLastError());
        DeleteFileW(compacted);
        ThrowHr(hr, __LINE__);
    }
    return true;
}

bool CTheDocumentZQB::RemoveFile()
{
    const QString path = m_path;
    SetDirty(false);
    Close();
    if (path.isEmpty())
        return true; // the temporary file of an untitled job went with the close
    return DeleteFileW(Ole(path)) != FALSE;
}

bool CTheDocumentZQB::CopyFileTo(const QString& path)
{
    if (!m_root)
        return false;
    const std::u16string target = Ole(path);
    ComPtr<IStorage> copy;
    HRESULT hr = StgCreateDocfile(target.c_str(), kCreateExclusive, 0, copy.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        ThrowHr(hr, __LINE__);
    hr = m_root->CopyTo(0, nullptr, nullptr, copy.Get());
    if (SUCCEEDED(hr))
        hr = copy->Commit(STGC_DEFAULT);
    copy.Reset();
    if (FAILED(hr))
    {
        DeleteFileW(target);
        ThrowHr(hr, __LINE__);
    }
    return true;
}

bool CTheDocumentZQB::IsOpen() const
{
    return m_open;
}

bool CTheDocumentZQB::IsUntitled() const
{
    return m_path.isEmpty();
}

bool CTheDocumentZQB::IsReadOnly() const
{
    return m_readOnly;
}

bool CTheDocumentZQB::IsRemoteFile() const
{
    return false;
}

bool CTheDocumentZQB::IsBusy() const
{
    return false;
}

bool CTheDocumentZQB::IsModified() const
{
    return IsDirty();
}

QString CTheDocumentZQB::GetFileKey() const
{
    return m_key;
}

bool CTheDocumentZQB::IsPrimaryImageFirst() const
{
    return m_attributes.primaryIsFirst;
}

const QString* CTheDocumentZQB::GetTemplateFolderPath() const
{
    return &m_attributes.templateFolder;
}
