// sql::MySql against the real test server: values of every kind through prepared and text
// execution, results, parameters, errors, reconnects and transactions.
#include "DatabaseTestSupport.h"

#include "platform/com/VarConversions.h"
#include "plenwick/database/MySqlInternal.h"
#include "shared/foundation/MyException.h"

#include <QLocale>
#include <QThread>

namespace
{

VARIANT MakeVariant(VARTYPE type)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = type;
    return v;
}

// Builds a value from a tagged union: the tag is set first, so `assign` has to fill just the
// member that belongs to `type`. Tests use this for kinds such as VT_UI1 and VT_CY.
sql::Value FromVariantOf(VARTYPE type, auto assign)
{
    VARIANT v = MakeVariant(type);
    assign(v);
    return sql::Value(v);
}

// A CY counts ten-thousandths, so 125000 units are 12.5 and -12345000 units are -1234.5.
CY Currency(LONGLONG units)
{
    return CY{units};
}

sql::Value CurrencyValue(LONGLONG units)
{
    return FromVariantOf(VT_CY, [&](VARIANT& v) { v.cyVal = Currency(units); });
}

// Everything a test compares of a value read back.
std::string Describe(const sql::Value& value)
{
    // The type number leads the text, so a right number in the wrong kind still fails: "3:200" and
    // "5:200" differ.
    std::string text = std::to_string(value.GetType()) + ":";
    switch (value.GetType())
    {
    case sql::Value::Date:
    {
        const sql::DateTime& d = value.GetDateTime();
        // Each field is followed by a space, so the expected date texts end in one as well, as in
        // "11:2014 5 6 0 0 0 ".
        for (int field : {d.year, d.month, d.day, d.hour, d.minute, d.second})
            text += std::to_string(field) + " ";
        return text;
    }
    case sql::Value::Decimal:
        // std::to_string writes six decimals, so 12.5 becomes "12.500000" in the expected text.
        return text + std::to_string(value.ToDouble());
    case sql::Value::String:
        // The code page is part of the comparison: text that comes back as UTF-8 shows 65001
        // before its characters.
        return text + std::to_string(value.GetText().codePage) + ":" + value.ToString().toStdString();
    default:
        return text + value.ToStdString();
    }
}

// Gives each test a scratch database of its own and a connection `db` to it, so tables called `t`
// in different tests do not collide. Tests that cut a connection open a second one from m_database
// and kill the session of `db` through it.
class MySqlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER(server);
        m_server = server;
        m_database = std::make_unique<ScratchDatabase>(server, false);
        db = m_database->Connect();
    }

    // The first column of the first row of `sql` through a prepared statement and as text.
    std::pair<sql::Value, sql::Value> ReadBoth(const char* query)
    {
        // The pair's first value comes from the prepared path and the second from the text path.
        // EXPECT_TRUE records a failure but goes on, so the query has to return at least one row.
        sql::Value prepared, text;
        {
            // The block ends the statement and its result before the same query goes out again as
            // text on this connection; the two values are declared outside it and live on.
            auto statement = db->Prepare(query);
            auto result = statement->Execute();
            EXPECT_TRUE(result->Next());
            result->Get(0, &prepared);
        }
        auto result = db->Execute(query);
        EXPECT_TRUE(result->Next());
        result->Get(0, &text);
        return {prepared, text};
    }

    // Connect reports a failure by returning false and leaving a message here, which the
    // connection tests then read.
    RecordedMessages messages;
    TestServer m_server;
    // Declared before `db`: members are destroyed in reverse order, so the connection goes before
    // the scratch database it uses.
    std::unique_ptr<ScratchDatabase> m_database;
    std::unique_ptr<sql::MySql> db;
};

// One value, the column type it is stored in, and what each way of reading returns. The two
// expectations are separate because the paths can differ in type: a YEAR arrives as 3 when
// prepared and as 5 from text.
struct RoundTrip
{
    const char* name;
    const char* column;
    sql::Value value;
    std::string prepared; // Describe() of the value read through a prepared statement
    std::string text;     // and through a text query
};

