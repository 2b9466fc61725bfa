// sql::Sqlite on temporary files: opening, statements, results, values and errors.
#include "plenwick/database/Sqlite.h"

#include "DatabaseTestSupport.h"
#include "platform/com/Date.h"
#include "platform/com/VarConversions.h"

#include <QLocale>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace
{

// The members are destroyed in reverse order: the connection goes first, then the message
// recorder, then the directory with the store's file, so the file is closed before it is deleted.
class SqliteTest : public ::testing::Test
{
protected:
    // A failed assertion here keeps the test body from running, so the tests use `db` without
    // checking it.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        db = sql::Sqlite::Create(Path("store.auxiliary"));
        ASSERT_TRUE(db);
    }
    QString Path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    // Gives the first column of the first row as text. "<no row>" keeps an empty result apart from
    // a NULL, which reads as an empty string.
    std::string Column(const char* query)
    {
        auto result = db->Execute(query);
        if (!result->Next())
            return "<no row>";
        sql::Value value;
        result->Get(0, &value);
        return value.ToStdString();
    }

    QTemporaryDir m_dir;
    RecordedMessages messages;
    std::unique_ptr<sql::Sqlite> db;
};

TEST_F(SqliteTest, OpenNeedsAnExistingFileCreateMakesOneWithTheJournalInMemory)
{
    EXPECT_FALSE(sql::Sqlite::Open(Path("missing"), false));
    EXPECT_FALSE(sql::Sqlite::Open(Path("missing"), true));
    EXPECT_EQ(Column("PRAGMA journal_mode"), "memory");
    EXPECT_TRUE(db->IsLocal());
    // The table must exist before the read-only part: otherwise the insert would fail for want of
    // a table, with another error number than 8.
    db->Execute("CREATE TABLE t (v INTEGER)");
    db.reset();
    auto readOnly = sql::Sqlite::Open(Path("store.auxiliary"), true);
    ASSERT_TRUE(readOnly);
    EXPECT_THROW(readOnly->Execute("INSERT INTO t VALUES (1)"), sql::Sqlite::Error);
    // The count is taken over the whole test, so it also shows that the two failed opens put up no
    // message. It is an assertion because the next check reads element 0.
    ASSERT_EQ(messages.messages.size(), 1); // shown, then thrown
    EXPECT_TRUE(messages.messages[0].startsWith(QStringLiteral("Sqlite Error (8): ")))
        << messages.messages[0].toStdString();
}

TEST_F(SqliteTest, ResultsOfInsertsAndSelects)
{
    db->Execute("CREATE TABLE t (v INTEGER)");
    auto insert = db->Execute("INSERT INTO t VALUES (1),(2),(3)");
    EXPECT_FALSE(insert->IsValid());
    EXPECT_EQ(insert->AffectedRows(), 3);
    // The row count belongs to the insert's own result; asked for the same number, the connection
    // answers -1. The last id is 3 because the table is new and took three rows.
    EXPECT_EQ(db->AffectedRows(), -1);
    EXPECT_EQ(db->LastInsertId(), 3);

    auto select = db->Execute("SELECT v FROM t ORDER BY v");
    EXPECT_TRUE(select->IsValid());
    EXPECT_EQ(select->ColumnCount(), 1);
    int rows = 0;
    while (select->Next())
        ++rows;
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(db->Execute("SELECT COUNT(*) FROM t")->GetScalar().ToInt(), 3);
    EXPECT_TRUE(db->Execute("SELECT v FROM t")->GetScalar(true).IsNull());
}

