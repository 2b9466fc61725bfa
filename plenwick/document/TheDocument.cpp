// The job document: back-end registry and switching, signal relay, events and own operations.
#include "plenwick/document/TheDocument.h"

#include "plenwick/document/DocumentLogInternal.h"
#include "plenwick/document/DocumentRuntime.h"
#include "shared/foundation/MyException.h"

#include <QMetaMethod>

#include <map>

namespace
{
// Stands between the program and the job's back end: it makes back ends from registered factories,
// attaches one at a time and passes operations to it. SetBackEnd connects the back end's signals
// to the matching ones of the document, and ReleaseBackEnd undoes that before dropping the
// reference. Factories must be registered before a back end is needed, and operations that go
// through BackEnd() throw while none is attached. OpenFile swaps the back end when the path needs
// another kind. The registry, connection check and close hook are shared by the process's
// documents.
struct BackEndKindEntry
{
    std::type_index type;
    CTheDocument::BackEndFactory factory;
};

std::map<int, BackEndKindEntry>& Registry()
{
    // A local static is built on first use, so registering from another file's static initialiser
    // works whatever the initialisation order.
    static std::map<int, BackEndKindEntry> registry;
    return registry;
}

std::function<bool()>& ConnectionCheck()
{
    static std::function<bool()> check;
    return check;
}

std::function<void()>& CloseHook()
{
    static std::function<void()> hook;
    return hook;
}

int PreferredKindFromJobTypes(int jobTypes)
{
    switch (jobTypes)
    {
    case 0:
    case 2:
        return BackEndDatabase;
    case 1:
    case 3:
        return BackEndJobFile;
    default:
        return BackEndNone;
    }
}
} // namespace

bool IsDatabaseJobPath(const QString& path)
{
    // The prefix is matched with its case: "sql:jobs" counts as a job file.
    return path.startsWith(QLatin1String("SQL:"));
}
bool IsJobFilePath(const QString& path)
{
    return !IsDatabaseJobPath(path);
}

// ---- TheDocumentSignals

TheDocumentSignals::TheDocumentSignals() : QObject(nullptr) {}

TheDocumentSignals::~TheDocumentSignals()
{
    ReleaseBackEnd();
}

void TheDocumentSignals::SetBackEnd(std::shared_ptr<CTheDocumentImpl> backEnd)
{
    if (backEnd == m_backEnd)
        return;
    // The old back end goes before the new one is connected, so a throw below leaves none
    // attached, since m_backEnd is set after the loop.
    ReleaseBackEnd();
    if (backEnd)
    {
        // Every signal the back end declares below QObject, its base class's included, is
        // relayed by the signal of the same signature here.
        const QMetaObject* source = backEnd->metaObject();
        const QMetaObject* target = metaObject();
        for (int i = QObject::staticMetaObject.methodCount(); i < source->methodCount(); ++i)
        {
            const QMetaMethod signal = source->method(i);
            if (signal.methodType() != QMetaMethod::Signal)
                continue;
            // A back-end signal with no counterpart of the same signature is skipped without an
            // error.
            const int index = target->indexOfSignal(signal.methodSignature().constData());
            if (index < 0)
                continue;
            if (!QObject::connect(backEnd.get(), signal, this, target->method(index), Qt::AutoConnection))
            {
                // Takes back the connections made by earlier rounds, so that a half-connected back
                // end cannot fire into the document.
                QObject::disconnect(backEnd.get(), nullptr, this, nullptr);
                throw CMyException(E_FAIL, QStringLiteral("Cannot relay the back end's signal ") +
                                               QString::fromLatin1(signal.methodSignature()));
            }
        }
    }
    m_backEnd = std::move(backEnd);
}

CTheDocumentImpl& TheDocumentSignals::BackEnd(const char* operation) const
{
    if (!m_backEnd)
        throw CMyException(E_HANDLE, QStringLiteral("No job back end: %1 needs a job file or a database job.")
                                         .arg(QString::fromLatin1(operation)));
    return *m_backEnd;
}