TEST_F(MySqlTest, EveryValueKindRoundTripsThroughPreparedAndTextExecution)
{
    // The explicit length keeps the zero bytes; without it the array would end at the very first
    // byte.
    QByteArray blob("\x00\x01\xFF zero\x00 inside", 15);
    sql::Value binary;
    binary.SetBytes(blob);
    // C4 is Ä in the 8-bit form. The value is stored as text of code page 0 but read back as
    // UTF-8, so its case expects 65001.
    sql::Value ansi(QByteArray("\xC4pfel"));
    // The type read back follows the column and not the parameter. An int8 of -5 comes back from
    // TINYINT as kind 3, a currency from DECIMAL(12,4) as kind 12, and a DATE column drops the
    // time of the value sent. The TIME case is sent as text and arrives with its date fields at 0.
    const RoundTrip cases[] = {
        {"int8", "TINYINT", FromVariantOf(VT_I1, [](VARIANT& v) { v.cVal = -5; }), "3:-5", "3:-5"},
        {"uint8", "SMALLINT", FromVariantOf(VT_UI1, [](VARIANT& v) { v.bVal = 200; }), "3:200", "3:200"},
        {"int16", "SMALLINT", sql::Value(int16_t(-1234)), "3:-1234", "3:-1234"},
        {"uint16", "INT", FromVariantOf(VT_UI2, [](VARIANT& v) { v.uiVal = 60000; }), "5:60000", "5:60000"},
        {"int32", "INT", sql::Value(int32_t(-2000000000)), "5:-2000000000", "5:-2000000000"},
        {"uint32", "INT UNSIGNED", sql::Value(uint32_t(3000000)), "5:3000000", "5:3000000"},
        {"float", "FLOAT", sql::Value(1.5f), "7:1.5", "7:1.5"},
        {"double", "DOUBLE", sql::Value(2.25), "8:2.25", "8:2.25"},
        {"bool", "TINYINT(1)", FromVariantOf(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; }), "3:1",
         "3:1"},
        {"utf8 text", "VARCHAR(100)", sql::Value(QStringLiteral("Äpfel 😀 東京")), "10:65001:Äpfel 😀 東京",
         "10:65001:Äpfel 😀 東京"},
        {"ansi text", "VARCHAR(100)", ansi, "10:65001:Äpfel", "10:65001:Äpfel"},
        {"datetime", "DATETIME", sql::Value(2014, 5, 6, 10, 11, 12), "11:2014 5 6 10 11 12 ",
         "11:2014 5 6 10 11 12 "},
        {"date column", "DATE", sql::Value(2014, 5, 6, 10, 11, 12), "11:2014 5 6 0 0 0 ",
         "11:2014 5 6 0 0 0 "},
        {"time column", "TIME", sql::Value(QByteArray("10:11:12")), "11:0 0 0 10 11 12 ",
         "11:0 0 0 10 11 12 "},
        {"timestamp", "TIMESTAMP NULL", sql::Value(2020, 1, 2, 3, 4, 5), "11:2020 1 2 3 4 5 ",
         "11:2020 1 2 3 4 5 "},
        {"currency", "DECIMAL(12,4)", CurrencyValue(125000), "12:12.500000", "12:12.500000"},
        {"negative currency", "DECIMAL(12,4)", CurrencyValue(-12345000), "12:-1234.500000",
         "12:-1234.500000"},
        {"binary", "LONGBLOB", binary, "14:" + blob.toStdString(), "14:" + blob.toStdString()},
        {"null", "INT", sql::Value(), "0:", "0:"},
        {"year", "YEAR", sql::Value(int32_t(2024)), "3:2024", "5:2024"},
        {"mediumint", "MEDIUMINT", sql::Value(int32_t(-8000000)), "5:-8000000", "5:-8000000"},
    };
    // Amounts go to the server the same under a locale with a decimal comma.
    const QLocale previous;
    // In this locale 12.5 is written "12,5", so an amount formatted by the default locale would
    // not reach the server as the same number. The default applies to the whole process, which is
    // why the earlier one is kept in `previous`.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    int n = 0;
    for (const RoundTrip& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A counter gives each case its own table (c1, c2 and so on), so none has to be dropped
        // before the next case.
        const QByteArray table = "c" + QByteArray::number(++n);
        db->Execute("CREATE TABLE " + table + " (v " + c.column + ")");
        auto insert = db->Prepare("INSERT INTO " + table + " (v) VALUES (?)", 1);
        insert->SetParam(0, c.value);
        EXPECT_EQ(insert->Execute()->AffectedRows(), 1);
        // Reads the one stored row twice, so a mismatch in just one of the checks below points at
        // that path.
        const auto [prepared, text] = ReadBoth("SELECT v FROM " + table);
        EXPECT_EQ(Describe(prepared), c.prepared);
        EXPECT_EQ(Describe(text), c.text);
    }
    // Later tests in the same process would otherwise run under the German default.
    QLocale::setDefault(previous);
}

