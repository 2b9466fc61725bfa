// The template's file operations: New, Open, Close, Save, Save As, the kept storage, the header
// and attribute streams, and the functions that choose and open template files.
//
// Saving is atomic: a save in place writes into the transacted root and commits it once every
// element is written, and a save into another file writes a new file beside the target and puts
// it in the target's place only when it is complete. A failure leaves the file as it was.
#include "shared/design/Design.h"

#include "platform/com/ComError.h"
#include "platform/com/Guid.h"
#include "shared/foundation/ArchiveStream.h"

#include <filesystem>

namespace
{
constexpr const char* kSource = "DesignFile";

DesignFileDialog& FileDialog()
{
    static DesignFileDialog dialog;
    return dialog;
}
bool& InDesigner()
{
    static bool designer = false;
    return designer;
}
// The filter chosen last in a dialog for any kind, kept for the run.
int& LastAnyKindFilter()
{
    static int index = 0;
    return index;
}

std::filesystem::path FsPath(const QString& path)
{
    return std::filesystem::path(path.toStdString());
}
} // namespace

void SetDesignFileDialog(DesignFileDialog dialog)
{
    FileDialog() = std::move(dialog);
}

void SetDesignFileDialogInDesigner(bool designer)
{
    InDesigner() = designer;
}

// The filter is a row of label and pattern pairs, each part ended by a bar; the entry for all
// files carries the closing double bar and so has to come last. Kind 2 gives "Item templates
// (*.pit)|*.pit|All Files (*.*)|*.*||" and the extension "pit"; other kinds leave the extension
// empty. `inDesigner` matters only for kind -1.
QString DesignFileFilter(int kind, bool inDesigner, QString* defaultExtension)
{
    const QString all = QStringLiteral("All templates (*.pit)|*.pit|");
    const QString item = QStringLiteral("Item templates (*.pit)|*.pit|");
    const QString files = QStringLiteral("All Files (*.*)|*.*||");
    if (defaultExtension)
        defaultExtension->clear();
    if (kind == -1)
        return inDesigner ? files : all + item + files;
    if (kind == 2)
    {
        if (defaultExtension)
            *defaultExtension = QStringLiteral("pit");
        return item + files;
    }
    return files;
}

bool ChooseDesignFile(void* parent, const QString& title, int kind, bool save, DesignLocation& location)
{
    if (!FileDialog())
        return false;
    QString extension;
    const QString filter = DesignFileFilter(kind, InDesigner(), &extension);
    QString path;
    int ownIndex = 0;
    // Dialogs for any kind come back on the filter chosen last in one of them.
    int& filterIndex = kind == -1 ? LastAnyKindFilter() : ownIndex;
    if (!FileDialog()(parent, title, filter, extension, save, filterIndex, path))
        return false;
    location = DesignLocation(path);
    return true;
}

// ---- kept storage

void CDesignTemplate::AcquireStorage()
{
    // Uses are counted: the first one opens the root and nested ones share it.
    if (++m_storageUses != 1)
        return;
    try
    {
        m_storage = OpenDesignStorage(m_location, !m_readOnly, true);
    }
    catch (...)
    {
        // Takes the failed use back. With the count left at 1, the next call would raise it to 2,
        // skip the open and leave its caller with a null m_storage.
        --m_storageUses;
        throw;
    }
}

void CDesignTemplate::ReleaseStorage()
{
    if (m_storageUses > 0 && --m_storageUses == 0)
        m_storage.Reset();
}

QString CDesignTemplate::GetPath() const
{
    return m_location.kind == DesignLocation::kFile ? m_location.path : QString();
}

// ---- small streams

void CDesignTemplate::WriteHeader(IStorage* storage)
{
    DesignHeader header;
    header.kind = GetKind();
    // The flags are built from the present state, not carried over from the file. Open refuses a
    // file whose orientation bit disagrees with its stored layouts, so the bit has to follow the
    // default version's entry.
    header.flags = (Entry(kVersionDefault).orientation ? kDesignFlagOrientation : 0) |
                   (component ? kDesignFlagComponent : 0);
    header.guid = m_guid;
    // The number goes up in memory as part of the writing: a new template at 0 is first saved as
    // revision 1. The save functions restore the old number when the save fails.
    header.revision = ++m_revision;
    header.description = description;
    header.key = key;
    header.priceCode = priceCode;
    header.sizeCode = sizeCode;
    header.itemTags = itemTags;
    header.defaultItem = defaultItem;
    WriteDesignHeader(storage, header);
}