TEST_F(SqliteTest, EveryValueKindIsStoredAsItsColumnType)
{
    // Column x has no declared type, so SQLite applies no conversion to it and typeof shows the
    // type that was really bound.
    db->Execute("CREATE TABLE v (k INTEGER, x)");
    // The length is given because the second byte is zero and would end a C string after one byte.
    QByteArray bytes("\x01\x00\x02", 3);
    sql::Value binary;
    binary.SetBytes(bytes);
    DECIMAL decimal{};
    VarDecFromR8(1.5, &decimal);
    VARIANT cy;
    VariantInit(&cy);
    cy.vt = VT_CY;
    // A currency value is an integer scaled by 10,000: -12345000 stands for -1234.5, read back
    // below with four decimals.
    cy.cyVal.int64 = -12345000;
    // Two expectations are worked out: 4000000000 - 4294967296 = -294967296 for the unsigned
    // value, and 10:11:12 is 36672 of 86400 seconds, the fraction .42444444 of day 41765. That
    // fraction recurs, so only its start is compared.
    const struct
    {
        const char* name;
        sql::Value value;
        const char* type;    // typeof(x)
        std::string read;    // ToStdString of the value read back
        bool prefix = false; // `read` is only the start
    } cases[] = {
        {"int16", sql::Value(int16_t(-3)), "integer", "-3"},
        {"uint32 keeps its bits", sql::Value(uint32_t(4000000000u)), "integer", "-294967296"},
        {"double", sql::Value(0.25), "real", "0.25"},
        {"utf8 text", sql::Value(QStringLiteral("Ä")), "text", "\xC4"},
        {"ansi text", sql::Value(QByteArray("\xC4")), "text", "\xC4"},
        {"date keeps its time of day", sql::Value(2014, 5, 6, 10, 11, 12), "text", "41765.42444444", true},
        {"decimal is stored as NULL", sql::Value(decimal), "null", ""},
        {"currency in invariant form", sql::Value(cy), "text", "-1234.5000"},
        {"binary", binary, "blob", bytes.toStdString()},
        {"null", sql::Value(), "null", ""},
    };
    const QLocale previous;
    // German writes a decimal comma, so a value formatted by the default locale on its way into
    // the store would show up as "-1234,5000". The old default returns before anything is read.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto insert = db->Prepare("INSERT INTO v VALUES (?,?)", 2);
    // The key is the 1-based position in `cases`, and both loops count it the same way. The check
    // at the end relies on the date being the sixth case.
    int k = 0;
    for (const auto& c : cases)
    {
        insert->SetParam(0, sql::Value(int32_t(++k)));
        insert->SetParam(1, c.value);
        insert->Execute();
    }
    QLocale::setDefault(previous);
    k = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QByteArray where = " FROM v WHERE k=" + QByteArray::number(++k);
        EXPECT_EQ(Column("SELECT typeof(x)" + where), c.type);
        const std::string read = Column("SELECT x" + where);
        if (c.prefix)
            EXPECT_EQ(read.substr(0, c.read.size()), c.read);
        else
            EXPECT_EQ(read, c.read);
    }
    // The date's number converts back to the same second.
    const DATE date = std::stod(Column("SELECT x FROM v WHERE k=6"));
    // A second is about 0.0000116 of a day, so the stored text needs enough decimals for the time
    // to come back exactly.
    int y, mo, d, h, mi, s;
    ASSERT_TRUE(DateToParts(date, y, mo, d, h, mi, s));
    EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s}), (std::vector<int>{2014, 5, 6, 10, 11, 12}));
}

TEST_F(SqliteTest, ReadingColumns)
{
    db->Execute("CREATE TABLE r (i, f, t, b, n)");
    db->Execute("INSERT INTO r VALUES (5000000000, 1.5, 'Ä', x'00ff', NULL)");
    auto result = db->Execute("SELECT i, f, t, b, n FROM r");
    ASSERT_TRUE(result->Next());
    sql::Value v;
    EXPECT_TRUE(result->Get(0, &v));
    // An integer column is read as 32 bits and keeps the low half: 5000000000 - 4294967296 =
    // 705032704.
    EXPECT_EQ(v.GetType(), sql::Value::Int32);
    EXPECT_EQ(v.ToInt(), static_cast<int32_t>(5000000000LL & 0xFFFFFFFF));
    EXPECT_TRUE(result->Get(1, &v));
    EXPECT_EQ(v.GetType(), sql::Value::Double);
    EXPECT_TRUE(result->Get(2, &v));
    EXPECT_EQ(v.GetText().codePage, CP_UTF8);
    EXPECT_EQ(v.ToString(), QStringLiteral("Ä"));
    EXPECT_TRUE(result->Get(3, &v));
    EXPECT_EQ(v.GetBytes(), QByteArray("\x00\xff", 2));
    // The value is set to 1 first, so that finding it null proves that Get overwrote it.
    v = sql::Value(int32_t(1));
    EXPECT_TRUE(result->Get(4, &v)); // a NULL column still answers true
    EXPECT_TRUE(v.IsNull());
    // Without a target, Get tells whether the column holds a value: false for the NULL in column
    // 4, true for the integer in column 0.
    EXPECT_FALSE(result->Get(4, nullptr));
    EXPECT_TRUE(result->Get(0, nullptr));
}