TEST_F(MySqlTest, DecimalArrivesAsDecimalButCannotBeBoundByValue)
{
    // The CAST fixes type and scale on the server, so no table is needed to get a decimal column.
    const auto [prepared, text] = ReadBoth("SELECT CAST(12.345 AS DECIMAL(10,3))");
    EXPECT_EQ(prepared.GetType(), sql::Value::Decimal);
    EXPECT_EQ(text.GetType(), sql::Value::Decimal);
    EXPECT_DOUBLE_EQ(prepared.ToDouble(), 12.345);

    auto statement = db->Prepare("SELECT ?");
    // Setting the decimal is accepted; the refusal comes at execution. A throw from this line
    // would fall outside the try block and fail the test.
    statement->SetParam(0, prepared);
    try
    {
        statement->Execute();
        FAIL() << "a decimal parameter was bound";
    }
    catch (const CMyException& e)
    {
        // The refusal is a CMyException with E_INVALIDARG and does not need the server to reject
        // anything.
        EXPECT_EQ(e.Error(), E_INVALIDARG);
    }
}

TEST_F(MySqlTest, WideIntegerArrivesCutAndTheRowStillCounts)
{
    // A BIGINT is read into 4 bytes; the client reports the truncation, and the row is kept.
    db->Execute("CREATE TABLE wide (v BIGINT)");
    db->Execute("INSERT INTO wide VALUES (5000000000), (7)");
    // The server sorts by the full 64-bit values, so the wide one is the first row whatever its
    // cut form looks like.
    auto statement = db->Prepare("SELECT v FROM wide ORDER BY v DESC");
    auto result = statement->Execute();
    std::vector<int32_t> values;
    sql::Value value;
    while (result->Next())
    {
        result->Get(0, &value);
        EXPECT_EQ(value.GetType(), sql::Value::Int32);
        values.push_back(value.ToInt());
    }
    // Just the low 32 bits remain: 5000000000 - 4294967296 = 705032704. The 7 fits and arrives
    // unchanged.
    EXPECT_EQ(values, (std::vector<int32_t>{static_cast<int32_t>(5000000000LL & 0xFFFFFFFF), 7}));
}

TEST_F(MySqlTest, TwentyMegabyteBlobRoundTripsByReference)
{
    QByteArray picture(20 * 1024 * 1024, '\0');
    // A varying pattern makes a lost, repeated or shifted piece show up in the comparison. The
    // product is unsigned, so it wraps without undefined behaviour for large i; for i = 1 it is
    // 7919 >> 3 = 989, whose low byte is 221.
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<char>((static_cast<uint32_t>(i) * 7919u) >> 3);
    db->Execute("CREATE TABLE pictures (id INT PRIMARY KEY, data LONGBLOB)");
    auto insert = db->Prepare("INSERT INTO pictures VALUES (?,?)");
    insert->SetParam(0, sql::Value(int32_t(1)));
    // The parameter holds the address of `picture` and not its bytes, so the array has to stay
    // alive and unchanged until Execute has run.
    insert->SetParamTyped(1, sql::ParamRef{sql::Value::Binary, &picture});
    ASSERT_NO_THROW(insert->Execute()) << "the server's max_allowed_packet must exceed 20 MiB";

    auto select = db->Prepare("SELECT data FROM pictures WHERE id=?");
    select->SetParam(0, sql::Value(int32_t(1)));
    auto result = select->Execute();
    ASSERT_TRUE(result->Next());
    sql::Value read;
    ASSERT_TRUE(result->Get(0, &read));
    EXPECT_EQ(read.GetType(), sql::Value::Binary);
    EXPECT_TRUE(read.GetBytes() == picture);
}

// Two rows come from one statement. The first is a = 10, b = NULL, c = 30; for the second only b
// is set again, and a and c keep their values from before.
TEST_F(MySqlTest, ParametersBindByIndexAndStayForTheNextExecution)
{
    db->Execute("CREATE TABLE p (a INT, b INT, c INT)");
    auto insert = db->Prepare("INSERT INTO p VALUES (?,?,?)", 3);
    insert->SetParam(2, sql::Value(int32_t(30)));
    insert->SetParam(0, sql::Value(int32_t(1)));
    insert->SetParam(0, sql::Value(int32_t(10))); // the second value counts
    insert->Execute();                            // b was never set: NULL
    int32_t byReference = 20;
    // Binds an address instead of a value. The second row gets 21, the content at the time of
    // Execute, and not the 20 that was there when the parameter was set.
    insert->SetParamTyped(1, sql::ParamRef{sql::Value::Int32, &byReference});
    byReference = 21; // read when the statement runs
    insert->Execute();
    // IFNULL turns the unset b into -1 so that it shows in the row text. NULL sorts first, which
    // puts the first insert at the top.
    auto result = db->Execute("SELECT a, IFNULL(b, -1), c FROM p ORDER BY b");
    std::vector<std::string> rows;
    while (result->Next())
    {
        sql::Value a, b, c;
        result->Get(0, &a);
        result->Get(1, &b);
        result->Get(2, &c);
        rows.push_back(a.ToStdString() + "," + b.ToStdString() + "," + c.ToStdString());
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"10,-1,30", "10,21,30"}));
}