void TheDocumentSignals::ReleaseBackEnd()
{
    if (!m_backEnd)
        return;
    QObject::disconnect(m_backEnd.get(), nullptr, this, nullptr);
    // The member is emptied first, so code that runs during the back end's destruction finds no
    // back end instead of one half destroyed.
    std::shared_ptr<CTheDocumentImpl> old = std::move(m_backEnd);
    m_backEnd.reset();
    old.reset(); // destroys the back end when this was the last reference
}

// ---- registry

void CTheDocument::RegisterBackEnd(int kind, std::type_index type, BackEndFactory factory)
{
    Registry().insert_or_assign(kind, BackEndKindEntry{type, std::move(factory)});
}

void CTheDocument::UnregisterBackEnds()
{
    Registry().clear();
}

void CTheDocument::SetDatabaseConnectionCheck(std::function<bool()> check)
{
    ConnectionCheck() = std::move(check);
}

void CTheDocument::SetCloseHook(std::function<void()> hook)
{
    CloseHook() = std::move(hook);
}

bool CTheDocument::CanMakeBackEnd(int kind)
{
    auto it = Registry().find(kind);
    return it != Registry().end() && it->second.factory;
}

std::shared_ptr<CTheDocumentImpl> CTheDocument::MakeBackEnd(int kind)
{
    auto it = Registry().find(kind);
    if (it == Registry().end() || !it->second.factory)
        throw CMyException(E_NOTIMPL, QStringLiteral("No back end of kind %1").arg(kind));
    // The factory gets this document; a null result is reported like an unregistered kind.
    std::shared_ptr<CTheDocumentImpl> backEnd = it->second.factory(this);
    if (!backEnd)
        throw CMyException(E_NOTIMPL, QStringLiteral("No back end of kind %1").arg(kind));
    return backEnd;
}

// ---- construction

CTheDocument::CTheDocument(int kind, int jobTypes) : m_preferredKind(PreferredKindFromJobTypes(jobTypes))
{
    // With another kind the document starts without a back end; OpenFile or SetBackEndType can
    // attach one later.
    if (kind == BackEndDatabase || kind == BackEndJobFile)
        SetBackEnd(MakeBackEnd(kind));
}

CTheDocument::~CTheDocument()
{
    // Released here and not left to the base destructor: the factory was given this document, and
    // by then its derived part would be gone.
    ReleaseBackEnd();
    DisconnectAll();
}

int CTheDocument::GetBackEndType() const
{
    if (!m_backEnd)
        return BackEndNone;
    const CTheDocumentImpl& backEnd = *m_backEnd;
    // typeid of the dereferenced object gives its run-time class. The match is exact, so an
    // unregistered class derived from a registered one gives BackEndNone.
    const std::type_index type(typeid(backEnd));
    for (const auto& [kind, entry] : Registry())
        if (entry.type == type)
            return kind;
    return BackEndNone;
}

bool CTheDocument::SetBackEndType(int kind)
{
    // Without the m_backEnd test, asking for BackEndNone while nothing is attached would count as
    // success.
    if (GetBackEndType() == kind && m_backEnd)
        return true;
    if (kind != BackEndDatabase && kind != BackEndJobFile)
        return false;
    // With no check installed, a database back end is refused.
    if (kind == BackEndDatabase && !(ConnectionCheck() && ConnectionCheck()()))
        return false;
    try
    {
        // MakeBackEnd runs before SetBackEnd, so a factory that fails leaves the present back end
        // attached.
        SetBackEnd(MakeBackEnd(kind));
        return true;
    }
    catch (...)
    {
        LogSwallowedException(DocumentLog(), "the back end was not made");
        return false;
    }
}