// Pictures of a megabyte and more are read again and again from the store.
TEST_F(SqliteTest, BlobsOfAMegabyteArriveWholeReadAfterRead)
{
    db->Execute("CREATE TABLE t (b BLOB)");
    QByteArray blob(1 << 20, 'x');
    // A zero byte inside the data would cut the blob to 12345 bytes if it were handled as a string
    // anywhere on the way.
    blob[12345] = '\0';
    auto insert = db->Prepare("INSERT INTO t VALUES (?)", 1);
    sql::Value bytes;
    bytes.SetBytes(blob);
    insert->SetParam(0, bytes);
    insert->Execute();
    auto select = db->Prepare("SELECT b FROM t");
    // One prepared select serves all three reads; each result is destroyed at the end of its pass,
    // before the next Execute.
    for (int read = 0; read < 3; ++read)
    {
        auto result = select->Execute();
        ASSERT_TRUE(result->Next());
        sql::Value b;
        result->Get(0, &b);
        EXPECT_EQ(b.GetBytes(), blob);
    }
}

TEST_F(SqliteTest, StatementRunsAgainWithItsUnchangedParameters)
{
    db->Execute("CREATE TABLE p (a, b)");
    auto insert = db->Prepare("INSERT INTO p VALUES (?,?)");
    insert->SetParam(0, sql::Value(int32_t(1)));
    insert->SetParam(1, sql::Value(int32_t(9)));
    insert->Execute();
    // Only the first parameter is set again. The second keeps its 9 from the run before, which
    // gives the row "2:9".
    insert->SetParam(0, sql::Value(int32_t(2)));
    insert->Execute();
    QByteArray picture("pixels");
    // Replaces the integer of parameter 1 by a blob handed over as a pointer; `picture` lives
    // until the end of the test, well past the Execute that uses it.
    insert->SetParamTyped(1, sql::ParamRef{sql::Value::Binary, &picture});
    insert->SetParam(0, sql::Value(int32_t(3)));
    insert->Execute();
    auto result = db->Execute("SELECT a || ':' || CAST(b AS TEXT) FROM p ORDER BY a");
    std::vector<std::string> rows;
    sql::Value v;
    while (result->Next())
    {
        result->Get(0, &v);
        rows.push_back(v.ToStdString());
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"1:9", "2:9", "3:pixels"}));
}

TEST_F(SqliteTest, ResultOutlivesItsStatement)
{
    db->Execute("CREATE TABLE t (v)");
    db->Execute("INSERT INTO t VALUES (1),(2)");
    // Declared outside the block so that the statement object is gone before the first row is
    // fetched; the result has to keep alive whatever it steps through.
    std::unique_ptr<sql::Result> result;
    {
        auto statement = db->Prepare("SELECT v FROM t ORDER BY v");
        result = statement->Execute();
    }
    ASSERT_TRUE(result->Next());
    ASSERT_TRUE(result->Next());
    sql::Value v;
    result->Get(0, &v);
    EXPECT_EQ(v.ToInt(), 2);
    EXPECT_FALSE(result->Next());
}

TEST_F(SqliteTest, TransactionsUseSqlitesOwnStart)
{
    db->Execute("CREATE TABLE t (v)");
    db->BeginTransaction();
    db->Execute("INSERT INTO t VALUES (1)");
    db->Rollback();
    db->BeginTransaction();
    db->Execute("INSERT INTO t VALUES (2)");
    db->Commit();
    // group_concat joins all rows into one value, so a row that survived the rollback would show
    // as "1,2".
    EXPECT_EQ(Column("SELECT group_concat(v) FROM t"), "2");
}

TEST_F(SqliteTest, ErrorsAreShownThenThrownAndTheFailedStepIsReportedOnce)
{
    EXPECT_THROW(db->Prepare("SELEKT"), sql::Sqlite::Error);
    db->Execute("CREATE TABLE u (v UNIQUE)");
    db->Execute("INSERT INTO u VALUES (1)");
    auto insert = db->Prepare("INSERT INTO u VALUES (?)");
    insert->SetParam(0, sql::Value(int32_t(1)));
    try
    {
        insert->Execute();
        FAIL();
    }
    catch (const sql::Sqlite::Error& e)
    {
        EXPECT_EQ(e.ErrorNumber(), SQLITE_CONSTRAINT);
        EXPECT_EQ(std::string(e.what()), "Sqlite Error (19): UNIQUE constraint failed: u.v");
    }
    // The value 2 breaks no constraint, yet this run throws: sqlite3_reset returns the error of
    // the preceding step. The third run inserts the same 2 without a conflict, which shows that
    // the second stored nothing.
    insert->SetParam(0, sql::Value(int32_t(2)));
    EXPECT_THROW(insert->Execute(), sql::Sqlite::Error); // the reset reports the failed step
    EXPECT_NO_THROW(insert->Execute());
    // One message each for the syntax error, the constraint and the reset.
    EXPECT_EQ(messages.messages.size(), 3);
}

} // namespace