void CDesignTemplate::WriteAttributes(IStorage* storage)
{
    ComPtr<IStream> stream;
    HRESULT hr = storage->OpenStream(u"@Attributes", nullptr,
                                     (m_readOnly ? STGM_READ : STGM_READWRITE) | STGM_SHARE_EXCLUSIVE, 0,
                                     stream.ReleaseAndGetAddressOf());
    if (hr == STG_E_FILENOTFOUND)
        hr = storage->CreateStream(u"@Attributes", STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0,
                                   stream.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        throw CMyException(hr, "hr", kSource, 866);
    ArchiveStream ar(stream.Get());
    ar.WriteSchema(0x0100);
    ar.Flush();
}

void CDesignTemplate::ReadAttributes(IStorage* storage)
{
    ComPtr<IStream> stream;
    const HRESULT hr = storage->OpenStream(u"@Attributes", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                           stream.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        throw CMyException(hr, "hr", kSource, 883);
    ArchiveStream ar(stream.Get());
    // Only the high byte counts: 0x0100 and 0x0140 both shift to 1 and pass, while 0x0200 shifts
    // to 2 and is refused.
    if ((ar.ReadSchema() >> 8) != 1)
        throw CMyException(E_FILE_INVALID, "E_FILE_INVALID", kSource, 887);
}

void CDesignTemplate::ReadContents(IStorage* storage)
{
    // Comes first, so that an unsuitable schema throws before the version map or the marks are
    // touched.
    ReadAttributes(storage);
    ReadVersionIndex(storage);
    ReadCutMarks(storage);
}

void CDesignTemplate::WriteContents(IStorage* storage)
{
    WriteHeader(storage);
    WriteAttributes(storage);
    WriteVersionImages(storage);
    // Not forced: in a save in place, unchanged marks are already in the file, and a file without
    // the stream reads back as reset marks.
    WriteCutMarks(storage, false);
}

void CDesignTemplate::WriteContentsTo(IStorage* newStorage, IStorage* oldStorage)
{
    WriteHeader(newStorage);
    WriteAttributes(newStorage);
    CopyVersionImagesTo(newStorage, oldStorage);
    // Forced, because the new file starts without the stream and would lose marks that have not
    // changed since the last save.
    WriteCutMarks(newStorage, true);
}

// ---- New, Open, Close

void CDesignTemplate::New()
{
    if (m_open)
        Close();
    const LayoutSize size = GetDesignSize(GetKind());
    m_versions.clear();
    ComPtr<IUnknown> made;
    HRESULT hr = CoCreateInstance(jvxImage::CLSID_Composite, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid,
                                  made.ReleaseAndGetVoidAddress());
    if (SUCCEEDED(hr))
        hr = OleRun(made.Get());
    ComPtr<jvxImage::IComposite> layout = SUCCEEDED(hr) ? made.As<jvxImage::IComposite>() : nullptr;
    if (!layout)
        throw CMyException(FAILED(hr) ? hr : E_NOINTERFACE, "hr", kSource, 291);
    ComCheck(layout->SetSize(&size));
    m_versions[kVersionDefault].main = layout;
    // The empty location marks a template that was never saved: Save then asks for a path, and
    // LoadAllOf knows that there is no file to read.
    m_location = DesignLocation();
    description.clear();
    key.clear();
    priceCode.clear();
    sizeCode.clear();
    itemTags.clear();
    defaultItem.clear();
    component = false;
    m_cutMarks.Reset();
    m_open = true;
    m_new = true;
    m_editMode = true;
    m_readOnly = false;
    ComCheck(CoCreateGuid(&m_guid));
    m_revision = 0;
    Fire(DesignFileCloseEvent());
    Fire(DesignFileNewEvent());
}

// Fills the object from the file in stages. m_location and m_open are set only after the checks
// have passed; the texts, GUID, revision and mode are replaced earlier, so after an exception they
// may already be those of the refused file.
void CDesignTemplate::Open(const DesignLocation& location, bool editMode)
{
    const ComPtr<IStorage> storage = OpenDesignStorage(location, editMode, true);
    if (!storage)
        throw CMyException(E_FILE_INVALID, "E_FILE_INVALID", kSource, 695);
    const DesignHeader header = ReadDesignHeader(storage.Get(), true);
    description = header.description;
    key = header.key;
    priceCode = header.priceCode;
    sizeCode = header.sizeCode;
    itemTags = header.itemTags;
    defaultItem = header.defaultItem;
    component = (header.flags & kDesignFlagComponent) != 0;
    m_guid = header.guid;
    m_revision = header.revision;
    STATSTG stat{};
    const HRESULT hr = storage->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr))
        throw CMyException(hr, "hr", kSource, 505);
    m_editMode = editMode;
    // Editing asks for write access but may be given only reading, so the mode is taken from the
    // opened storage: a write-protected file opened with `editMode` true ends with m_editMode and
    // m_readOnly both true.
    m_readOnly = (stat.grfMode & STGM_READWRITE) == 0;
    ReadContents(storage.Get());
    const bool orientation = Entry(kVersionDefault).orientation;
    // The header bit and the layouts found in "@Images" must agree in both directions; the two
    // throws differ only in their last number, which tells the cases apart.
    if ((header.flags & kDesignFlagOrientation) && !orientation)
        throw CMyException(E_FILE_INVALID, "E_FILE_INVALID", kSource, 519);
    if (!(header.flags & kDesignFlagOrientation) && orientation)
        throw CMyException(E_FILE_INVALID, "E_FILE_INVALID", kSource, 515);
    m_location = location;
    m_open = true;
    Fire(DesignFileOpenEvent());
}