bool CTheDocument::OpenFile(const QString& path, int flags)
{
    const int needed = IsDatabaseJobPath(path) ? BackEndDatabase : BackEndJobFile;
    // A back end of the needed kind is kept and asked to open the path itself; nothing is closed
    // here in that case.
    if (!m_backEnd || GetBackEndType() != needed)
    {
        // A kind this run cannot make fails before anything is closed: the open job stays.
        if (!CanMakeBackEnd(needed))
            throw CMyException(E_NOTIMPL, QStringLiteral("No back end of kind %1").arg(needed));
        // A back end that cannot close (its pending work could not be written) keeps its job.
        if (m_backEnd && m_backEnd->IsOpen() && !m_backEnd->Close())
            return false;
        // Attaching drops the document's reference: the old back end is destroyed here,
        // before the new one opens the job.
        SetBackEnd(MakeBackEnd(needed));
    }
    m_chromaKeyUndo.Clear(); // the undo history belongs to one job
    return m_backEnd->OpenFile(path, flags);
}

bool CTheDocument::Close()
{
    const bool closed = BackEnd("Close").Close();
    if (closed)
        m_chromaKeyUndo.Clear();
    // The hook runs after a successful close, when the undo history is already cleared.
    if (closed && CloseHook())
        CloseHook()();
    return closed;
}

bool CTheDocument::IsOpen() const
{
    return m_backEnd && m_backEnd->IsOpen();
}

bool CTheDocument::ImageExists(const ObjectID& id) const
{
    // An empty id is answered without a back end; other ids throw when none is attached.
    return !id.IsEmpty() && BackEnd("ImageExists").ImageExists(id);
}

bool CTheDocument::NewFile(const QString& path, int flags, const PropertyMap& properties, bool resetDesigns)
{
    // Fetched first so that a missing back end throws before the undo history is cleared.
    CTheDocumentImpl& backEnd = BackEnd("NewFile");
    m_chromaKeyUndo.Clear(); // the undo history belongs to one job
    return backEnd.NewFile(path, flags, properties, resetDesigns);
}

ObjectID CTheDocument::AddMask(const BitmapPtr& bitmap, const QString& code)
{
    const BitmapPtr held = bitmap; // the caller's pointer may go while the back end stores it
    return BackEnd("AddMask").AddMask(held, code);
}

QString CTheDocument::FindGraphicFileWithExtensions(const QString& name) const
{
    return BackEnd("FindGraphicFileWithExtensions").FindGraphicFileWithExtensions(name);
}

void CTheDocument::FireEvent(const Event& event)
{
    Notify(&event);
}

bool CTheDocument::GetValue(const QString* source, const QString& name, int flags, VARIANT& result, int mode)
{
    // With no back end this answers false instead of throwing as BackEnd() would.
    return m_backEnd && m_backEnd->GetInfoValue(source, name, flags, result, mode);
}

int CTheDocument::HeightFromText(const QString& text) const
{
    if (text.isEmpty())
        return 0;
    if (text.size() == 1)
    {
        const HeightSettings s = GetHeightSettings();
        // Without both codes and heights a single character is read as a height itself.
        if (s.code1.isEmpty() || s.code2.isEmpty() || s.height1.isEmpty() || s.height2.isEmpty())
            return ParseHeightText(text);
        const int h1 = ParseHeightText(s.height1);
        const int h2 = ParseHeightText(s.height2);
        const int c1 = s.code1[0].unicode();
        const int c2 = s.code2[0].unicode();
        const int c = text[0].unicode();
        // Places the character on the line through the two coded heights, multiplying before the
        // integer division to lose less. With codes A and K at 150 and 200, C gives 150 + 2 * 50 /
        // 10 = 160, and M, beyond K, gives 210. Different codes are required because their
        // difference is the divisor.
        if (h1 != 0 && h2 != 0 && h1 != h2 && c1 != c2)
            return h1 + (c - c1) * (h2 - h1) / (c2 - c1);
        return 0;
    }
    return ParseHeightText(text);
}

void CTheDocument::LoadBackgroundBitmap(BitmapPtr& bitmap, const ObjectID& id,
                                        const std::function<bool(const QString&)>& prompt)
{
    // Tries again as long as `prompt` returns true. Without a prompt, or when it declines, the
    // bitmap is null and the method returns normally; errors other than the two image-file ones go
    // to the caller.
    for (;;)
    {
        try
        {
            bitmap = LoadBackgroundBitmap(id);
            return;
        }
        catch (const CMyException& e)
        {
            if (e.Error() != E_CANNOT_FIND_IMAGE_FILE && e.Error() != E_CANNOT_OPEN_IMAGE_FILE)
                throw;
            const QString message =
                QStringLiteral("Cannot access background image file %1").arg(GetBackgroundCode(id));
            if (!prompt || !prompt(message))
            {
                bitmap = nullptr;
                return;
            }
        }
    }
}

