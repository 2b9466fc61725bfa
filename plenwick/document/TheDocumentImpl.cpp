// The fixed answers of the back-end base and its freeze counting.
#include "plenwick/document/TheDocumentImpl.h"

#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/TheDocument.h"

// Gives the answers of a back end that overrides nothing here: requests report failure, texts come
// back empty, and setters do nothing. Events leave by one route, FireEvent, which hands them to
// the owning document; the combined change notices and the freeze pair build on it. Freeze and
// Unfreeze share one counter, so nested calls are announced once, at the outermost level. The
// QObject parent stays null because the document holds its back end by shared_ptr, and a Qt parent
// would delete it a second time.
CTheDocumentImpl::CTheDocumentImpl(CTheDocument* owner) : QObject(nullptr), m_owner(owner) {}

CTheDocumentImpl::~CTheDocumentImpl() = default;

void CTheDocumentImpl::FireEvent(const Event& event)
{
    // Without an owner the event is dropped, so a back end can run on its own.
    if (m_owner)
        m_owner->FireEvent(event);
}

void CTheDocumentImpl::FireFamilyChange(const Event& specific)
{
    FireEvent(specific);
    FireEvent(FamilyEvent());
}

void CTheDocumentImpl::FireFolderChange(const Event& specific)
{
    FireEvent(specific);
    FireEvent(FolderEvent());
}

void CTheDocumentImpl::FireFamilyFolderChange(const Event& specific)
{
    // FireFamilyChange has already sent FamilyEvent, so only the folder notice is left to add.
    FireFamilyChange(specific);
    FireEvent(FolderEvent());
}

// ---- file and job: what a back end that does not support an operation answers

bool CTheDocumentImpl::Save()
{
    return false;
}
bool CTheDocumentImpl::SaveAs()
{
    return false;
}
bool CTheDocumentImpl::Close()
{
    return false;
}
bool CTheDocumentImpl::CloseAndCompact()
{
    return false;
}
bool CTheDocumentImpl::RemoveFile()
{
    return false;
}
bool CTheDocumentImpl::CopyFileTo(const QString&)
{
    return false;
}
void CTheDocumentImpl::SetFileActive(bool) {}
void CTheDocumentImpl::RefreshFile() {}
bool CTheDocumentImpl::IsDatabaseBackEnd() const
{
    return false;
}
bool CTheDocumentImpl::HasBackEnd() const
{
    return false;
}

// The pointer is kept, not owned: the source must outlive its use here or be replaced first. Null
// brings back the default key.
void CTheDocumentImpl::SetChromaKeyProfileSource(ChromaKeyProfileSource* source)
{
    m_chromaKeyProfileSource = source;
}

ChromaKey CTheDocumentImpl::GetProfileChromaKey(const ObjectID& imageId) const
{
    if (m_chromaKeyProfileSource)
        return m_chromaKeyProfileSource->GetProfileChromaKey(imageId);
    return ChromaKey();
}

// Unlike the other yes/no answers here, this and the two family checks default to true, whatever
// the ids, even empty ones.
bool CTheDocumentImpl::FolderCheck(const ObjectID&)
{
    return true;
}
bool CTheDocumentImpl::FamilyCheck(const ObjectID&)
{
    return true;
}
bool CTheDocumentImpl::FamilyCheck2(const ObjectID&, const ObjectID&)
{
    return true;
}

void CTheDocumentImpl::ReturnNullObject(ComPtr<IUnknown>& result)
{
    result = nullptr;
}

bool CTheDocumentImpl::CanLookupImage() const
{
    return false;
}
bool CTheDocumentImpl::LookupImage(QWidget*)
{
    return false;
}
bool CTheDocumentImpl::CanLookupSubject() const
{
    return false;
}
bool CTheDocumentImpl::LookupSubject(QWidget*)
{
    return false;
}
bool CTheDocumentImpl::CanEditImagePreviews() const
{
    return false;
}
bool CTheDocumentImpl::EditImagePreviews(int)
{
    return false;
}

void CTheDocumentImpl::SetAspectRatios(int, const AspectRatios&) {}

// -1 keeps "no count" apart from a real count of zero.
int CTheDocumentImpl::GetSaveCount() const
{
    return -1;
}
FileStamp CTheDocumentImpl::GetCreationStamp() const
{
    return FileStamp();
}
FileStamp CTheDocumentImpl::GetLastSaveStamp() const
{
    return FileStamp();
}
QString CTheDocumentImpl::GetFileAttributeText() const
{
    return QString();
}
QString CTheDocumentImpl::GetTemplateFolder() const
{
    return QString();
}
QString CTheDocumentImpl::GetFileAttributeText2() const
{
    return QString();
}
QString CTheDocumentImpl::GetFileAttributeText3() const
{
    return QString();
}
CDesigns* CTheDocumentImpl::GetDesignsConst() const
{
    return GetDesigns();
}

void CTheDocumentImpl::Freeze(int)
{
    // The count goes up before the event fires, so a handler that freezes again only nests and
    // fires nothing.
    if (m_freezeCount++ == 0)
        FireEvent(FileFreezeEvent());
}

bool CTheDocumentImpl::Unfreeze(int)
{
    if (m_freezeCount <= 0)
        return false; // an unbalanced call must not drive the count below zero
    // Freeze, Freeze, Unfreeze, Unfreeze takes the count through 1, 2, 1, 0: only the last call
    // finds 1, fires and returns true. The count is already 0 when handlers run.
    if (m_freezeCount-- == 1)
    {
        FireEvent(FileUnfreezeEvent());
        return true;
    }
    return false;
}