// Binding by reference differs here from binding by value: the "datetime" round trip keeps
// 10:11:12, while the same date given through ParamRef is stored with midnight in the same column
// type.
TEST_F(MySqlTest, DateByReferenceSendsTheDateOnly)
{
    db->Execute("CREATE TABLE d (v DATETIME)");
    auto insert = db->Prepare("INSERT INTO d VALUES (?)");
    sql::DateTime when{2014, 5, 6, 10, 11, 12};
    insert->SetParamTyped(0, sql::ParamRef{sql::Value::Date, &when});
    insert->Execute();
    EXPECT_EQ(Describe(ReadBoth("SELECT v FROM d").first), "11:2014 5 6 0 0 0 ");
}

TEST_F(MySqlTest, GetScalarAndColumnChecks)
{
    db->Execute("CREATE TABLE s (v VARCHAR(20))");
    db->Execute("INSERT INTO s VALUES ('a'), ('longer text'), (NULL)");
    EXPECT_EQ(db->Execute("SELECT COUNT(*) FROM s")->GetScalar().ToInt(), 3);
    // No row at all gives a null value and no exception, so a caller cannot tell it from a row
    // that holds NULL.
    EXPECT_TRUE(db->Execute("SELECT v FROM s WHERE v='none'")->GetScalar().IsNull());
    // With `true` a single row is demanded. Two rows match here and the answer is null; the next
    // line has one match and gets its text.
    EXPECT_TRUE(db->Execute("SELECT v FROM s WHERE v IS NOT NULL")->GetScalar(true).IsNull());
    EXPECT_EQ(db->Execute("SELECT v FROM s WHERE v='a'")->GetScalar(true).ToStdString(), "a");

    // Each row's text has its own length, not the longest one's.
    auto text = db->Execute("SELECT v FROM s WHERE v IS NOT NULL ORDER BY v");
    ASSERT_TRUE(text->Next());
    sql::Value first;
    text->Get(0, &first);
    EXPECT_EQ(first.GetText().bytes, QByteArray("a"));

    // The results of both paths go through the same checks, so text and prepared reading have to
    // agree on nulls, null pointers and bad column numbers. The text result is still unread when
    // the statement executes on the same connection.
    auto statement = db->Prepare("SELECT v FROM s ORDER BY v");
    std::unique_ptr<sql::Result> results[] = {db->Execute("SELECT v FROM s ORDER BY v"),
                                              statement->Execute()};
    // The message names the place that threw, and it differs between the two paths. The entries
    // must stay in the order of `results`: text first, prepared second.
    const char* where[] = {"MySql(304)", "MySql(535)"};
    for (int k = 0; k < 2; ++k)
    {
        sql::Result& result = *results[k];
        ASSERT_TRUE(result.Next()); // NULL sorts first
        // Get answers whether the column holds a value. With a null pointer it only answers, which
        // allows a NULL test without reading.
        EXPECT_FALSE(result.Get(0, nullptr));
        // Starting from 5 shows that a NULL column really overwrites the target and does not leave
        // the old value standing.
        sql::Value value(int32_t(5));
        EXPECT_FALSE(result.Get(0, &value));
        EXPECT_TRUE(value.IsNull());
        ASSERT_TRUE(result.Next());
        EXPECT_TRUE(result.Get(0, nullptr));
        try
        {
            // Columns count from 0, so 1 is the first index out of range for a result with one
            // column.
            result.Get(1, &value);
            ADD_FAILURE() << "column 1 of 1 was read";
        }
        catch (const CMyException& e)
        {
            EXPECT_EQ(e.Error(), E_INVALIDARG);
            EXPECT_NE(std::string(e.what()).find(where[k]), std::string::npos) << e.what();
        }
    }
}

