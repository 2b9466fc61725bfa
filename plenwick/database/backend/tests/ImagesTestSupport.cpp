/*
 * Builds the fixture for the image tests: a connection wrapped in a statement recorder, a job row,
 * and a back end that reports to a document object whose events are collected. SetUp must run
 * first, because the helpers use its connection and job id. Rows are inserted with plain SQL, and
 * the back end under test then works on them.
 */
#include "ImagesTestSupport.h"

#include "plenwick/document/DetailsField.h"

namespace
{
DetailsField Field(int32_t scope, const char* key, const char* name, int32_t type)
{
    DetailsField field;
    field.scope = scope;
    field.key = QString::fromLatin1(key);
    field.name = QString::fromLatin1(name);
    field.type = type;
    return field;
}
} // namespace

void ImagesDatabaseTest::SetUp()
{
    BackEndDatabaseTest::SetUp();
    // A skipped test leaves the members below unset, which is why TearDown checks the owner.
    if (IsSkipped())
        return;
    connection = Connect();
    recording = std::make_shared<RecordingServer>(connection);
    Run("ALTER TABLE ImageDetails ADD COLUMN IF NOT EXISTS `Photographer` VARCHAR(254) NULL, ADD COLUMN IF "
        "NOT "
        "EXISTS `Taken` DATE NULL");
    Run("INSERT INTO Jobs (Name) VALUES ('images')");
    jobId = int32_t(connection->LastInsertId());
    timer = std::make_unique<StillTimer>();
    owner = std::make_unique<CTheDocument>(BackEndNone);
    owner->Connect(&events);
    document = FreshBackEnd(true);
}

void ImagesDatabaseTest::TearDown()
{
    // The back end goes first because it was given a plain pointer to the owner.
    document.reset();
    if (owner)
        owner->Disconnect(&events);
    timer.reset();
}

ObjectID ImagesDatabaseTest::NewImage(int type, int number, const QByteArray& columns,
                                      const QByteArray& values)
{
    // Columns and values are pasted in as they are, so both lists need the same length and order:
    // "Preference,IsTagged" goes with "1,1".
    Run("INSERT INTO Images (JobID,Type,Number" + (columns.isEmpty() ? QByteArray() : "," + columns) +
        ") VALUES (" + Job() + "," + QByteArray::number(type) + "," + QByteArray::number(number) +
        (values.isEmpty() ? QByteArray() : "," + values) + ")");
    return ObjectID(QString::number(qlonglong(connection->LastInsertId())));
}

void ImagesDatabaseTest::SetThumbnail(const ObjectID& image, const QByteArray& thumbnail)
{
    auto insert = connection->Prepare("INSERT INTO ImageBitmaps (ImageID,Thumbnail) VALUES (?,?)", 2);
    insert->SetParam(0, sql::Value(image.Text()));
    sql::Value bytes;
    bytes.SetBytes(thumbnail);
    insert->SetParam(1, bytes);
    insert->Execute();
}

std::unique_ptr<ImagesBackEnd> ImagesDatabaseTest::FreshBackEnd(bool withOwner)
{
    auto fresh = std::make_unique<ImagesBackEnd>(recording, withOwner ? owner.get() : nullptr);
    fresh->SetJob(jobId, QStringLiteral("images"));
    DetailsFields& fields = fresh->Setup().imageFields;
    // Cleared first, so the job has exactly the four fields added here.
    fields.RemoveAll();
    fields.Add(Field(0, "301", "Photographer", DetailFieldText));
    fields.Add(Field(0, "302", "Taken", DetailFieldDate));
    fields.Add(Field(2, "401", "Note", DetailFieldText));
    fields.Add(Field(2, "402", "Count", DetailFieldInteger));
    return fresh;
}
