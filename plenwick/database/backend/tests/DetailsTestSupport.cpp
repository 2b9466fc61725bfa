/*
 * Sets up a real database connection for each test, with a facade that has no back end of its own
 * and a back end that reports to it. Back ends work through the counting wrapper, while the SQL
 * helpers use the plain connection underneath, so a test can look at the rows past any state a
 * back end keeps. SetUp has to succeed before the other helpers are used, and OpenJob sets the job
 * id that Reopened needs.
 */
#include "DetailsTestSupport.h"

void DetailsDatabaseTest::SetUp()
{
    BackEndDatabaseTest::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be checked again
    // here.
    if (IsSkipped())
        return;
    connection = Connect();
    counting = std::make_shared<CountingServer>(connection);
    // Definitions for all jobs are shared by every job of the suite's database: each test makes
    // its own.
    Run("DELETE FROM Fields WHERE JobID IS NULL");
    owner = std::make_unique<CTheDocument>(BackEndNone);
    owner->Connect(&events);
    document = std::make_unique<CTheDocumentSQL>(counting, owner.get());
}

void DetailsDatabaseTest::TearDown()
{
    // The back end holds a plain pointer to the owner, so it goes first. After a skipped SetUp
    // there is no owner to disconnect from.
    document.reset();
    if (owner)
        owner->Disconnect(&events);
}

int32_t DetailsDatabaseTest::OpenJob(int32_t season, int32_t workspace, int32_t account)
{
    jobId = OpenNewTestJob(*document, *connection, QStringLiteral("details"),
                           CTheDocumentSQL::OpenNoAuxiliary | CTheDocumentSQL::OpenNoColorSpace, season,
                           workspace, account);
    // Drops the events of opening, so a test sees just those of its own actions.
    events.names.clear();
    return jobId;
}

std::unique_ptr<CTheDocumentSQL> DetailsDatabaseTest::Reopened(bool withOwner)
{
    auto fresh = std::make_unique<CTheDocumentSQL>(counting, withOwner ? owner.get() : nullptr);
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(fresh->OpenJob(jobId, CTheDocumentSQL::OpenNoAuxiliary | CTheDocumentSQL::OpenNoColorSpace));
    events.names.clear();
    return fresh;
}

QStringList DetailsDatabaseTest::Rows(const QByteArray& sql)
{
    QStringList rows;
    auto result = connection->Execute(sql);
    sql::Value value;
    while (result->Next())
    {
        QStringList columns;
        // A row of 7, NULL and x becomes "7|-|x".
        for (int i = 0; i < result->ColumnCount(); ++i)
            columns << (result->Get(i, &value) && !value.IsNull() ? value.ToString() : QStringLiteral("-"));
        rows << columns.join(QLatin1Char('|'));
    }
    return rows;
}

int DetailsDatabaseTest::StatementsExecuted()
{
    // A running total for the session: compare two readings to count the statements between them.
    auto result = connection->Execute("SHOW SESSION STATUS LIKE 'Com_stmt_execute'");
    result->Next();
    sql::Value value;
    result->Get(1, &value);
    return value.ToString().toInt();
}

QString DetailsDatabaseTest::InsertField(const QByteArray& scope, int fieldSet, int sequence,
                                         const QString& name, int type, int special)
{
    auto insert =
        connection->Prepare("INSERT INTO Fields (SeasonID,WorkspaceID,AccountID,JobID,FieldSet,Sequence,"
                            "Name,Type,Special) VALUES (" +
                                scope + ",?,?,?,?,?)",
                            5);
    insert->SetParam(0, sql::Value(int16_t(fieldSet)));
    insert->SetParam(1, sql::Value(int16_t(sequence)));
    insert->SetParam(2, sql::Value(name));
    insert->SetParam(3, sql::Value(int16_t(type)));
    if (special != 0)
        insert->SetParam(4, sql::Value(int16_t(special)));
    else
        insert->SetParam(4);
    insert->Execute();
    return QString::number(connection->LastInsertId());
}

void DetailsDatabaseTest::AddColumn(const char* table, const QString& name, const char* type)
{
    // The name is quoted because it may contain a space, as "School name" does; table and type go
    // in as they are.
    Run(QByteArray("ALTER TABLE ") + table + " ADD COLUMN IF NOT EXISTS " +
        connection->QuoteIdentifier(name) + " " + type + " NULL");
}

QStringList DetailsDatabaseTest::TakeEvents()
{
    QStringList taken = events.names;
    events.names.clear();
    return taken;
}

DetailsField MakeField(int32_t scope, const QString& key, const QString& name, int32_t type, int32_t special)
{
    DetailsField field;
    field.scope = scope;
    field.key = key;
    field.name = name;
    field.type = type;
    field.specialCode = special;
    return field;
}