// Walks through an error from each of three ways to the server: preparing (1064, syntax), a text
// query (1146, no such table) and executing a prepared statement (1062, duplicate key). The first
// two name the statement as the cause; the third does not.
TEST_F(MySqlTest, FailuresCarryTheServerTextAndTheStatement)
{
    try
    {
        db->Prepare("SELEKT 1");
        FAIL();
    }
    catch (const sql::MySql::Error& e)
    {
        EXPECT_EQ(e.ErrorNumber(), 1064);
        const std::string what = e.what();
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(what.rfind("MySQL Error (1064): ", 0), 0u) << what;
        EXPECT_NE(what.find("; Cause: Statement \"SELEKT 1\" "), std::string::npos) << what;
        // The trailing space belongs to the details text, and the comparisons here and below
        // depend on it.
        EXPECT_EQ(e.Details(), QStringLiteral("Statement \"SELEKT 1\" "));
    }
    // An error box shows the server's words as the headline; the statement stays in the details.
    try
    {
        db->Execute("DELETE FROM missing_table WHERE v=1");
        FAIL();
    }
    catch (const sql::MySql::Error& e)
    {
        EXPECT_EQ(e.ErrorNumber(), 1146);
        EXPECT_TRUE(e.Headline().startsWith(QStringLiteral("MySQL Error (1146): "))) << e.what();
        EXPECT_TRUE(e.Headline().contains(QStringLiteral("missing_table"))) << e.what();
        EXPECT_FALSE(e.Headline().contains(QStringLiteral("DELETE"))) << e.what();
        EXPECT_EQ(e.Details(), QStringLiteral("Statement \"DELETE FROM missing_table WHERE v=1\" "));
        // Pins how the full message is put together: headline, the separator "; Cause: ", then the
        // details.
        EXPECT_EQ(QString::fromUtf8(e.what()), e.Headline() + QStringLiteral("; Cause: ") + e.Details());
    }
    db->Execute("CREATE TABLE u (v INT PRIMARY KEY)");
    auto insert = db->Prepare("INSERT INTO u VALUES (?)");
    insert->SetParam(0, sql::Value(int32_t(1)));
    insert->Execute();
    try
    {
        // The parameter is still bound, so this sends 1 a second time and breaks the primary key.
        insert->Execute();
        FAIL();
    }
    catch (const sql::MySql::Error& e)
    {
        EXPECT_EQ(e.ErrorNumber(), 1062);
        // An error from a prepared execution has no statement text, so the message ends with the
        // server's words.
        EXPECT_EQ(std::string(e.what()).find("Cause"), std::string::npos) << e.what();
    }
    // The connection and the statement stay usable.
    insert->SetParam(0, sql::Value(int32_t(2)));
    EXPECT_EQ(insert->Execute()->AffectedRows(), 1);
}

TEST_F(MySqlTest, WrongDatabaseNameAndWrongPasswordAreReported)
{
    sql::MySql other;
    EXPECT_FALSE(other.Connect(m_server.host, m_server.port, m_server.user, m_server.password,
                               m_database->Name() + QStringLiteral("_missing")));
    EXPECT_FALSE(other.IsConnected());
    EXPECT_FALSE(other.Connect(m_server.host, m_server.port, m_server.user,
                               m_server.password + QStringLiteral("x"), m_database->Name()));
    // An ASSERT, because the lines below index both entries. One message per failed Connect is
    // expected.
    ASSERT_EQ(messages.messages.size(), 2);
    EXPECT_EQ(messages.messages[0], QStringLiteral("Database does not exist."));
    EXPECT_TRUE(messages.messages[1].startsWith(
        QStringLiteral("Failed to connect to database: Error: Access denied")))
        << messages.messages[1].toStdString();
    // The rejected password is the real one plus "x", so this search would find either of them in
    // the message.
    EXPECT_FALSE(messages.messages[1].contains(m_server.password));
}

// A text query is the first to meet the dead session here, and its reconnect leaves earlier
// statements behind. A held statement that meets the loss itself is prepared again instead, as
// HeldStatementRunsOnceWhenItsSessionWasKilledBeforeIt shows.
TEST_F(MySqlTest, KilledConnectionReconnectsAndEarlierStatementsBecomeInvalid)
{
    auto statement = db->Prepare("SELECT 1");
    EXPECT_TRUE(db->IsValid(statement.get()));
    const uint32_t session = db->SessionId();
    auto killer = m_database->Connect();
    killer->Execute("KILL CONNECTION " + QByteArray::number(session));

    EXPECT_EQ(db->Execute("SELECT 2")->GetScalar().ToInt(), 2); // the next call reconnects
    // A new session number proves that the answer came over a new connection and that the kill
    // took effect.
    EXPECT_NE(db->SessionId(), session);
    EXPECT_FALSE(db->IsValid(statement.get()));
    // The stale statement throws instead of being prepared again, although the connection itself
    // works; the caller has to prepare a fresh one.
    EXPECT_THROW(statement->Execute(), sql::MySql::Error);
    auto fresh = db->Prepare("SELECT 1");
    EXPECT_TRUE(db->IsValid(fresh.get()));
    EXPECT_EQ(fresh->Execute()->GetScalar().ToInt(), 1);
    // A statement of another connection is never valid here.
    EXPECT_FALSE(db->IsValid(killer->Prepare("SELECT 1").get()));
}

