// The template's version map: names, loading, the version commands, and writing and copying the
// layouts into a file's image store; its cut marks.
#include "shared/design/Design.h"

#include "platform/com/ComError.h"
#include "shared/foundation/ArchiveStream.h"

namespace
{
constexpr const char* kImagesSource = "DesignImages";
constexpr const char* kCutMarksSource = "DesignCutMarks";

ComPtr<jvxImage::IComposite> NewComposite()
{
    ComPtr<IUnknown> made;
    HRESULT hr = CoCreateInstance(jvxImage::CLSID_Composite, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid,
                                  made.ReleaseAndGetVoidAddress());
    if (SUCCEEDED(hr))
        hr = OleRun(made.Get());
    ComPtr<jvxImage::IComposite> composite = SUCCEEDED(hr) ? made.As<jvxImage::IComposite>() : nullptr;
    if (!composite)
        throw CMyException(FAILED(hr) ? hr : E_NOINTERFACE, "hr", kImagesSource, 853);
    return composite;
}

// Gives a separate object made by the layout's own Copy. A null layout throws E_POINTER, so a
// caller that assigns the result keeps its old value when the source was never loaded.
ComPtr<jvxImage::IComposite> CopyOf(const ComPtr<jvxImage::IComposite>& layout)
{
    if (!layout)
        _com_issue_error(E_POINTER);
    ComPtr<jvxImage::IComposite> copy;
    ComCheck(layout->Copy(copy.ReleaseAndGetAddressOf()));
    return copy;
}
} // namespace

CDesignTemplate::CDesignTemplate() = default;

CDesignTemplate::~CDesignTemplate()
{
    // The layouts are released before the root storage, whatever order the members are declared
    // in.
    m_versions.clear();
    m_storage.Reset();
}

// ---- names

const char16_t* CDesignTemplate::GetVersionName(int version) const
{
    // The index is the version number: 0 gives "Default", 3 gives null. These strings are the
    // element names inside saved files, so changing one would make ReadVersionIndex miss the
    // layouts stored under the old name.
    static const char16_t* const names[] = {u"Default", u"Preview", u"Customer"};
    return version >= 0 && version <= 2 ? names[version] : nullptr;
}

const char16_t* CDesignTemplate::GetHorizontalVersionName(int version) const
{
    static const char16_t* const names[] = {u"Horizontal", u"Preview-Horizontal", u"Customer-Horizontal"};
    return version >= 0 && version <= 2 ? names[version] : nullptr;
}

const char16_t* CDesignTemplate::GetVerticalVersionName(int version) const
{
    static const char16_t* const names[] = {u"Vertical", u"Preview-Vertical", u"Customer-Vertical"};
    return version >= 0 && version <= 2 ? names[version] : nullptr;
}

// ---- versions

bool CDesignTemplate::HasVersion(int version) const
{
    return m_versions.count(version) != 0;
}

bool CDesignTemplate::HasOrientationVersions(int version)
{
    const auto it = m_versions.find(version);
    return it != m_versions.end() && it->second.orientation;
}

// Shared body of the three image getters; `field` selects the member of the entry that serves as
// the cache. Outside edit mode, `fresh` loads from the file again and leaves the entry alone. In
// edit mode `fresh` is ignored once the layout is loaded, so that edits and saves meet in the same
// object. A version outside 0 to 2 has a null name and gives a null layout.
ComPtr<jvxImage::IComposite> CDesignTemplate::GetLayout(const char16_t* name,
                                                        ComPtr<jvxImage::IComposite> VersionEntry::*field,
                                                        int version, bool fresh)
{
    if (!name)
        return {};
    if (!m_editMode && fresh)
        return LoadVersionImage(name, true);
    VersionEntry& entry = Entry(version);
    if (!(entry.*field))
        entry.*field = LoadVersionImage(name, m_editMode || fresh);
    return entry.*field;
}

ComPtr<jvxImage::IComposite> CDesignTemplate::GetVersionImage(int version, bool fresh)
{
    return GetLayout(GetVersionName(version), &VersionEntry::main, version, fresh);
}

ComPtr<jvxImage::IComposite> CDesignTemplate::GetHorizontalImage(int version, bool fresh)
{
    return GetLayout(GetHorizontalVersionName(version), &VersionEntry::horizontal, version, fresh);
}

ComPtr<jvxImage::IComposite> CDesignTemplate::GetVerticalImage(int version, bool fresh)
{
    return GetLayout(GetVerticalVersionName(version), &VersionEntry::vertical, version, fresh);
}

