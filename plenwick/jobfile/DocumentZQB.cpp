// CTheDocumentZQB: construction, the job's own settings and texts, the storage and stream
// functions, and the hooks of the kinds of job data that are not kept yet.
#include "plenwick/jobfile/DocumentZQB.h"

#include "plenwick/details/values/UniqueKey.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/jobfile/JobFilePropertiesUi.h"
#include "plenwick/jobfile/JobFileStrings.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/MyException.h"
#include "shared/foundation/PathFunctions.h"

#include <algorithm>
#include <utility>

namespace
{
std::u16string Ole(const QString& text)
{
    return text.toStdU16String();
}

[[noreturn]] void ThrowHr(HRESULT hr, int line)
{
    throw CMyException(hr, "hr", kJobFileSourceName, line);
}

// The preview budget of a job that was given none: the program's default for new job files.
uint32_t DefaultPreviewSize()
{
    return static_cast<uint32_t>(std::max(GetOptions().defaultPreviewSize, 0));
}
} // namespace

CTheDocumentZQB::CTheDocumentZQB(CTheDocument* owner) : CImageRecordBackEnd(owner)
{
    m_attributes.primaryIsFirst = GetOptions().primaryIsFirst;
    m_attributes.previewBitmapSize = DefaultPreviewSize();
    m_attributes.aspectRatios = AspectRatios();
    SetUpImageCache();
}

// A back end dropped with an untitled job still open (the program's exit drops the document
// without closing it) deletes the job's temporary file, as closing the job would; the other
// members go as they are.
CTheDocumentZQB::~CTheDocumentZQB()
{
    DeleteTemporaryFile();
}

QString CTheDocumentZQB::GetOrMakeFileKey()
{
    if (m_key.isEmpty())
    {
        m_key = RandomUserKey();
        SetDirty();
    }
    return m_key;
}

QString CTheDocumentZQB::RenewFileKey()
{
    m_key = RandomUserKey();
    SetDirty();
    return m_key;
}

QByteArray CTheDocumentZQB::GetFileGID() const
{
    return GidFromBytes(m_gid.data());
}

bool CTheDocumentZQB::HasIndexedImages(int imageType) const
{
    return imageType == IndividualImageType && m_attributes.indexed;
}

QString CTheDocumentZQB::GetPathName() const
{
    return m_open ? m_path : QString();
}

QString CTheDocumentZQB::GetTitle() const
{
    if (!m_open)
        return {};
    return m_path.isEmpty() ? JobFileString(1391) : FileTitleOf(m_path);
}

QString CTheDocumentZQB::GetFileName() const
{
    if (!m_open)
        return {};
    return m_path.isEmpty() ? JobFileString(1391) : FileNameOf(m_path);
}

int CTheDocumentZQB::GetDraftSize(int) const
{
    return static_cast<int>(m_attributes.previewBitmapSize);
}

// The image views in code order.
ImageViewList CTheDocumentZQB::GetImageViews() const
{
    ImageViewList views;
    for (const auto& [code, id] : m_imageViews)
        views.append(ImageView{id, code});
    return views;
}

// Enters a new view id under `code` (replacing the id of a code equal ignoring case).
ObjectID CTheDocumentZQB::AddImageView(const QString& code)
{
    const ObjectID id(NewUniqueKey());
    m_imageViews.erase(code);
    m_imageViews.emplace(code, id);
    SetDirty();
    FireEvent(ImageViewsChangeEvent());
    return id;
}

namespace
{
void EraseFirstView(ImageViewMap& views, const ObjectID& viewId)
{
    for (auto it = views.begin(); it != views.end(); ++it)
    {
        if (it->second == viewId)
        {
            views.erase(it);
            return;
        }
    }
}
} // namespace

// Moves the view to `code`; a view id no entry holds is entered under the code.
void CTheDocumentZQB::RenameImageView(const ObjectID& viewId, const QString& code)
{
    EraseFirstView(m_imageViews, viewId);
    m_imageViews.erase(code);
    m_imageViews.emplace(code, viewId);
    SetDirty();
}

void CTheDocumentZQB::DeleteImageView(const ObjectID& viewId)
{
    EraseFirstView(m_imageViews, viewId);
    SetDirty();
}

void CTheDocumentZQB::SetHeightSettings(const HeightSettings& settings)
{
    m_heightSettings = settings;
    SetDirty();
    FireEvent(HeightSettingsChangeEvent());
}

void CTheDocumentZQB::SetTemplateFolder(const QString& folder)
{
    if (folder == m_attributes.templateFolder)
        return;
    m_attributes.templateFolder = folder;
    FireEvent(TemplateFolderEvent(folder));
}

namespace
{
JobFilePropertiesEditor& PropertiesEditor()
{
    static JobFilePropertiesEditor editor;
    return editor;
}
} // namespace

JobFilePropertiesEditor SetJobFilePropertiesEditor(JobFilePropertiesEditor editor)
{
    return std::exchange(PropertiesEditor(), std::move(editor));
}

