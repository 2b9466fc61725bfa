// The database job's lifecycle: open, reopen, close, refresh, delete and the active mark, the
// freeze that writes pending work, and new global ids.
#include "plenwick/database/backend/DocumentSQL.h"

#include "platform/com/Guid.h"
#include "plenwick/database/DatabaseJobPath.h"
#include "plenwick/database/SqlServer.h"
#include "plenwick/database/backend/DocumentSQLInternal.h"
#include "plenwick/document/DocumentEvents.h"
#include "shared/design/Designs.h"
#include "shared/foundation/Base64.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/MyException.h"
#include "shared/foundation/UiServices.h"

#include <QFile>

namespace
{
const QString kAuxiliaryExtension = QStringLiteral(".auxiliary");

// Asks whether to go on without the auxiliary store; true only for Yes.
bool ContinueWithoutAuxiliary(const QString& question, const QString& fileName)
{
    const QString text = question + fileName + QStringLiteral("\n\nDo you want to continue without it?");
    return GetUiServices().MessageBox(text, ApplicationName(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}
} // namespace

QByteArray NewGID()
{
    GUID guid{};
    const HRESULT hr = CoCreateGuid(&guid);
    if (FAILED(hr))
        throw CMyException(hr, "hr", "DocumentSQL", __LINE__);
    return BytesToBase64Url(&guid);
}

bool CTheDocumentSQL::OpenFile(const QString& path, int flags)
{
    QString name;
    int32_t jobId = 0;
    ParseDatabaseJobPath(path, name, jobId);
    return OpenJob(jobId, flags);
}

bool CTheDocumentSQL::ReopenFile(int flags)
{
    if (!m_isOpen)
        return false;
    const int32_t jobId = m_jobId;
    const bool closed = Close();
    if (!closed)
        return closed;
    return OpenJob(jobId, flags);
}

bool CTheDocumentSQL::OpenJob(int32_t jobId, int flags)
{
    if (IsBusy())
        return false;
    if (m_isOpen && !Close())
        return false; // the open job keeps work it could not write

    // The id is bound, never written into the text.
    auto statement = m_statements->Prepare("SELECT Name,SeasonID,WorkspaceID,AccountID,OfferID,Auxiliary,"
                                           "IsPrePaid,IsPrimaryImageFirst FROM Jobs WHERE JobID=?",
                                           1);
    statement->SetParam(0, sql::Value(jobId));
    auto row = statement->Execute();
    if (!row->Next())
        return false;
    sql::Value columns[8];
    for (int column = 0; column < 8; ++column)
        row->Get(column, &columns[column]);
    row.reset();

    ResetJobCaches();
    m_jobName = columns[0].ToString();
    m_jobId = jobId;
    m_seasonId = columns[1].ToInt();
    m_workspaceId = columns[2].ToInt();
    m_accountId = columns[3].ToInt();
    m_offerId = columns[4].ToInt();
    m_isPrePaid = columns[6].ToInt() != 0;
    m_primaryImageFirst = columns[7].ToInt() != 0;
    m_jobWasOpened = false; // until this open succeeds

    if (!(flags & OpenNoAuxiliary))
    {
        const QString auxiliary = columns[5].ToString();
        if (auxiliary.isEmpty())
            OpenAuxiliaryStore(QString(), QString());
        else
        {
            const QString fileName = auxiliary + kAuxiliaryExtension;
            const QString found = FindFileInPaths(fileName);
            if (found.isEmpty())
            {
                if (!ContinueWithoutAuxiliary(QStringLiteral("Cannot find auxiliary file: "), fileName))
                    return false;
            }
            else if (!OpenAuxiliaryStore(auxiliary, found))
            {
                if (!ContinueWithoutAuxiliary(QStringLiteral("Cannot open auxiliary file: "), fileName))
                    return false;
            }
        }
        m_auxiliaryName = auxiliary;
    }

    const QString templateFolder = m_templateFolder;
    LoadJobPaths((flags & OpenWithTemplates) != 0);
    if (flags & OpenWithTemplates)
    {
        if (CDesigns* designs = GetDesigns())
            designs->UseJobFolders();
    }
    if (!(flags & OpenNoColorSpace))
        ApplyDefaultColorSpace(false);

    m_isOpen = true;
    m_jobWasOpened = true;
    FireEvent(FileOpenEvent());
    FireEvent(QueuesSelectedEvent(m_selectedQueue));
    if (m_templateFolder != templateFolder)
        FireEvent(TemplateFolderEvent(m_templateFolder));
    return true;
}

bool CTheDocumentSQL::Close()
{
    if (!m_isOpen)
        return true;
    // Pending work is written before the job goes. A write that fails (a lost connection)
    // is shown, and the job stays open with all its work queued, to be written later or by
    // the next close.
    try
    {
        FlushDeferredWrites();
    }
    catch (const std::exception& e)
    {
        ReportException(e);
        return false;
    }
    {
        FreezeGuard guard(*this);
        FireEvent(FileClosingEvent());
        emit fileClosing();
        ResetJobCaches();
        if (CDesigns* designs = GetDesigns())
            designs->Reset();
        ClearJobPaths();
        FireEvent(FileCloseEvent());
        emit fileClosed();
        m_isOpen = false;
    }
    return true;
}

void CTheDocumentSQL::Freeze(int number)
{
    CTheDocumentImpl::Freeze(number);
    try
    {
        FlushDeferredWrites();
    }
    catch (...)
    {
        CTheDocumentImpl::Unfreeze(number); // a failed freeze leaves the count as it was
        throw;
    }
}

bool CTheDocumentSQL::Unfreeze(int number)
{
    return CTheDocumentImpl::Unfreeze(number);
}

bool CTheDocumentSQL::RemoveFile()
{
    // Only a job this back end opened is deleted: an open the user gave up on leaves the id
    // of a job that was never shown.
    if (!m_jobWasOpened || m_jobId == 0)
        return false;
    const QString auxiliaryName = m_auxiliaryName;
    const QString auxiliaryPath = m_auxiliaryPath;
    if (!Close())
        return false;

    sql::Server& server = Server();
    static const char* const kStatements[] = {
        "DELETE FROM Orders WHERE JobID=?",
        "DELETE PreOrders FROM PreOrders INNER JOIN Subjects s USING (SubjectID) WHERE s.JobID=?",
        "DELETE PreOrders FROM PreOrders INNER JOIN Families f USING (FamilyID) WHERE f.JobID=?",
        "UPDATE Jobs SET OfferID=NULL WHERE JobID=?",
        "DELETE FROM Jobs WHERE JobID=?",
    };
    server.BeginTransaction();
    try
    {
        for (const char* text : kStatements)
        {
            auto statement = server.Prepare(text, 1);
            statement->SetParam(0, sql::Value(m_jobId));
            statement->Execute();
        }
        server.Commit();
    }
    catch (...)
    {
        server.Rollback();
        throw;
    }
    m_jobWasOpened = false;

    // The file goes only once the rows are gone, and only when no other job names it.
    if (!auxiliaryPath.isEmpty() && !auxiliaryName.isEmpty())
    {
        auto others = server.Prepare("SELECT COUNT(*) FROM Jobs WHERE Auxiliary=?", 1);
        others->SetParam(0, sql::Value(auxiliaryName));
        if (others->Execute()->GetScalar().ToInt() == 0)
            QFile::remove(auxiliaryPath);
    }
    return true;
}

void CTheDocumentSQL::SetFileActive(bool active)
{
    auto statement = Server().Prepare("UPDATE Jobs SET IsActive=? WHERE JobID=?", 2);
    statement->SetParam(0, sql::Value(static_cast<int16_t>(active ? 1 : 0)));
    statement->SetParam(1, sql::Value(m_jobId));
    statement->Execute();
}

void CTheDocumentSQL::RefreshFile()
{
    FileOkToRefreshEvent ask;
    FireEvent(ask);
    if (ask.veto)
        return;
    // Queued changes are written first, so that they do not land later over what the
    // refresh reads.
    FlushDeferredWrites();
    FireEvent(FileRefreshBeginEvent());
    // The job stays open, and so does its auxiliary store: pictures stored after the refresh
    // still go there, and its copies are still read.
    const bool hadStore = m_hasAuxiliary;
    const QString storeName = m_auxiliaryName;
    const QString storePath = m_auxiliaryPath;
    ResetJobCaches();
    if (hadStore)
        OpenAuxiliaryStore(storeName, storePath);
    FireEvent(FileRefreshEvent());
    FireEvent(FileRefreshEndEvent());
}

// ---- Answers of a job that lives in the database

bool CTheDocumentSQL::IsUntitled() const
{
    return false; // a database job always has its name
}

bool CTheDocumentSQL::IsRemoteFile() const
{
    return false;
}

bool CTheDocumentSQL::IsModified() const
{
    return false; // every change is stored at once
}

bool CTheDocumentSQL::HasIndexedImages(int) const
{
    return false; // images are numbered, never indexed
}