bool CDesignTemplate::OpenWithDialog(void* parent, bool editMode)
{
    DesignLocation chosen;
    if (!ChooseDesignFile(parent, QStringLiteral("Open job"), GetKind(), false, chosen))
        return false;
    // The current template is closed only after a choice was made, so a cancelled dialog leaves it
    // open.
    if (m_open)
        Close();
    Open(chosen, editMode);
    return true;
}

void CDesignTemplate::Close()
{
    // Fired before the location is cleared, so handlers can still ask for the path.
    if (m_open)
        Fire(DesignFileCloseEvent());
    m_location = DesignLocation();
    m_open = false;
}

// ---- Save, Save As

bool CDesignTemplate::Save(void* parent)
{
    if (!m_open)
        return false;
    if (m_location.kind == DesignLocation::kNone)
        return SaveAs(parent);
    // WriteHeader raises the revision and WriteCutMarks clears the flag before the commit, so both
    // are noted for undoing. From revision 4 the header is written as 5; after a failure the
    // member is 4 again, and the next try writes 5, not 6.
    const int32_t revision = m_revision;
    const bool marksChanged = m_cutMarks.changed;
    {
        const StorageLock lock(*this);
        try
        {
            WriteContents(m_storage.Get());
            ComCheck(m_storage->Commit(STGC_DEFAULT));
        }
        catch (...)
        {
            // Nothing of the failed save reaches the file, so nothing of it is kept here either.
            m_storage->Revert();
            m_revision = revision;
            m_cutMarks.changed = marksChanged;
            throw;
        }
    }
    SetModified(false);
    Fire(DesignFileSaveEvent());
    return true;
}

