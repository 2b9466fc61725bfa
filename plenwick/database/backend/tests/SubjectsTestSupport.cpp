/*
 * Gives each test a job and a set of subject fields, and takes the objects down again afterwards.
 * SetUp opens one connection and wraps it in a counting server, which the back end is built on,
 * while the fixture's own SQL goes straight to the connection. FreshBackEnd can be called again
 * for further back ends; each gets the job first and then the fields.
 */
#include "SubjectsTestSupport.h"

#include "plenwick/document/DetailsField.h"

namespace
{
DetailsField Field(int32_t scope, const char* key, const char* name, int32_t type, int32_t special = 0)
{
    DetailsField field;
    field.scope = scope;
    field.key = QString::fromLatin1(key);
    field.name = QString::fromLatin1(name);
    field.type = type;
    field.specialCode = special;
    return field;
}
} // namespace

void SubjectsDatabaseTest::SetUp()
{
    BackEndDatabaseTest::SetUp();
    if (IsSkipped())
        return;
    connection = Connect();
    counting = std::make_shared<CountingServer>(connection);
    Run("ALTER TABLE SubjectDetails ADD COLUMN IF NOT EXISTS `First name` VARCHAR(254) NULL, ADD COLUMN IF "
        "NOT "
        "EXISTS `Last name` VARCHAR(254) NULL, ADD COLUMN IF NOT EXISTS `Born` DATE NULL");
    Run("INSERT INTO Jobs (Name) VALUES ('subjects')");
    // The insert id belongs to the connection, so it is read before another INSERT there replaces
    // it.
    jobId = int32_t(connection->LastInsertId());
    owner = std::make_unique<CTheDocument>(BackEndNone);
    owner->Connect(&events);
    document = FreshBackEnd(true);
}

void SubjectsDatabaseTest::TearDown()
{
    // The back end was handed a raw pointer to owner, so it goes while owner still exists.
    document.reset();
    // owner is null when SetUp returned early for a skipped test.
    if (owner)
        owner->Disconnect(&events);
}

std::unique_ptr<TestDocumentSQL> SubjectsDatabaseTest::FreshBackEnd(bool withOwner)
{
    auto fresh = std::make_unique<TestDocumentSQL>(counting, withOwner ? owner.get() : nullptr);
    fresh->SetJob(jobId, QStringLiteral("subjects"));
    GiveFields(*fresh);
    return fresh;
}

void SubjectsDatabaseTest::GiveFields(TestDocumentSQL& target)
{
    DetailsFields& fields = target.Setup().subjectFields;
    fields.RemoveAll();
    fields.Add(Field(0, "101", "First name", DetailFieldText, DetailSpecialFirstName));
    fields.Add(Field(0, "102", "Last name", DetailFieldText, DetailSpecialLastName));
    fields.Add(Field(0, "103", "Born", DetailFieldDate));
    fields.Add(Field(2, "201", "Nickname", DetailFieldText));
    fields.Add(Field(2, "202", "Shoe size", DetailFieldInteger));
    fields.Add(Field(2, "203", "ID", DetailFieldText, DetailSpecialUnique));
}
