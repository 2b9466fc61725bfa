// The detail values and tags of a database job against the server: which field is a column and
// which an extras row (with odd names), single and all-value stores, reading back, and tags.
#include "DetailsTestSupport.h"

#include "shared/foundation/MyException.h"

namespace
{
// Checks where the values of a job's details are stored and that they come back unchanged. A field
// defined for all jobs keeps its value in a JobDetails column of the same name, and a field of the
// job itself keeps it in a JobExtras row, in the value column that suits its type. The fixture
// creates both sorts, and its helpers look into the tables, so that a store through the document
// can be compared with what the server holds. Text turns a value into comparable text, with a
// marker for an empty one. Reading through a reopened back end shows that a result does not come
// from the first document's memory.
QString Text(const VARIANT& value)
{
    if (value.vt == VT_EMPTY)
        return QStringLiteral("(empty)");
    return QString::fromStdU16String(Variant(value).ToText());
}

Variant TextValue(const char* text)
{
    return Variant(QString::fromUtf8(text).toStdU16String());
}

// Prepares an open job with both sorts of field. The keys are collected in the order of
// definition, so a test picks a field by its index: columnKeys[1] belongs to "two words" and
// extraKeys[1] to "Extra count".
class DetailValuesTest : public DetailsDatabaseTest
{
protected:
    // Job fields: four columns with names a column can have but a statement text must quote,
    // and extras of each value column.
    void SetUp() override
    {
        DetailsDatabaseTest::SetUp();
        // A skip in the base class only returns from its own SetUp, so it has to be checked here
        // before the connection is used.
        if (IsSkipped())
            return;
        OpenJob();
        const QByteArray job = "NULL,NULL,NULL," + Job();
        int sequence = 0;
        for (const QString& name : kColumnNames)
        {
            // The column must exist under exactly the field's name, because the name is what links
            // the two.
            AddColumn("JobDetails", name);
            columnKeys << InsertField("NULL,NULL,NULL,NULL", 1, ++sequence, name);
        }
        const struct
        {
            const char* name;
            int type;
        } extras[] = {{"Extra text", DetailFieldText},
                      {"Extra count", DetailFieldInteger},
                      {"Extra real", DetailFieldReal},
                      {"Extra date", DetailFieldDate},
                      {"Extra yes", DetailFieldYesNo}};
        for (const auto& extra : extras)
            extraKeys << InsertField(job, 1, ++sequence, QString::fromLatin1(extra.name), extra.type);
    }

    // The stored place of a job field's value: "column" or the extras value column that holds it.
    QString PlaceOf(const QString& key)
    {
        // Each IS NOT NULL gives 1 or 0, so the row tells which value columns are filled, in the
        // order of the names below.
        const QStringList row =
            Rows("SELECT TextValue IS NOT NULL,IntegerValue IS NOT NULL,FloatValue IS NOT "
                 "NULL,DateValue IS NOT NULL,BlobValue IS NOT NULL FROM JobExtras WHERE JobID=" +
                 Job() + " AND FieldID=" + key.toUtf8());
        if (row.isEmpty())
            return QStringLiteral("none");
        const QStringList set = row.front().split(QLatin1Char('|'));
        static const char* names[] = {"TextValue", "IntegerValue", "FloatValue", "DateValue", "BlobValue"};
        QStringList places;
        for (int i = 0; i < 5; ++i)
            if (set[i] == QLatin1String("1"))
                places << QString::fromLatin1(names[i]);
        // Several filled columns are joined with a plus sign, so a value stored in two places
        // fails the comparison with a single name.
        return places.join(QLatin1Char('+'));
    }
    QString Column(const QString& name)
    {
        return Scalar("SELECT " + connection->QuoteIdentifier(name) +
                      " FROM JobDetails WHERE JobID=" + Job());
    }

