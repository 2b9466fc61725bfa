// The school database read back by the sqlite3 shell, an independent reader.
#include "plenwick/exchange/SchoolDb.h"

#include "platform/com/ComError.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
// The output of the sqlite3 shell for one statement (rows on lines, columns separated by "|").
QString Shell(const QString& db, const QString& sql)
{
    // The program is started directly, without a command shell, so the statement needs no quoting
    // beyond that of SQL. The checks are EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {db, sql});
    EXPECT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Trimming removes the newline after the last row, so expected texts end without one.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

Variant Text(const char* text)
{
    // The view points into a temporary string, which lives until the Variant has been constructed.
    return Variant(std::u16string_view(QString::fromUtf8(text).toStdU16String()));
}

// Takes the raw count of a CY, which is in ten-thousandths: 123450 stands for 12.3450.
CY Currency(int64_t count)
{
    CY cy;
    cy.int64 = count;
    return cy;
}

class SchoolDbTest : public ::testing::Test
{
protected:
    // Only builds the path; the file appears when a test opens a database there. Each test has its
    // own fixture and so its own folder.
    QString Db() const { return dir.filePath(QStringLiteral("school.db")); }
    QTemporaryDir dir;
};
} // namespace

TEST_F(SchoolDbTest, SchemaIsTheFormatTheViewerReads)
{
    {
        // The inner block ends the writer's lifetime before the shell opens the file.
        SchoolSqliteDb db;
        db.Open(Db());
        // The first list describes the columns of Folders, the second those of Subjects. The name
        // with an apostrophe, a space and double quotes tests the quoting: in the DDL each inner
        // double quote must appear doubled.
        db.CreateTables({{VT_BSTR, QStringLiteral("Teacher"), 0}, {VT_I4, QStringLiteral("Room"), 0}},
                        {{VT_BSTR, QStringLiteral("O'Brien \"x\""), 6}});
    }
    EXPECT_EQ(Shell(Db(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(Shell(Db(), QStringLiteral("PRAGMA user_version")), QStringLiteral("2456229"));
    // SQLite keeps the text of each CREATE statement, so spacing and wording count as well;
    // ordering by rowid gives the order of creation.
    const QString ddl = Shell(Db(), QStringLiteral("select sql from sqlite_master order by rowid"));
    const QString expected =
        QStringList{
            QStringLiteral(
                "CREATE TABLE File (_type_ int not null,_name_ text not null check(length(_name_)>0),"
                "_v_type_ int not null,_v_value_,_flag_ int not null,_sort_ int)"),
            QStringLiteral("CREATE UNIQUE INDEX File_type_name on File(_type_,_name_)"),
            QStringLiteral(
                "CREATE TABLE Folders (_key_ text not null check(length(_key_)>0),_parent_ text "
                "check(length(_parent_)>0) constraint _parent_ references _key_ on update cascade on "
                "delete cascade,_name_ text not null check(length(_name_)>0),\"Teacher\" text,\"Room\" int)"),
            QStringLiteral("CREATE UNIQUE INDEX Folders_key on Folders(_key_)"),
            QStringLiteral(
                "CREATE TABLE Subjects (_key_ text not null check(length(_key_)>0),_folder_ text "
                "check(length(_folder_)>0) constraint _folder_ references Folders(_key_) on update "
                "cascade on delete cascade,\"O'Brien \"\"x\"\"\" text)"),
            QStringLiteral("CREATE UNIQUE INDEX Subjects_key on Subjects(_key_)"),
            QStringLiteral("CREATE INDEX Subjects_folder on Subjects(_folder_)"),
            QStringLiteral(
                "CREATE TABLE Images (_key_ text not null check(length(_key_)>0),_filename_ text null,"
                "_image_ blob)"),
            QStringLiteral("CREATE UNIQUE INDEX Images_key on Images(_key_)"),
        }
            .join(QLatin1Char('\n'));
    EXPECT_EQ(ddl, expected);
    // Folder columns are listed under _type_ 2 and subject columns under 1, with the third member
    // of each column in _flag_. VT_BSTR is stored as its own 8, but VT_I4 as 22. quote() makes a
    // NULL visible, which the shell would print as nothing.
    EXPECT_EQ(
        Shell(Db(), QStringLiteral("select _type_,_name_,_v_type_,quote(_v_value_),_flag_,quote(_sort_) "
                                   "from File order by rowid")),
        QStringLiteral("2|Teacher|8|NULL|0|NULL\n2|Room|22|NULL|0|NULL\n1|O'Brien \"x\"|8|NULL|6|NULL"));
    // cid counts from 0, so 2 is the first column after _key_ and _folder_. Its name must come
    // back with single inner quotes, not the doubled ones of the DDL.
    EXPECT_EQ(Shell(Db(), QStringLiteral("select name from pragma_table_info('Subjects') where cid=2")),
              QStringLiteral("O'Brien \"x\""));
}

TEST_F(SchoolDbTest, ValuesAreBoundByTheirOwnTypes)
{
    {
        SchoolSqliteDb db;
        db.Open(Db());
        db.CreateTables({{VT_BSTR, QStringLiteral("Teacher"), 0}}, {{VT_BSTR, QStringLiteral("Näme"), 1},
                                                                    {VT_CY, QStringLiteral("Fee"), 0},
                                                                    {VT_BOOL, QStringLiteral("Paid"), 0},
                                                                    {VT_DATE, QStringLiteral("Born"), 5}});
        // The value contains SQL, which must arrive as plain text and leave the table in place.
        db.AddFileValue(QStringLiteral("School Name"), Text("Lincoln; drop table File"), 0);
        db.AddFileValue(QStringLiteral("Year"), Variant(LONG(2026)), 0);
        db.AddFileValue(QStringLiteral("Price"), Variant(Currency(123450)), 0);
        // An empty Variant is stored with type 1 and a NULL value.
        db.AddFileValue(QStringLiteral("Nothing"), Variant(), 0);
        // The empty parent must be stored as NULL: the check on _parent_ rejects an empty string,
        // while a NULL passes it.
        db.AddFolder(QStringLiteral("F1"), QString(), QStringLiteral("Grade 1"), {Text("Ms 'K'")});
        db.AddFolder(QStringLiteral("F2"), QStringLiteral("F1"), QStringLiteral("Room 2"), {});
        // Five values for four columns: the fifth is dropped. S2 below gives only one, and its
        // other columns become NULL.
        db.AddSubject(QStringLiteral("S1"), QStringLiteral("F2"), QStringLiteral("1234.jpg"),
                      {Text("Zoë"), Variant(Currency(-25000)), Variant(true), Variant(45000.5, VT_DATE),
                       Text("extra value ignored")});
        db.AddSubject(QStringLiteral("S2"), QString(), QString(), {Text("Bob")});
    }
    // The rows of _type_ 3 are numbered in _sort_ from 1 in the order they were added. The
    // currency is kept as its raw integer, 123450, not as 12.345.
    EXPECT_EQ(
        Shell(Db(), QStringLiteral("select _name_,_v_type_,quote(_v_value_),typeof(_v_value_),_sort_ from "
                                   "File where _type_=3 order by _sort_")),
        QStringLiteral("School Name|8|'Lincoln; drop table File'|text|1\nYear|22|2026|integer|2\n"
                       "Price|6|123450|integer|3\nNothing|1|NULL|null|4"));
    EXPECT_EQ(
        Shell(Db(), QStringLiteral("select _key_,quote(_parent_),_name_,quote(Teacher) from Folders order "
                                   "by rowid")),
        QStringLiteral("F1|NULL|Grade 1|'Ms ''K'''\nF2|'F1'|Room 2|NULL"));
    // Paid and Born are read without quote(), so their NULLs print as nothing and the row of S2
    // ends in two bars.
    EXPECT_EQ(
        Shell(Db(), QStringLiteral("select _key_,quote(_folder_),\"Näme\",quote(Fee),typeof(Fee),Paid,Born "
                                   "from Subjects order by rowid")),
        QStringLiteral("S1|'F2'|Zoë|-25000|integer|1|45000.5\nS2|NULL|Bob|NULL|null||"));
    // AddSubject also writes a row of Images under the subject's key. A missing file name is
    // stored there as an empty string, unlike a missing folder, which becomes NULL.
    EXPECT_EQ(Shell(Db(), QStringLiteral("select _key_,quote(_filename_) from Images order by rowid")),
              QStringLiteral("S1|'1234.jpg'\nS2|''"));
}

TEST_F(SchoolDbTest, FailuresRaiseTheirErrors)
{
    SchoolSqliteDb db;
    db.Open(Db());
    try
    {
        db.CreateTables({}, {{VT_UNKNOWN, QStringLiteral("Odd"), 0}});
        FAIL() << "a column type without a type word was taken";
    }
    catch (const _com_error& e)
    {
        // The cast is needed because the literal is unsigned, while HRESULT is signed and negative
        // here.
        EXPECT_EQ(e.Error(), HRESULT(0x8007070C));
    }

    SchoolSqliteDb second;
    second.Open(Db()); // a fresh file replaces the half-made one
    second.CreateTables({}, {{VT_BSTR, QStringLiteral("Name"), 1}});
    second.AddSubject(QStringLiteral("S1"), QString(), QStringLiteral("a.jpg"), {Text("A")});
    try
    {
        // The second S1 breaks the unique index Subjects_key.
        second.AddSubject(QStringLiteral("S1"), QString(), QStringLiteral("b.jpg"), {Text("B")});
        FAIL() << "a repeated subject key was taken";
    }
    catch (const Sqlite3Exception& e)
    {
        EXPECT_TRUE(e.GetErrorMessage().startsWith(QStringLiteral("Database error:\n\n"))) << e.what();
        // This is the extended result code, 19 + 8 * 256 = 2067; the primary code for any
        // constraint would be just 19.
        EXPECT_EQ(e.Code(), 2067); // SQLITE_CONSTRAINT_UNIQUE
    }
    // The empty folder name breaks the length check on _name_.
    EXPECT_THROW(second.AddFolder(QStringLiteral("F"), QString(), QString(), {}), Sqlite3Exception);
    // The cast gives the null pointer the type IUnknown*. A value of this kind raises a
    // _com_error, as the unsupported column type above does, not a database error.
    EXPECT_THROW(second.AddFileValue(QStringLiteral("Odd"), Variant(static_cast<IUnknown*>(nullptr)), 0),
                 _com_error);
    // Without a message text, the error is described by its number alone.
    EXPECT_EQ(Sqlite3Exception(5, QString()).GetErrorMessage(), QStringLiteral("SQLite database error #5"));
}

TEST_F(SchoolDbTest, AFolderThatCannotBeWrittenGivesAnError)
{
    SchoolSqliteDb db;
    // SQLite creates a missing file but not a missing folder, so the error has to come from Open
    // itself.
    EXPECT_THROW(db.Open(dir.filePath(QStringLiteral("missing/school.db"))), Sqlite3Exception);
}