// Splits the main layout in two: a copy serves its own direction, and an empty layout with swapped
// sides serves the other. A main layout 100 wide and 60 high becomes the horizontal one beside an
// empty vertical one of 60 by 100; a square becomes the vertical one. The main layout must be
// loaded already, or E_POINTER is thrown.
void CDesignTemplate::MakeOrientationVersions(int version)
{
    const auto it = m_versions.find(version);
    if (it == m_versions.end())
        return;
    VersionEntry& entry = it->second;
    ComPtr<jvxImage::IComposite> empty = NewComposite();
    if (!entry.main)
        _com_issue_error(E_POINTER);
    LayoutSize size;
    ComCheck(entry.main->GetSize(&size));
    LayoutSize turned = size;
    std::swap(turned.width, turned.height);
    ComCheck(empty->SetSize(&turned));
    // The last COM call of the split; the entry is changed only after it, so a failure leaves the
    // version as it was.
    ComPtr<jvxImage::IComposite> copy = CopyOf(entry.main);
    if (size.height >= size.width)
    {
        entry.horizontal = empty;
        entry.vertical = copy;
    }
    else
    {
        entry.vertical = empty;
        entry.horizontal = copy;
    }
    entry.main.Reset();
    entry.orientation = true;
    SetModified();
}

// Turns the version back into a single layout and drops the vertical variant. The horizontal
// layout must be loaded already: otherwise CopyOf throws while both variants are still in place.
void CDesignTemplate::KeepHorizontalVersion(int version)
{
    VersionEntry& entry = Entry(version);
    entry.main = CopyOf(entry.horizontal);
    entry.horizontal.Reset();
    entry.vertical.Reset();
    entry.orientation = false;
    SetModified();
}

void CDesignTemplate::KeepVerticalVersion(int version)
{
    VersionEntry& entry = Entry(version);
    entry.main = CopyOf(entry.vertical);
    entry.horizontal.Reset();
    entry.vertical.Reset();
    entry.orientation = false;
    SetModified();
}

void CDesignTemplate::LoadAllOf(int version)
{
    // The layouts of the version that the file holds and that were never loaded: a copy of the
    // version must carry them, or the new version would be saved incomplete.
    if (m_location.kind == DesignLocation::kNone)
        return;
    VersionEntry& entry = Entry(version);
    if (entry.orientation)
    {
        // Called for the side effect: with `fresh` false, GetLayout keeps the loaded layout in the
        // entry, where CopyVersion picks it up.
        if (!entry.horizontal)
            GetHorizontalImage(version, false);
        if (!entry.vertical)
            GetVerticalImage(version, false);
    }
    else if (!entry.main)
    {
        GetVersionImage(version, false);
    }
}

void CDesignTemplate::CopyVersion(int to)
{
    // This has to come first, because the null tests below cannot tell a layout that does not
    // exist from one that is still only in the file.
    LoadAllOf(kVersionDefault);
    VersionEntry& from = Entry(kVersionDefault);
    VersionEntry& target = Entry(to);
    if (from.main)
        target.main = CopyOf(from.main);
    if (from.horizontal)
        target.horizontal = CopyOf(from.horizontal);
    if (from.vertical)
        target.vertical = CopyOf(from.vertical);
    target.orientation = from.orientation;
    SetModified();
}

void CDesignTemplate::MakePreviewVersion()
{
    CopyVersion(kVersionPreview);
}

void CDesignTemplate::MakeCustomerVersion()
{
    CopyVersion(kVersionCustomer);
}

void CDesignTemplate::DiscardPreviewVersion()
{
    // Only the entry goes here. The elements in the file stay until the next save, when
    // WriteVersionsInto removes the names of a version without an entry.
    m_versions.erase(kVersionPreview);
    SetModified();
}

void CDesignTemplate::DiscardCustomerVersion()
{
    m_versions.erase(kVersionCustomer);
    SetModified();
}

// ---- the image store

void CDesignTemplate::ReadVersionIndex(IStorage* storage)
{
    // Records which versions the file has without loading a layout. The main name wins when both
    // forms are stored, and variants count only as a pair: "Horizontal" with neither "Vertical"
    // nor "Default" makes no entry for version 0.
    const ComPtr<jvxImage::IImageStore> store = OpenImageStore(storage, false);
    for (int version = 0; version <= 2; ++version)
    {
        const char16_t* name = GetVersionName(version);
        if (!name)
            continue;
        const char16_t* horizontal = GetHorizontalVersionName(version);
        const char16_t* vertical = GetVerticalVersionName(version);
        if (StoreHas(store.Get(), name))
            m_versions[version].orientation = false;
        else if (horizontal && vertical && StoreHas(store.Get(), horizontal) &&
                 StoreHas(store.Get(), vertical))
            m_versions[version].orientation = true;
    }
}

ComPtr<jvxImage::IComposite> CDesignTemplate::LoadVersionImage(const char16_t* name, bool plain)
{
    const StorageLock lock(*this);
    if (!HasImageStore(m_storage.Get()))
        throw CMyException(E_FAIL, "E_FAIL", kImagesSource, 995);
    const ComPtr<jvxImage::IImageStore> store = OpenImageStore(m_storage.Get(), false);
    const ComPtr<IUnknown> element = LoadStoreElement(store.Get(), name, plain);
    return element.As<jvxImage::IComposite>();
}