// The application's properties sheet edits the numbering and the bitmap budgets; without it
// (or on Cancel) nothing changes.
bool CTheDocumentZQB::EditProperties(QWidget* parent)
{
    const JobFilePropertiesEditor& editor = PropertiesEditor();
    if (!editor)
        return false;
    JobFileProperties values;
    values.indexed = m_attributes.indexed;
    values.primaryImageFirst = m_attributes.primaryIsFirst;
    values.storedSize = static_cast<int>(m_attributes.storedBitmapSize / 1024u);
    values.previewSize = static_cast<int>(m_attributes.previewBitmapSize / 1024u);
    values.text = m_attributes.text1;
    if (!editor(parent, values))
        return false;

    if (m_attributes.indexed && !values.indexed)
        RenumberImages(IndividualImageType, 0);
    m_attributes.indexed = values.indexed;
    m_attributes.storedBitmapSize = static_cast<uint32_t>(std::max(values.storedSize, 0)) * 1024u;
    m_attributes.previewBitmapSize = static_cast<uint32_t>(std::max(values.previewSize, 0)) * 1024u;
    if (values.primaryImageFirst != m_attributes.primaryIsFirst)
    {
        m_attributes.primaryIsFirst = values.primaryImageFirst;
        FireEvent(PrimaryImageIsFirstChangeEvent());
    }
    FireEvent(PropertiesChangeEvent());
    SetDirty();
    return true;
}

void CTheDocumentZQB::ClearStoredPaths()
{
    StripImagePaths();
    StripGraphicPaths();
}

AspectRatios CTheDocumentZQB::GetAspectRatios(int) const
{
    return m_attributes.aspectRatios;
}

void CTheDocumentZQB::FlushImageCache()
{
    m_imageCache.DropProcessedImages();
}

// ---- Storage and stream functions

ComPtr<IStream> CTheDocumentZQB::OpenSubStream(IStorage* parent, const QString& name, bool create) const
{
    if (!parent)
        ThrowHr(E_POINTER, __LINE__);
    const std::u16string oleName = Ole(name);
    const DWORD access = m_readOnly ? STGM_READ : STGM_READWRITE;
    ComPtr<IStream> stream;
    HRESULT hr = parent->OpenStream(oleName.c_str(), nullptr, STGM_SHARE_EXCLUSIVE | access, 0,
                                    stream.ReleaseAndGetAddressOf());
    if (hr == STG_E_FILENOTFOUND && !m_readOnly && create)
        hr = parent->CreateStream(oleName.c_str(), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0,
                                  stream.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        ThrowHr(hr, __LINE__);
    return stream;
}

ComPtr<IStorage> CTheDocumentZQB::OpenSubStorage(IStorage* parent, const QString& name, bool create) const
{
    if (!parent)
        ThrowHr(E_POINTER, __LINE__);
    const std::u16string oleName = Ole(name);
    const DWORD access = m_readOnly ? STGM_READ : STGM_READWRITE;
    ComPtr<IStorage> storage;
    HRESULT hr = parent->OpenStorage(oleName.c_str(), nullptr, STGM_SHARE_EXCLUSIVE | access, nullptr, 0,
                                     storage.ReleaseAndGetAddressOf());
    if (hr == STG_E_FILENOTFOUND && !m_readOnly && create)
        hr = parent->CreateStorage(oleName.c_str(), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0,
                                   storage.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        ThrowHr(hr, __LINE__);
    return storage;
}

bool CTheDocumentZQB::SubStreamExists(IStorage* parent, const QString& name)
{
    if (!parent)
        return false;
    ComPtr<IStream> stream;
    return SUCCEEDED(parent->OpenStream(Ole(name).c_str(), nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, 0,
                                        stream.ReleaseAndGetAddressOf()));
}

bool CTheDocumentZQB::SubStorageExists(IStorage* parent, const QString& name)
{
    if (!parent)
        return false;
    ComPtr<IStorage> storage;
    return SUCCEEDED(parent->OpenStorage(Ole(name).c_str(), nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ,
                                         nullptr, 0, storage.ReleaseAndGetAddressOf()));
}

HRESULT CTheDocumentZQB::RemoveSubElement(IStorage* parent, const QString& name)
{
    if (!parent)
        return E_POINTER;
    const HRESULT hr = parent->DestroyElement(Ole(name).c_str());
    return hr == STG_E_FILENOTFOUND ? S_OK : hr;
}

QString CTheDocumentZQB::ImagesStorageName(int imageType)
{
    return imageType == GroupImageType ? QStringLiteral("@Images-Group")
                                       : QStringLiteral("@Images-Individual");
}

QString CTheDocumentZQB::ImageStorageName(const ObjectID& id)
{
    QString name = QLatin1Char('-') + id.Text();
    name.replace(QLatin1Char('/'), QLatin1Char('|'));
    return name;
}

ObjectID CTheDocumentZQB::ImageIdFromStorageName(const QString& name)
{
    if (!name.startsWith(QLatin1Char('-')))
        return {};
    QString id = name.mid(1);
    id.replace(QLatin1Char('|'), QLatin1Char('/'));
    return ObjectID(id);
}

// ---- Hooks of the kinds of job data. Each kind overrides its own when its data is kept in
// the job file; until then the file's elements of that kind are left as they are, so a save
// never drops what the file holds.