// The client reconnects by itself while sending a held statement whose session was killed: the
// new session does not know the statement (1243), so it is prepared there again and run once.
TEST_F(MySqlTest, HeldStatementRunsOnceWhenItsSessionWasKilledBeforeIt)
{
    db->Execute("CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, v INT) ENGINE=InnoDB");
    auto insert = db->Prepare("INSERT INTO t (v) VALUES (?)", 1);
    insert->SetParam(0, sql::Value(int32_t(1)));
    insert->Execute();
    auto killer = m_database->Connect();
    // Two rounds, because the statement prepared anew in the first has to survive losing its
    // session a second time.
    for (int32_t value = 2; value <= 3; ++value)
    {
        const uint32_t session = db->SessionId();
        killer->Execute("KILL CONNECTION " + QByteArray::number(session));
        // The server ends a killed session after KILL returns: wait until it is gone, so that the
        // statement really meets a session that no longer exists.
        for (int wait = 0; wait < 200; ++wait)
        {
            // Asks at most 200 times with 10 ms between, about two seconds of waiting, and then
            // goes on in any case.
            const QByteArray count =
                "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID=" + QByteArray::number(session);
            if (killer->Execute(count)->GetScalar().ToString() == QStringLiteral("0"))
                break;
            QThread::msleep(10);
        }
        insert->SetParam(0, sql::Value(value));
        const auto result = insert->Execute();
        EXPECT_EQ(result->AffectedRows(), 1);
        // Ids start at 1 and the rows go in as 1, 2, 3, so id and value match as long as no insert
        // ran twice.
        EXPECT_EQ(result->InsertId(), value);
        EXPECT_NE(db->SessionId(), session);
        EXPECT_TRUE(db->IsValid(insert.get()));
    }
    auto fresh = m_database->Connect();
    // Read over a separate connection, in insert order. A statement sent twice would show as
    // "1,2,2,3", a lost one as a gap.
    EXPECT_EQ(fresh->Execute("SELECT GROUP_CONCAT(v ORDER BY id) FROM t")->GetScalar().ToString(),
              QStringLiteral("1,2,3"));
}

// The id a statement's insert gave is the result's, whatever runs or reconnects after it.
TEST_F(MySqlTest, ResultKeepsTheIdItsInsertGave)
{
    db->Execute("CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, k INT UNIQUE) ENGINE=InnoDB");
    // LAST_INSERT_ID(id) makes the server report the existing row's id when the key is already
    // there, so the caller gets an id whether the row was inserted or found.
    auto upsert =
        db->Prepare("INSERT INTO t (k) VALUES (?) ON DUPLICATE KEY UPDATE id=LAST_INSERT_ID(id)", 1);
    upsert->SetParam(0, sql::Value(int32_t(10)));
    const auto first = upsert->Execute();
    upsert->SetParam(0, sql::Value(int32_t(20)));
    const auto second = upsert->Execute();
    upsert->SetParam(0, sql::Value(int32_t(10)));
    const auto again = upsert->Execute(); // the known key answers its row's id
    // Checked after all three executions: each result has to hold its own id. Asking the
    // connection now would give the last one for all of them.
    EXPECT_EQ(first->InsertId(), 1);
    EXPECT_EQ(second->InsertId(), 2);
    EXPECT_EQ(again->InsertId(), 1);
    const auto text = db->Execute("INSERT INTO t (k) VALUES (30)");
    auto killer = m_database->Connect();
    killer->Execute("KILL CONNECTION " + QByteArray::number(db->SessionId()));
    // LAST_INSERT_ID() belongs to the session. This query runs on the new session after the kill,
    // where nothing has been inserted yet.
    EXPECT_EQ(db->Execute("SELECT LAST_INSERT_ID()")->GetScalar().ToInt(), 0) << "the session's own is lost";
    EXPECT_EQ(text->InsertId(), db->Execute("SELECT id FROM t WHERE k=30")->GetScalar().ToInt());
    // Not compared with 3: InnoDB can use up an auto-increment number for the upsert that found
    // its key, so the next row may get 4.
    EXPECT_GT(text->InsertId(), 2);
    // A query that inserts nothing reports 0, even though this table has rows.
    EXPECT_EQ(db->Execute("SELECT 1")->InsertId(), 0);
}