// Makes the store match the version map. Removing the names that a version no longer uses matters
// for more than room: a "Default" left beside "Horizontal" and "Vertical" would make
// ReadVersionIndex take the version for one without variants at the next open.
void CDesignTemplate::WriteVersionsInto(jvxImage::IImageStore* store, jvxImage::IImageStore* oldStore)
{
    // A layout never loaded stays in the store it is in; written into another file it is
    // copied from the old one.
    auto put = [&](const char16_t* name, const ComPtr<jvxImage::IComposite>& layout)
    {
        if (!name)
            return;
        if (layout)
            PutStoreElement(store, name, layout.Get());
        else if (oldStore && StoreHas(oldStore, name))
            PutStoreElement(store, name, LoadStoreElement(oldStore, name, true).Get());
    };
    for (int version = 0; version <= 2; ++version)
    {
        const char16_t* name = GetVersionName(version);
        if (!name)
            continue;
        const char16_t* horizontal = GetHorizontalVersionName(version);
        const char16_t* vertical = GetVerticalVersionName(version);
        const auto it = m_versions.find(version);
        if (it == m_versions.end())
        {
            RemoveStoreElement(store, name);
            RemoveStoreElement(store, horizontal);
            RemoveStoreElement(store, vertical);
        }
        else if (it->second.orientation)
        {
            put(horizontal, it->second.horizontal);
            put(vertical, it->second.vertical);
            RemoveStoreElement(store, name);
        }
        else
        {
            put(name, it->second.main);
            RemoveStoreElement(store, horizontal);
            RemoveStoreElement(store, vertical);
        }
    }
}

void CDesignTemplate::WriteVersionImages(IStorage* storage)
{
    const ComPtr<jvxImage::IImageStore> store = OpenImageStore(storage, true);
    // No old store is needed: in a save in place the layouts not loaded are already in this store,
    // and a template without a location has no file to fetch them from.
    WriteVersionsInto(store.Get(), nullptr);
}

void CDesignTemplate::CopyVersionImagesTo(IStorage* newStorage, IStorage* oldStorage)
{
    const ComPtr<jvxImage::IImageStore> store = OpenImageStore(newStorage, true);
    const ComPtr<jvxImage::IImageStore> oldStore = OpenImageStore(oldStorage, false);
    WriteVersionsInto(store.Get(), oldStore.Get());
}

// ---- cut marks

void CDesignTemplate::SetCutMarks(const CutMarks& marks)
{
    if (m_cutMarks == marks)
        return;
    m_cutMarks.axis = marks.axis;
    m_cutMarks.ShareMarks(marks);
    m_cutMarks.unit = marks.unit;
    // Without this flag, the unforced WriteCutMarks of a save in place would skip the stream.
    m_cutMarks.changed = true;
    SetModified();
}

void CDesignTemplate::ReadCutMarks(IStorage* storage)
{
    ComPtr<IStream> stream;
    const HRESULT hr = storage->OpenStream(u"@CutMarks", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                           stream.ReleaseAndGetAddressOf());
    // A file without the stream is valid, since its marks were never saved; marks held from before
    // are reset so that they do not pass for the file's own.
    if (hr == STG_E_FILENOTFOUND)
    {
        m_cutMarks.Reset();
        return;
    }
    if (FAILED(hr))
        throw CMyException(hr, "hr", kCutMarksSource, 67);
    ArchiveStream ar(stream.Get(), ArchiveStream::Buffering::Whole);
    ::ReadCutMarks(ar, m_cutMarks);
}

void CDesignTemplate::WriteCutMarks(IStorage* storage, bool force)
{
    if (!m_cutMarks.changed && !force)
        return;
    ComPtr<IStream> stream;
    // When a template opened read-only is saved to another file, the new storage has no such
    // stream yet: this open then fails with STG_E_FILENOTFOUND and the create below gives a
    // writable one.
    HRESULT hr = storage->OpenStream(u"@CutMarks", nullptr,
                                     (m_readOnly ? STGM_READ : STGM_READWRITE) | STGM_SHARE_EXCLUSIVE, 0,
                                     stream.ReleaseAndGetAddressOf());
    if (hr == STG_E_FILENOTFOUND)
        hr = storage->CreateStream(u"@CutMarks", STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0,
                                   stream.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        throw CMyException(hr, "hr", kCutMarksSource, 48);
    ArchiveStream ar(stream.Get());
    ::WriteCutMarks(ar, m_cutMarks);
    // Flushed before the flag is cleared, so an exception while writing keeps the marks due for
    // the next save. The root is committed only later, which is why the save functions put the
    // flag back when a following step fails.
    ar.Flush();
    m_cutMarks.changed = false;
}
