// The database back end's object: construction, destruction, the caches' reset and the
// operations that only read or write its own members.
#include "plenwick/database/backend/DocumentSQL.h"

#include "plenwick/database/DatabaseJobPath.h"
#include "plenwick/database/MySql.h"
#include "plenwick/database/SqlServer.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"
#include "plenwick/database/backend/KeyBarcodeSinkInternal.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/EventSource.h"
#include "shared/foundation/MyException.h"

// Never returns: an operation that calls it ends there with E_NOTIMPL.
void NotYetInDatabase(const char* operation)
{
    throw CMyException(E_NOTIMPL, QByteArray(operation) + " is not available for database jobs yet");
}

// The primary-first option is read once here, so a later change of the option does not reach this
// object by itself. The event sink is declared last in the class and so destroyed first, while the
// members it may use still exist.
CTheDocumentSQL::CTheDocumentSQL(std::shared_ptr<sql::Server> server, CTheDocument* owner)
    : CImageRecordBackEnd(owner), m_primaryImageFirst(GetOptions().primaryIsFirst),
      m_statements(std::make_unique<StatementCache>(std::move(server))),
      m_eventSink(std::make_unique<MyEventSink>(*this))
{
    SetUpImageCache();
    if (EventSource* program = ProgramEventSource())
        program->Connect(m_eventSink.get());
}

// Without this the deferred writer's list would keep a pointer to a destroyed object and the next
// tick would call it.
CTheDocumentSQL::~CTheDocumentSQL()
{
    ForgetDeferredWrites(); // writes nothing
}

// Pending rows are kept in `m_matches` and `m_images`, both reset below, so a caller that wants
// them written must call FlushDeferredWrites first. Leaving the waiting list comes first, so the
// timer has no claim on a document whose caches are being emptied.
void CTheDocumentSQL::ResetJobCaches()
{
    ForgetDeferredWrites();
    m_hasAuxiliary = false;
    m_auxiliaryName.clear();
    m_auxiliaryPath.clear();
    m_auxiliary.Reset();
    m_accountCode.Reset();
    m_workspaceCode.Reset();
    m_seasonCode.Reset();
    m_offerCode.Reset();
    m_offer = Offer();
    // The empty offer only holds the place; the mark says that it must be read before use.
    m_offerStale = true;
    m_imageCache.Clear();
    m_graphicsScreen.Clear();
    m_graphicsFull.Clear();
    m_maskImageCache.Clear();
    m_fullMaskImageCache.Clear();
    m_masks.Reset();
    m_backgroundScreen.Clear();
    m_backgroundFull.Clear();
    m_backgroundCaches.Reset();
    m_graphicCaches.Reset();
    // Job lifecycle and colour profiles
    m_selectedQueue.clear();
    m_colorProfiles.clear();
    m_aspectRatios.clear();
    m_matches.Reset();
    m_images.Reset();
    m_details.Reset();
    m_folders.Reset();
    m_families.Reset();
    m_subjects.Reset(); // the name keys and the ID index last
}

// The server reports 0 when a statement generated no id. That throws here, so that "0" never
// passes for the id of an object; LastInsertIdText gives an empty text in the same case.
ObjectID InsertedId(const sql::Result& result)
{
    const int64_t id = result.InsertId();
    if (id <= 0)
        throw sql::MySql::Error("MySQL Error (0): the server gave the new row no id", 0);
    return ObjectID(QString::number(id));
}

// Empty text is stored as NULL, so the two cannot be told apart when read back. Where an empty
// text has a meaning of its own, as for tags, KeepEmpty is used instead.
sql::Value TextOrNull(const QString& text)
{
    return text.isEmpty() ? sql::Value() : sql::Value(text);
}

// A default-made value is NULL and stays so when there are no bytes.
sql::Value BlobOrNull(const QByteArray& bytes)
{
    sql::Value value;
    if (!bytes.isEmpty())
        value.SetBytes(bytes);
    return value;
}

int16_t Flag(bool on)
{
    return on ? 1 : 0;
}

QString CTheDocumentSQL::LastInsertIdText() const
{
    const int64_t id = Server().LastInsertId();
    return id == 0 ? QString() : QString::number(id);
}

// ---- Trivial operations of the table

bool CTheDocumentSQL::SaveModified()
{
    return true;
}

bool CTheDocumentSQL::IsOpen() const
{
    return m_isOpen;
}

bool CTheDocumentSQL::IsReadOnly() const
{
    return m_isReadOnly;
}

bool CTheDocumentSQL::IsBusy() const
{
    return false;
}

bool CTheDocumentSQL::IsPrimaryImageFirst() const
{
    return m_primaryImageFirst;
}

QString CTheDocumentSQL::GetPathName() const
{
    return IsOpen() ? MakeDatabaseJobPath(m_jobName, m_jobId) : QString();
}

QString CTheDocumentSQL::GetTitle() const
{
    return IsOpen() ? m_jobName : QString();
}

QString CTheDocumentSQL::GetFileName() const
{
    return GetTitle();
}

// Setting the same folder again fires nothing. The member changes before the event, so a listener
// that asks for the folder gets the new one.
void CTheDocumentSQL::SetTemplateFolder(const QString& folder)
{
    if (folder == m_templateFolder)
        return;
    m_templateFolder = folder;
    FireEvent(TemplateFolderEvent(m_templateFolder));
}

// Points at the member itself: the pointer holds as long as this object and shows later changes
// too.
const QString* CTheDocumentSQL::GetTemplateFolderPath() const
{
    return &m_templateFolder;
}

void CTheDocumentSQL::FlushImageCache()
{
    m_imageCache.DropProcessedImages();
}

// Only the full-size caches are emptied; the screen-size graphics and masks stay until
// ResetJobCaches.
void CTheDocumentSQL::FlushGraphicCaches()
{
    m_graphicsFull.Clear();
    m_fullMaskImageCache.Clear();
}

// The job's design collection, made on first use and kept for the life of the back end.
CDesigns* CTheDocumentSQL::GetDesigns() const
{
    if (!m_designs)
        m_designs = CreateJobDesignCatalogue();
    return m_designs.get();
}