// The test script's server offers TLS with a certificate of its own authority
// (PW_MYSQL_TLS_CA) and has a user it admits over TLS only (PW_MYSQL_TLS_USER).
TEST_F(MySqlTest, ConnectionIsEncryptedWhenOfferedAndRequiredTlsVerifiesTheServer)
{
    const QString authority = qEnvironmentVariable("PW_MYSQL_TLS_CA");
    const QString tlsUser = qEnvironmentVariable("PW_MYSQL_TLS_USER");
    if (authority.isEmpty() || tlsUser.isEmpty())
        GTEST_SKIP() << "the test server offers no TLS";
    // The fixture's connection never asked for TLS, so a cipher here means that the client takes
    // it up whenever the server offers it.
    EXPECT_FALSE(db->TlsCipher().isEmpty()) << "offered TLS is not used";

    // A server that admits this user over TLS only: the stock client's answer, not "Access denied".
    sql::MySql onlyTls;
    ASSERT_TRUE(
        onlyTls.Connect(m_server.host, m_server.port, tlsUser, m_server.password, m_database->Name()));
    EXPECT_EQ(onlyTls.Execute("SELECT 1")->GetScalar().ToInt(), 1);

    // Hides the fixture's recorder of the same name; the loop clears and reads this one.
    RecordedMessages messages;
    // With TLS required, the outcome depends on whether the server's certificate can be checked
    // against the given file. Only its own authority passes; an unrelated bundle, the system's
    // store and a missing file must each end in a failed Connect and not in an unverified
    // connection.
    const struct
    {
        const char* what;
        QString caFile;
        bool connects;
    } cases[] = {
        {"the server's authority", authority, true},
        {"other authorities", QStringLiteral("/etc/ssl/certs/ca-certificates.crt"), false},
        {"the system's authorities", QString(), false},
        {"a file that is not there", m_database->Name() + QStringLiteral(".pem"), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        messages.messages.clear();
        sql::MySql required;
        // Set before Connect, since it decides how that connection is made.
        required.SetTls(true, c.caFile);
        EXPECT_EQ(required.Connect(m_server.host, m_server.port, m_server.user, m_server.password,
                                   m_database->Name()),
                  c.connects);
        if (c.connects)
            EXPECT_FALSE(required.TlsCipher().isEmpty());
        else
        {
            // ASSERT guards the index below. The wording comes from the client library, so either
            // of the two names is accepted.
            ASSERT_EQ(messages.messages.size(), 1);
            EXPECT_TRUE(messages.messages[0].contains(QStringLiteral("TLS")) ||
                        messages.messages[0].contains(QStringLiteral("SSL")))
                << messages.messages[0].toStdString();
        }
    }
}

TEST_F(MySqlTest, LostConnectionInsideATransactionFailsAndRollsBack)
{
    // Rollback needs a transactional engine, so the table names InnoDB and does not rely on the
    // server's default.
    db->Execute("CREATE TABLE t (v INT) ENGINE=InnoDB");
    auto killer = m_database->Connect();
    db->BeginTransaction();
    db->Execute("INSERT INTO t VALUES (1)");
    killer->Execute("KILL CONNECTION " + QByteArray::number(db->SessionId()));
    bool failed = false;
    try
    {
        // A silent reconnect here would run this insert outside the transaction: row 1 would be
        // gone, row 2 would stay, and the count below would be 1 instead of 0.
        db->Execute("INSERT INTO t VALUES (2)");
        db->Commit();
    }
    catch (const sql::MySql::Error&)
    {
        failed = true;
        db->Rollback(); // the caller's rollback path runs on a new session and succeeds
    }
    EXPECT_TRUE(failed) << "the second statement ran without its transaction";
    // After the failure and the rollback the object must not believe that it is still in a
    // transaction, or the later reconnect would be refused.
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(db->Execute("SELECT COUNT(*) FROM t")->GetScalar().ToInt(), 0);
    // Outside the transaction the client reconnects by itself again.
    killer->Execute("KILL CONNECTION " + QByteArray::number(db->SessionId()));
    EXPECT_EQ(db->Execute("SELECT 3")->GetScalar().ToInt(), 3);
}

TEST_F(MySqlTest, CommittedTransactionKeepsItsRows)
{
    db->Execute("CREATE TABLE t (v INT) ENGINE=InnoDB");
    db->BeginTransaction();
    db->Execute("INSERT INTO t VALUES (1)");
    db->Execute("INSERT INTO t VALUES (2)");
    db->Commit();
    EXPECT_EQ(db->Execute("SELECT SUM(v) FROM t")->GetScalar().ToDouble(), 3.0);
    // A second transaction on the same connection shows that Commit left it ready for another; its
    // row 4 is rolled back, so two rows remain.
    db->BeginTransaction();
    db->Execute("INSERT INTO t VALUES (4)");
    db->Rollback();
    EXPECT_EQ(db->Execute("SELECT COUNT(*) FROM t")->GetScalar().ToInt(), 2);
}

TEST_F(MySqlTest, CharacterSetFollowsTheDatabase)
{
    // The scratch database is utf8mb4: four-byte characters pass, also after a reconnect.
    EXPECT_EQ(db->Execute("SELECT @@character_set_client")->GetScalar().ToStdString(), "utf8mb4");
    // The character set is a setting of the session, so the reconnect has to establish it again.
    auto killer = m_database->Connect();
    killer->Execute("KILL CONNECTION " + QByteArray::number(db->SessionId()));
    EXPECT_EQ(db->Execute("SELECT @@character_set_client")->GetScalar().ToStdString(), "utf8mb4");

    // An older database in utf8 keeps a utf8 connection.
    killer->Execute("CREATE DATABASE " +
                    killer->QuoteIdentifier(m_database->Name() + QStringLiteral("_mb3")) +
                    " CHARACTER SET utf8mb3");
    sql::MySql old;
    ASSERT_TRUE(old.Connect(m_server.host, m_server.port, m_server.user, m_server.password,
                            m_database->Name() + QStringLiteral("_mb3")));
    // Compares the name itself, so the server has to report the set as utf8mb3 and not under its
    // older alias utf8.
    EXPECT_EQ(old.Execute("SELECT @@character_set_client")->GetScalar().ToStdString(), "utf8mb3");
    // The test made this extra database itself and removes it itself, through `killer`; `old` is
    // still connected to it at that point.
    killer->Execute("DROP DATABASE " + killer->QuoteIdentifier(m_database->Name() + QStringLiteral("_mb3")));
}

TEST_F(MySqlTest, HostileNamesBecomeOneQuotedIdentifier)
{
    // Between them the names hold a backtick, a statement separator, both quote signs, a question
    // mark, and characters inside and outside the basic plane.
    const QString names[] = {QStringLiteral("plain"),
                             QStringLiteral("with`backtick"),
                             QStringLiteral("x`; DROP TABLE victim; -- "),
                             QStringLiteral("Nachname ä"),
                             QStringLiteral("Name 😀"),
                             QStringLiteral("'quote\" and ?")};
    db->Execute("CREATE TABLE victim (v INT)");
    for (const QString& name : names)
    {
        // MySQL allows neither a trailing space nor a character outside the basic plane in an
        // identifier, so these names must be refused. The DROP TABLE name falls under this because
        // of its last space; "with`backtick" is the one that goes through backtick quoting.
        if (name.endsWith(QLatin1Char(' ')) || name.contains(QStringLiteral("😀")))
        {
            EXPECT_THROW(db->QuoteIdentifier(name), CMyException);
            continue;
        }
        SCOPED_TRACE(name.toStdString());
        const QByteArray column = db->QuoteIdentifier(name);
        db->Execute("CREATE TABLE h (" + column + " VARCHAR(10))");
        // The last name has a question mark inside the quotes. It must not count as a placeholder:
        // one parameter is set and the insert has to run.
        auto insert = db->Prepare("INSERT INTO h (" + column + ") VALUES (?)");
        insert->SetParam(0, sql::Value(QStringLiteral("v")));
        insert->Execute();
        auto result = db->Execute("SELECT " + column + " FROM h");
        ASSERT_TRUE(result->Next());
        sql::Value value;
        result->Get(0, &value);
        EXPECT_EQ(value.ToString(), QStringLiteral("v"));
        // Each name uses the same table name, so the table has to go before the next round creates
        // it.
        db->Execute("DROP TABLE h");
    }
    EXPECT_EQ(db->Execute("SELECT COUNT(*) FROM victim")->GetScalar().ToInt(), 0); // still there
}

} // namespace