    // A quote of each kind, a blank, a reserved word and a backtick: each breaks a statement that
    // uses the name without proper quoting.
    const QStringList kColumnNames = {QStringLiteral("it's \"odd\""), QStringLiteral("two words"),
                                      QStringLiteral("Select"), QStringLiteral("back`tick")};
    QStringList columnKeys;
    QStringList extraKeys;
};

TEST_F(DetailValuesTest, EachFieldGoesToItsColumnOrItsExtrasValueColumn)
{
    // The stored text is compared only for the column fields; for the extras the loop checks the
    // value column alone. The date 45352.0 counts days from 30 December 1899 and falls on 1 March
    // 2024. A yes-no value shares IntegerValue with the integers.
    const struct
    {
        int field; // 0-3 the columns, 4-8 the extras
        Variant value;
        const char* place;
        const char* stored;
    } cases[] = {
        {0, TextValue("Smith's"), "column", "Smith's"},
        {1, TextValue("a b"), "column", "a b"},
        {2, TextValue("x'; DROP TABLE Jobs; --"), "column", "x'; DROP TABLE Jobs; --"},
        {3, TextValue("`"), "column", "`"},
        {4, TextValue("O'Neil"), "TextValue", "O'Neil"},
        {5, Variant(LONG(42)), "IntegerValue", "42"},
        {6, Variant(2.5), "FloatValue", "2.5"},
        {7, Variant::FromDate(45352.0), "DateValue", "2024-03-01"},
        {8, Variant(true), "IntegerValue", ""},
    };
    for (const auto& c : cases)
    {
        // Numbers from 4 on are shifted to index the extras, so 5 means extraKeys[1].
        const QString key = c.field < 4 ? columnKeys[c.field] : extraKeys[c.field - 4];
        document->SetFileDetail(key, c.value);
        SCOPED_TRACE(key.toStdString());
        if (c.field < 4)
        {
            // A column field must not leave a row in JobExtras as well.
            EXPECT_EQ(PlaceOf(key), QStringLiteral("none"));
            EXPECT_EQ(Column(kColumnNames[c.field]), QString::fromUtf8(c.stored));
        }
        else
        {
            EXPECT_EQ(PlaceOf(key), QString::fromLatin1(c.place));
        }
    }
    EXPECT_EQ(Scalar("SELECT CAST(DateValue AS CHAR) FROM JobExtras WHERE FieldID=" + extraKeys[3].toUtf8()),
              QStringLiteral("2024-03-01"));

    // Another back end reads the same values (the integer extra after a text one in the same
    // statement kept only its IntegerValue).
    auto fresh = Reopened();
    const DetailsValues read = fresh->GetFileDetails();
    const DetailsValues held = document->GetFileDetails();
    for (const QString& key : columnKeys + extraKeys) // the date and yes-no values come back as other types
    {
        if (key != extraKeys[3] && key != extraKeys[4])
        {
            EXPECT_EQ(Text(read.GetValue(key)), Text(held.GetValue(key))) << key.toStdString();
        }
    }
}

// A field defined for all jobs whose name no column can have is refused with the reason, and
// nothing is written.
TEST_F(DetailValuesTest, ANameThatCannotBeAColumnIsRefused)
{
    // A column name in MySQL cannot end with a blank, nor hold a character beyond U+FFFF such as
    // this four-byte one.
    const QString names[] = {QStringLiteral("Ends with a blank "),
                             QString::fromUtf8("Smile \xF0\x9F\x98\x80")};
    const char* reasons[] = {"ends with a blank", "Basic Multilingual Plane"};
    for (int i = 0; i < 2; ++i)
    {
        // No column is added for these fields, since the server would not accept one.
        const QString key = InsertField("NULL,NULL,NULL,NULL", 1, 10 + i, names[i]);
        // A new back end is opened in each round so that it loads the field list with the row just
        // inserted.
        auto fresh = Reopened();
        try
        {
            fresh->SetFileDetail(key, TextValue("value"));
            ADD_FAILURE() << i;
        }
        catch (const CMyException& e)
        {
            EXPECT_EQ(e.Error(), E_INVALIDARG);
            EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QLatin1String(reasons[i])), -1) << e.what();
        }
        EXPECT_THROW(fresh->GetFileDetails(), CMyException); // the column cannot be read either
        // The row is removed so that the next round can fail only because of its own name.
        Run("DELETE FROM Fields WHERE FieldID=" + key.toUtf8());
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM JobDetails WHERE JobID=" + Job()), 0);
}

