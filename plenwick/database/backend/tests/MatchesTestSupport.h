// A database back end whose image side is kept to what the matches need, for the match tests
// and benchmarks: individual images by number over the Images rows, numbers, new images
// without picture, deletions, and whether a folder exists.
#pragma once

#include "BackEndTestSupport.h"

#include "plenwick/database/backend/DeferredWrites.h"
#include "plenwick/document/DocumentEvents.h"

/// The deferred writer's timer held still: queued rows wait until the test flushes them.
class StillTimer : public DeferredWriteTimer
{
public:
    StillTimer() { m_previous = SetDeferredWriteTimer(this); }
    ~StillTimer() override { SetDeferredWriteTimer(m_previous); }
    void Start(unsigned, std::function<void()>) override {}
    void Stop() override {}

private:
    DeferredWriteTimer* m_previous = nullptr;
};

/// The image side of the back end kept to what the matches need, over the Images rows: the
/// individual images by number, numbers, new images without picture, deletions.
class MatchesBackEnd : public TestDocumentSQL
{
public:
    using TestDocumentSQL::TestDocumentSQL;

    ObjectIDList GetImages(int imageType) const override
    {
        auto statement = Server().Prepare(
            "SELECT ImageID FROM Images WHERE JobID=? AND Type=? ORDER BY Number,ImageID", 2);
        statement->SetParam(0, sql::Value(GetJobId()));
        statement->SetParam(1, sql::Value(int32_t(imageType)));
        ObjectIDList ids;
        auto result = statement->Execute();
        sql::Value value;
        while (result->Next())
        {
            result->Get(0, &value);
            ids.append(ObjectID(value.ToString()));
        }
        return ids;
    }
    int GetImageNumber(const ObjectID& id) const override
    {
        auto statement = Server().Prepare("SELECT Number FROM Images WHERE ImageID=?", 1);
        statement->SetParam(0, sql::Value(id.Text()));
        return statement->Execute()->GetScalar().ToInt();
    }
    ObjectID AddImage(int imageType, int position, const ImageImportItem&, int,
                      const ImageAdjustments&) override
    {
        const QByteArray job = QByteArray::number(GetJobId());
        const QByteArray type = QByteArray::number(imageType);
        if (position >= 0)
            Server().Execute("UPDATE Images SET Number=Number+1 WHERE JobID=" + job + " AND Type=" + type +
                             " AND Number>" + QByteArray::number(position));
        const QByteArray number =
            position >= 0 ? QByteArray::number(position + 1)
                          : Server()
                                .Execute("SELECT COALESCE(MAX(Number),0)+1 FROM Images WHERE JobID=" + job +
                                         " AND Type=" + type)
                                ->GetScalar()
                                .ToStringA();
        Server().Execute("INSERT INTO Images (JobID,Type,Number) VALUES (" + job + "," + type + "," + number +
                         ")");
        const ObjectID id(QString::number(Server().LastInsertId()));
        AddImageMatchRow(id);
        added.append(id);
        return id;
    }
    void DeleteImage(const ObjectID& id) override
    {
        Server().Execute("DELETE FROM Images WHERE ImageID=" + id.Text().toLatin1());
        RemoveImageMatchRows(id);
        FireEvent(MatchRemovedEvent(id));
    }
    bool FolderExists(const ObjectID& id) const override
    {
        auto statement = Server().Prepare("SELECT COUNT(*) FROM Folders WHERE FolderID=? AND JobID=?", 2);
        statement->SetParam(0, sql::Value(id.Text()));
        statement->SetParam(1, sql::Value(GetJobId()));
        return statement->Execute()->GetScalar().ToInt() != 0;
    }
    bool IsImageEmpty(const ObjectID& id) const override
    {
        auto statement = Server().Prepare("SELECT COUNT(Thumbnail) FROM ImageBitmaps WHERE ImageID=?", 1);
        statement->SetParam(0, sql::Value(id.Text()));
        return statement->Execute()->GetScalar().ToInt() == 0;
    }

    ObjectIDList added;
};