// ---- objects by kind

ObjectID CTheDocument::GetObjectFolder(const ObjectRef& object) const
{
    switch (object.kind)
    {
    case ObjectKindFolder:
        return GetParentFolder(object.id);
    case ObjectKindSubject:
        return GetSubjectHomeFolder(object.id);
    case ObjectKindFamily:
        return GetFamilyFolder(object.id);
    case ObjectKindImage:
        return GetImageFolder(object.id);
    default:
        return ObjectID();
    }
}

bool CTheDocument::ObjectHasFolder(const ObjectRef& object) const
{
    return !GetObjectFolder(object).IsEmpty();
}

MatchSummary CTheDocument::GetObjectMatchSummary(const ObjectRef& object) const
{
    switch (object.kind)
    {
    case ObjectKindFolder:
        return GetFolderMatchSummary(object.id);
    case ObjectKindSubject:
        return GetSubjectMatchSummary(object.id);
    case ObjectKindFamily:
        return GetFamilyMatchSummary(object.id);
    // Images have no summary here and, like other kinds not listed, get a default-constructed one.
    default:
        return MatchSummary();
    }
}

PoseSet CTheDocument::GetObjectImagePoses(const ObjectRef& object) const
{
    switch (object.kind)
    {
    case ObjectKindFolder:
        return GetFolderImagePoses(object.id);
    case ObjectKindSubject:
        return GetSubjectImagePoses(object.id);
    case ObjectKindFamily:
        return GetFamilyImagePoses(object.id);
    default:
        return PoseSet();
    }
}

QString CTheDocument::GetObjectName(const ObjectRef& object)
{
    switch (object.kind)
    {
    case ObjectKindFolder:
        return GetFolderDisplayName(object.id);
    case ObjectKindSubject:
        return GetSubjectDisplayName(object.id);
    case ObjectKindFamily:
        return GetFamilyDisplayName(object.id);
    case ObjectKindImage:
        return GetImageLabel(object.id);
    default:
        return QString();
    }
}

// ---- field lists and tag sets

DetailsFields CTheDocument::GetFileFields() const
{
    // The field lists and tag sets are taken from the setup at each call, so callers see the setup
    // in force at that moment.
    return GetDetailsSetup().fileFields;
}
DetailsFields CTheDocument::GetFolderFields() const
{
    return GetDetailsSetup().folderFields;
}
DetailsFields CTheDocument::GetSubjectFields() const
{
    return GetDetailsSetup().subjectFields;
}
DetailsFields CTheDocument::GetFamilyFields() const
{
    return GetDetailsSetup().familyFields;
}
DetailsFields CTheDocument::GetImageFields() const
{
    return GetDetailsSetup().imageFields;
}
DetailsTags CTheDocument::GetFolderTagSet() const
{
    return GetDetailsSetup().folderTags;
}
DetailsTags CTheDocument::GetSubjectTagSet() const
{
    return GetDetailsSetup().subjectTags;
}
DetailsTags CTheDocument::GetFamilyTagSet() const
{
    return GetDetailsSetup().familyTags;
}
DetailsTags CTheDocument::GetImageTagSet() const
{
    return GetDetailsSetup().imageTags;
}

// ---- document users

CTheDocumentUser::CTheDocumentUser(CTheDocument* document) : m_document(document)
{
    // A null document is allowed and leaves the user unconnected.
    if (m_document)
        m_document->Connect(this);
}

CTheDocumentUser::~CTheDocumentUser()
{
    // Keeps the document from notifying a user that no longer exists; the document must still be
    // alive here.
    if (m_document)
        m_document->Disconnect(this);
}