TEST_F(DetailValuesTest, SingleValueStoresWriteOnlyWhatChanges)
{
    document->SetFileDetail(extraKeys[0], TextValue("first"));
    document->SetFileDetail(columnKeys[1], TextValue("column"));
    // Taken after both values are stored, so the next two calls have to get by without any
    // statement.
    const int executed = StatementsExecuted();
    document->SetFileDetail(extraKeys[0], TextValue("first"));          // already held
    document->SetFileDetail(QStringLiteral("424242"), TextValue("no")); // no such field
    EXPECT_EQ(StatementsExecuted(), executed);
    // A value for an unknown key is dropped without an error and must not stay in the held map
    // either.
    EXPECT_FALSE(document->GetFileDetails().HasValue(QStringLiteral("424242")));

    // Empty: the extras row goes, the column becomes NULL.
    document->SetFileDetail(extraKeys[0], Variant());
    document->SetFileDetail(columnKeys[1], Variant());
    EXPECT_EQ(PlaceOf(extraKeys[0]), QStringLiteral("none"));
    // One dash means that the details row is still there with NULL in the column; a deleted row
    // would give an empty list.
    EXPECT_EQ(Rows("SELECT " + connection->QuoteIdentifier(kColumnNames[1]) +
                   " FROM JobDetails WHERE JobID=" + Job()),
              QStringList{"-"});
    EXPECT_TRUE(document->GetFileDetails().IsEmpty());
    EXPECT_TRUE(Reopened()->GetFileDetails().IsEmpty());
}

