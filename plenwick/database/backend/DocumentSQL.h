// CTheDocumentSQL: the back end of a job kept in the job database on a MySQL-compatible server.
// Its operations live in DocumentSQL_<Topic>.cpp; the statement cache, the scope filters and
// the code caches have headers of their own.
#pragma once

#include "plenwick/database/backend/CodeCache.h"
#include "plenwick/database/backend/ScopeFilter.h"
#include "plenwick/database/backend/StatementCache.h"
#include "plenwick/document/FileStamp.h"
#include "plenwick/document/MaskImageCache.h"
#include "plenwick/document/Offer.h"
#include "plenwick/document/TheDocumentImpl.h"
#include "plenwick/document/TheDocumentOperations.h"
#include "plenwick/images/cache/ImageCache.h"
#include "shared/design/GraphicsCache.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <utility>

namespace sql
{
class Server;
}

/// Reads on demand through the statement cache and keeps what it read in per-job caches that a
/// reset empties. Built over the one process-wide connection, which it never opens or closes.
/// Main thread only.
class CTheDocumentSQL : public CTheDocumentImpl
{
public:
    /// `server` is the job database's connection (shared with the statement cache); `owner`
    /// fires the events (may be null: then changes are made silently). Runs no statement.
    CTheDocumentSQL(std::shared_ptr<sql::Server> server, CTheDocument* owner);
    /// Writes nothing and closes nothing; a job must have been closed before.
    ~CTheDocumentSQL() override;

    // ---- The back-end operations, declared from the table (TheDocumentOperations.def); each
    // is written out under its name in DocumentSQL_<Topic>.cpp. The base operations this back
    // end answers itself are declared by hand below.
#define PW_DOC_OP(topic, kind, result, name, params, args, qualifier)                                        \
    PW_DOC_IF_PURE(kind, result name params qualifier override;)
#include "plenwick/document/TheDocumentOperations.def"

    // ---- Base operations answered here
    bool GetFileInfoValue(const QString& name, VARIANT& result, int mode) const override;
    bool Save() override
    {
        return true;
    }
    bool SaveAs() override
    {
        return !IsBusy();
    }
    bool CloseAndCompact() override
    {
        return true;
    }
    bool IsDatabaseBackEnd() const override
    {
        return true;
    }
    bool HasBackEnd() const override
    {
        return true;
    }
    bool CanLookupImage() const override
    {
        return true;
    }
    bool CanLookupSubject() const override
    {
        return true;
    }
    bool CanEditImagePreviews() const override
    {
        return true;
    }
    FileStamp GetCreationStamp() const override
    {
        return m_creationStamp;
    }
    FileStamp GetLastSaveStamp() const override
    {
        return m_lastSaveStamp;
    }
    QString GetTemplateFolder() const override
    {
        return m_templateFolder;
    }
    QString GetFileAttributeText2() const override
    {
        return m_attributeText2;
    }
    QString GetFileAttributeText3() const override
    {
        return m_attributeText3;
    }

    // ---- Identity of the open job and its scope
    int32_t GetJobId() const
    {
        return m_jobId;
    }
    StatementCache& Statements()
    {
        return *m_statements;
    }
    sql::Server& Server() const
    {
        return m_statements->GetServer();
    }

    /// The code (or, with `description`, the description) of the job's account, workspace,
    /// season or offer; read once and kept until the next reset.
    QString GetAccountCode(bool description) const;
    QString GetWorkspaceCode(bool description) const;
    QString GetSeasonCode(bool description) const;
    QString GetOfferCode(bool description) const;
    /// "SELECT Code,Description FROM <kind>s WHERE <kind>ID=?" through the statement cache
    /// unless `cache` is fresh; an unknown id (or 0) gives empty texts.
    QString LookupCode(const char* kind, int32_t id, CodeCache& cache, bool description) const;

    /// The job's name with each of " \ / : | > < ? * replaced by "_".
    QString GetSafeJobName() const;
    /// Replaces "@+" by the safe job name and "@<name>" by the job's info value (the value is
    /// never expanded again; an "@<" without ">" cuts the text there). The flag is false when
    /// a token had no value.
    std::pair<bool, QString> ExpandPathTemplate(const QString& pathTemplate) const;
    /// The first existing file `fileName` in the job's folders (Paths rows of type 0 for the
    /// job's scope, account rows first, then by season descending, then by sequence); empty
    /// when there is none, or when the name holds a path separator or is "." or "..".
    QString FindFileInPaths(const QString& fileName) const;

    /// The last insert id of the connection as decimal text; empty when it is 0.
    QString LastInsertIdText() const;

    // ---- Deferred writes (DeferredWrites.h)
    /// After a pending change is stored: the document waits for the timer, which restarts its
    /// 100 ms delay.
    void ScheduleDeferredWrites();
    /// Writes all pending work now (matches first, then image changes) and stops waiting.
    void FlushDeferredWrites();
    /// Stops waiting without writing; the pending work stays for a later schedule or flush.
    void ForgetDeferredWrites();
    /// Writes up to one batch of pending match rows; true while more remain.
    virtual bool FlushPendingMatches();
    /// Writes all pending changes of one image; true while more images remain.
    virtual bool WritePendingImageChange();

    /// Empties the per-job caches and the code caches, resets the offer and the auxiliary
    /// store's name; keeps the statements, the job's ids and name and the template folder.
    void ResetJobCaches();

protected:
    // The open job (filled by the job loader).
    int32_t m_jobId = 0;
    int32_t m_accountId = 0;
    int32_t m_workspaceId = 0;
    int32_t m_seasonId = 0;
    int32_t m_offerId = 0;
    bool m_hasAuxiliary = false;
    QString m_auxiliaryName;
    QString m_auxiliaryPath;
    bool m_isPrePaid = true;
    bool m_primaryImageFirst = false;
    QString m_jobName;
    bool m_isOpen = false;
    bool m_isReadOnly = false;

private:
    std::unique_ptr<StatementCache> m_statements;
    Offer m_offer;
    bool m_offerStale = true;
    mutable CodeCache m_accountCode;
    mutable CodeCache m_workspaceCode;
    mutable CodeCache m_seasonCode;
    mutable CodeCache m_offerCode;
    ImageCache m_imageCache{32};
    QString m_templateFolder;
    QString m_attributeText2;
    QString m_attributeText3;
    FileStamp m_creationStamp;
    FileStamp m_lastSaveStamp;
    GraphicsCache m_graphicsScreen{16};
    GraphicsCache m_graphicsFull{16};
    MaskImageCache m_maskImageCache{16};
    MaskImageCache m_fullMaskImageCache{16};
    ImageCache m_backgroundScreen{16};
    ImageCache m_backgroundFull{16};
    bool m_deferImageWrites = true;
};