// Writes the whole template to a second file in the target's folder, "job.pit.~new" for "job.pit",
// and renames it over the target; the shared folder lets the rename replace the target without
// copying the data. `fromOldFile` is true when layouts may still lie only in the file of
// m_location.
bool CDesignTemplate::SaveToNewFile(const QString& path, bool fromOldFile)
{
    const int32_t revision = m_revision;
    const bool marksChanged = m_cutMarks.changed;
    const QString temporary = path + QStringLiteral(".~new");
    std::error_code ec;
    try
    {
        {
            // The block around this closes the new storage before the rename and, when an
            // exception leaves it, before the handler removes the temporary file.
            const ComPtr<IStorage> created = CreateDesignFile(temporary);
            if (fromOldFile)
            {
                const StorageLock lock(*this);
                WriteContentsTo(created.Get(), m_storage.Get());
            }
            else
            {
                WriteContents(created.Get());
            }
            ComCheck(created->Commit(STGC_DEFAULT));
        }
        std::filesystem::rename(FsPath(temporary), FsPath(path), ec);
        if (ec)
            throw CMyException(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), "hr", kSource, 718);
    }
    catch (...)
    {
        std::filesystem::remove(FsPath(temporary), ec);
        m_revision = revision;
        m_cutMarks.changed = marksChanged;
        throw;
    }
    return true;
}

bool CDesignTemplate::SaveAs(void* parent)
{
    if (!m_open)
        return false;
    DesignLocation chosen;
    if (!ChooseDesignFile(parent, QStringLiteral("Save job"), GetKind(), true, chosen))
        return false;
    return SaveAsPath(chosen.path);
}

bool CDesignTemplate::SaveAsPath(const QString& path)
{
    if (!m_open)
        return false;
    const DesignLocation chosen(path);
    // Paths are compared in canonical form, so another spelling of the same file is still a save
    // in place, which leaves layouts never loaded where they are.
    if (m_location.kind != DesignLocation::kNone && chosen == m_location)
    {
        // The file the design came from: a save in place.
        const int32_t revision = m_revision;
        const bool marksChanged = m_cutMarks.changed;
        const StorageLock lock(*this);
        try
        {
            WriteContents(m_storage.Get());
            ComCheck(m_storage->Commit(STGC_DEFAULT));
        }
        catch (...)
        {
            m_storage->Revert();
            m_revision = revision;
            m_cutMarks.changed = marksChanged;
            throw;
        }
    }
    else
    {
        SaveToNewFile(path, m_location.kind != DesignLocation::kNone);
        // Reached only once the new file is in place. This object created it and copied the
        // layouts still unloaded into it, so later loads and saves can turn to it even when the
        // old file was read-only.
        m_readOnly = false;
        m_location = chosen;
    }
    SetModified(false);
    Fire(DesignFileSaveEvent());
    return true;
}

// ---- opening by file

std::unique_ptr<CDesignTemplate> OpenDesignTemplate(const DesignLocation& location, bool editMode,
                                                    bool strict)
{
    // The file is opened twice: here to learn the kind from the header, then by the object made
    // for that kind. The block releases the first storage before the second open.
    DesignHeader header;
    {
        const ComPtr<IStorage> storage = OpenDesignStorage(location, editMode, strict);
        if (storage)
            header = ReadDesignHeader(storage.Get(), strict);
    }
    if (header.kind == -1)
        return nullptr;
    // A refused template and a kind for which no object is made end alike: null, or E_FILE_INVALID
    // when strict.
    std::unique_ptr<CDesignTemplate> design =
        (header.flags & kDesignFlagRefused) ? nullptr : CreateDesignTemplate(header.kind);
    if (!design)
    {
        if (strict)
            throw CMyException(E_FILE_INVALID, "E_FILE_INVALID", kSource, 466);
        return nullptr;
    }
    // Open applies its checks strictly, so it can throw even when `strict` is false.
    design->Open(location, editMode); // a failure deletes the new object
    return design;
}

std::unique_ptr<CDesignTemplate> ChooseAndOpenDesignTemplate(void* parent, bool editMode)
{
    DesignLocation chosen;
    if (!ChooseDesignFile(parent, QStringLiteral("Open job"), -1, false, chosen))
        return nullptr;
    return OpenDesignTemplate(chosen, editMode, true);
}

std::unique_ptr<CDesignTemplate> ChooseAndOpenDesignOfKind(int kind, void* parent, bool editMode)
{
    std::unique_ptr<CDesignTemplate> design = CreateDesignTemplate(kind);
    // Null stands for a kind that gives no object or a dialog that was cancelled; a file that
    // fails to open throws instead.
    if (!design || !design->OpenWithDialog(parent, editMode))
        return nullptr;
    return design;
}