TEST_F(DetailValuesTest, ReadingTakesTheFirstValueColumnAndIgnoresRowsOfOtherFields)
{
    Run("INSERT INTO JobExtras (JobID,FieldID,TextValue,IntegerValue) VALUES (" + Job() + "," +
        extraKeys[1].toUtf8() + ",'text',7)");
    Run("INSERT INTO JobExtras (JobID,FieldID,TextValue) VALUES (" + Job() + ",999999,'gone')");
    Run("INSERT INTO JobExtras (JobID,FieldID,TextValue) VALUES (" + Job() + "," + columnKeys[0].toUtf8() +
        ",'not an extra')");
    // This is the document's first read of the values, so it meets the rows inserted above.
    const DetailsValues values = document->GetFileDetails();
    // The row holds both a text and the integer 7, and the text wins because TextValue is looked
    // at first.
    EXPECT_EQ(Text(values.GetValue(extraKeys[1])), QStringLiteral("text"));
    // Only extraKeys[1] counts: 999999 belongs to no field, and columnKeys[0] is a column field,
    // whose value is not taken from JobExtras.
    EXPECT_EQ(values.GetCount(), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM JobExtras WHERE JobID=" + Job()), 3); // unread rows stay
}

TEST_F(DetailValuesTest, StoringAllValuesReplacesTheMap)
{
    DetailsValues first;
    first.SetValue(columnKeys[0], TextValue("a"));
    first.SetValue(columnKeys[2], TextValue("c"));
    first.SetValue(extraKeys[0], TextValue("x"));
    first.SetValue(extraKeys[1], Variant(LONG(3)));
    document->SetFileDetails(first);
    EXPECT_EQ(PlaceOf(extraKeys[1]), QStringLiteral("IntegerValue"));

    // Missing now: the column becomes NULL, the extras row goes.
    DetailsValues second;
    // Compared with the first map, this one changes one column, keeps the integer 3 and leaves out
    // columnKeys[0] and extraKeys[0].
    second.SetValue(columnKeys[2], TextValue("c2"));
    second.SetValue(extraKeys[1], Variant(LONG(3)));
    document->SetFileDetails(second);
    EXPECT_EQ(Rows("SELECT " + connection->QuoteIdentifier(kColumnNames[0]) + "," +
                   connection->QuoteIdentifier(kColumnNames[2]) + " FROM JobDetails WHERE JobID=" + Job()),
              QStringList{"-|c2"});
    EXPECT_EQ(PlaceOf(extraKeys[0]), QStringLiteral("none"));
    // The document holds the very map it was given, sharing its storage, and does not build one of
    // its own.
    EXPECT_TRUE(document->GetFileDetails().SharesBlockWith(second));

    // A value the database cannot take fails the whole store: nothing of it is kept, here or in
    // the database.
    DetailsValues bad = second;
    // This change is valid by itself and is there to show that it is undone along with the value
    // that fails. It must not reach the held map either, although the copy started from the same
    // contents.
    bad.SetValue(columnKeys[2], TextValue("c3"));
    Variant object;
    // An object pointer has no value column that could take it, so the store has to throw.
    object.vt = VT_UNKNOWN;
    object.punkVal = nullptr;
    bad.SetValue(extraKeys[0], object);
    EXPECT_THROW(document->SetFileDetails(bad), CMyException);
    EXPECT_EQ(Scalar("SELECT " + connection->QuoteIdentifier(kColumnNames[2]) +
                     " FROM JobDetails WHERE JobID=" + Job()),
              QStringLiteral("c2"));
    EXPECT_EQ(Text(document->GetFileDetails().GetValue(columnKeys[2])), QStringLiteral("c2"));
}

TEST_F(DetailValuesTest, JobTagsAreReplacedExactly)
{
    document->SetFileTags({QStringLiteral("O'Brien"), QStringLiteral("b"), QStringLiteral("c")});
    // Compared with the first set, c goes, it''s is new and the other two stay.
    document->SetFileTags({QStringLiteral("O'Brien"), QStringLiteral("it''s"), QStringLiteral("b")});
    // The doubled quote is part of the tag and must come back as two characters, neither merged
    // into one nor doubled again.
    const TextSet expected = {QStringLiteral("O'Brien"), QStringLiteral("it''s"), QStringLiteral("b")};
    EXPECT_EQ(document->GetFileTags(), expected);
    EXPECT_EQ(Reopened()->GetFileTags(), expected);
    document->SetFileTags({});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM JobTags WHERE JobID=" + Job()), 0);
    EXPECT_TRUE(document->GetFileTags().empty());
}

TEST_F(DetailValuesTest, JobTagsDifferingOnlyInCaseOrAccentsStayApartAfterReopening)
{
    // A comparison that ignores case and accents would see only two different tags here.
    const TextSet tags = {QStringLiteral("Paid"), QStringLiteral("paid"), QStringLiteral("Cafe"),
                          QStringLiteral("Café")};
    document->SetFileTags(tags);
    EXPECT_EQ(Reopened()->GetFileTags(), tags);
    // Removing Paid and Cafe must leave paid and Café in place, so the deletion has to match
    // exactly too.
    document->SetFileTags({QStringLiteral("paid"), QStringLiteral("Café")});
    EXPECT_EQ(Reopened()->GetFileTags(), (TextSet{QStringLiteral("paid"), QStringLiteral("Café")}));
}

// Without column fields the job's details row is never read.
TEST_F(DetailValuesTest, AJobWithoutColumnFieldsDoesNotReadItsDetailsRow)
{
    // Fields without a job are the ones kept in columns, so only the five extras remain.
    Run("DELETE FROM Fields WHERE JobID IS NULL");
    auto fresh = Reopened();
    // The logs are cleared after reopening, so that only the store and the read below are
    // searched.
    counting->prepared.clear();
    counting->executed.clear();
    fresh->SetFileDetail(extraKeys[0], TextValue("x"));
    EXPECT_EQ(Text(fresh->GetFileDetails().GetValue(extraKeys[0])), QStringLiteral("x"));
    // Both prepared and directly executed statements are searched, since the table could be named
    // in either.
    for (const auto* texts : {&counting->prepared, &counting->executed})
        for (const QByteArray& text : *texts)
            EXPECT_EQ(text.indexOf("JobDetails"), -1) << text.toStdString();
}
} // namespace