namespace
{

TEST_F(MySqlTest, ResultOutlivesItsStatementAndStatementsOutliveTheConnection)
{
    db->Execute("CREATE TABLE t (v INT)");
    db->Execute("INSERT INTO t VALUES (1),(2)");
    // Declared outside the block, so the result is still there when the statement that made it has
    // been destroyed.
    std::unique_ptr<sql::Result> result;
    {
        auto statement = db->Prepare("SELECT v FROM t ORDER BY v");
        result = statement->Execute();
    }
    // Both rows are read with the statement gone; the value checked below is the second in the
    // sort order, 2.
    ASSERT_TRUE(result->Next());
    ASSERT_TRUE(result->Next());
    sql::Value v;
    result->Get(0, &v);
    EXPECT_EQ(v.ToInt(), 2);
    EXPECT_FALSE(result->Next());

    auto statement = db->Prepare("SELECT v FROM t");
    auto open = statement->Execute();
    // Closed while a statement and an unread result are still alive. Unlike a killed session, a
    // deliberate Close is not followed by a reconnect, so the next Execute throws.
    db->Close();
    EXPECT_FALSE(db->IsValid(statement.get()));
    EXPECT_THROW(db->Execute("SELECT 1"), sql::MySql::Error);
    // Destroys the result after its connection has closed; the order is part of the test.
    open.reset();
    EXPECT_THROW(statement->Execute(), sql::MySql::Error);
}

} // namespace
