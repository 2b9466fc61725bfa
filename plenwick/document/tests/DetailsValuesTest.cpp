// Detail values: entry rules, copy-on-write, the record and its consistency check; name case.
#include "plenwick/document/DetailsValues.h"

#include "TestArchiveHelpers.h"
#include "plenwick/document/DetailsValuesInternal.h"
#include "plenwick/document/DocumentArchive.h"
#include "plenwick/document/DocumentClockInternal.h"
#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/InternalError.h"
#include "plenwick/document/NameCase.h"
#include "shared/foundation/MyException.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
Variant Text(const char16_t* s)
{
    return Variant(s);
}

TEST(DetailsValues, EmptyValueIsStoredOnceAndRemovedTheSecondTime)
{
    DetailsValues values;
    values.SetValue("k", Variant());
    EXPECT_TRUE(values.HasValue("k"));
    EXPECT_EQ(values.GetValue("k").vt, VT_EMPTY);
    values.SetValue("k", Variant());
    EXPECT_FALSE(values.HasValue("k"));
    values.SetValue("k", Text(u"a"));
    values.SetValue("k", Text(u"b"));
    EXPECT_EQ(Variant(values.GetValue("k")).ToText(), u"b");
}

TEST(DetailsValues, MissingKeysShareOneEmptyValue)
{
    DetailsValues a, b;
    EXPECT_EQ(&a.GetValue("x"), &b.GetValue("y"));
    EXPECT_EQ(a.GetValue("x").vt, VT_EMPTY);
}

TEST(DetailsValues, ACopyIsUnchangedByLaterChangesOfTheFirst)
{
    DetailsValues first;
    first.SetValue("k", Variant(LONG(1)));
    DetailsValues copy = first;
    EXPECT_TRUE(copy.SharesBlockWith(first));
    first.SetValue("k", Variant(LONG(2)));
    first.SetValue("n", Variant(LONG(3)));
    EXPECT_EQ(copy.GetValue("k").lVal, 1);
    EXPECT_FALSE(copy.HasValue("n"));
    DetailsValues merged;
    merged.SetValue("n", Variant(LONG(9)));
    merged.Merge(first);
    EXPECT_EQ(merged.GetValue("n").lVal, 3);
}

TEST(DetailsValues, RecordHoldsEntriesInKeyOrderAndReadsBack)
{
    DetailsValues values;
    values.SetValue("A1", Text(u"third"));
    values.SetValue("10", Variant(LONG(2)));
    values.SetValue("9", Variant(2.5));
    const QByteArray bytes = WriteBytes([&](Archive& ar) { values.Write(ar); });
    // schema, count 3, then the first key: schema and "9"
    EXPECT_EQ(bytes.left(10), Bytes().u16(0x0100).u32(3).id("9").data);
    EXPECT_LT(bytes.indexOf("\x02"
                            "10"),
              bytes.indexOf("\x02"
                            "A1"));

    DetailsValues back;
    back.SetValue("stale", Variant(LONG(1)));
    ReadBytes(bytes, [&](Archive& ar) { back.Read(ar); });
    ASSERT_EQ(back.GetKeys(), (std::vector<QString>{"9", "10", "A1"}));
    EXPECT_EQ(back.GetValue("9").dblVal, 2.5);
    EXPECT_EQ(Variant(back.GetValue("A1")).ToText(), u"third");
    EXPECT_THROW(ReadBytes(Bytes().u16(0x0200).u32(0).data, [&](Archive& ar) { back.Read(ar); }),
                 Archive::BadSchema);
    EXPECT_THROW(ReadBytes(Bytes().u16(0x0100).u32(1).id("k").data, [&](Archive& ar) { back.Read(ar); }),
                 Archive::EndOfFile);
}

// Records come in key order; a damaged one out of order, naming a key twice (the second time
// empty) or equivalent keys of other text, reads as setting its entries one by one does.
TEST(DetailsValues, ARecordOutOfOrderReadsAsSettingItsEntriesInTurn)
{
    const std::vector<std::pair<const char*, Variant>> entries = {
        {"B", Variant(LONG(1))}, {"A", Variant(LONG(2))},   {"C", Variant(LONG(3))},
        {"B", Variant()},        {"007", Variant(LONG(4))}, {"7", Variant(LONG(5))},
        {"D", Variant(LONG(6))}, {"D", Variant()},          {"E", Variant(LONG(7))}};
    const QByteArray bytes = WriteBytes(
        [&](Archive& ar)
        {
            doc_archive::WriteSchema(ar, 0x0100);
            doc_archive::WriteInt32(ar, static_cast<int32_t>(entries.size()));
            for (const auto& [key, value] : entries)
            {
                ObjectID::Write(ar, ObjectID(key));
                doc_archive::WriteVariant(ar, value);
            }
        });
    DetailsValues read;
    ReadBytes(bytes, [&](Archive& ar) { read.Read(ar); });
    DetailsValues set;
    for (const auto& [key, value] : entries)
        set.SetValue(key, value);
    ASSERT_EQ(read.GetKeys(), set.GetKeys());
    for (const QString& key : set.GetKeys())
        EXPECT_EQ(read.GetValue(key).lVal, set.GetValue(key).lVal) << key.toStdString();
}

// A record cut short in its third entry, in the key or in the value: what was read before
// stays, and nothing of the entry that was cut.
TEST(DetailsValues, ARecordCutShortKeepsTheEntriesBeforeTheCut)
{
    const Bytes head = Bytes().u16(0x0100).u32(3).id("1").u16(VT_I4).u32(11).id("2").u16(VT_I4).u32(22);
    const QByteArray cuts[] = {
        Bytes(head).u16(0x0100).data,                                    // in the key
        Bytes(head).id("3").u16(VT_BSTR).u32(8).u16('a').data,           // in the text
    };
    for (const QByteArray& bytes : cuts)
    {
        DetailsValues read;
        EXPECT_THROW(ReadBytes(bytes, [&](Archive& ar) { read.Read(ar); }), Archive::EndOfFile);
        ASSERT_EQ(read.GetKeys(), (std::vector<QString>{"1", "2"}));
        EXPECT_EQ(read.GetValue("2").lVal, 22);
    }
}

// A Details record read over details that hold a field and a value: without fields and values,
// in the form it is written in or with schemas of another minor, it empties them and the read
// goes on after it; cut short it fails; with a value it holds that value alone.
TEST(DetailsValues, ADetailsRecordReplacesWhatTheDetailsHeld)
{
    const Bytes none = Bytes().u16(0x0100).u16(0x0100).u32(0).u16(0x0100).u32(0);
    ASSERT_EQ(none.data, WriteBytes([](Archive& ar) { WriteDetails(ar, Details()); }));
    struct Case
    {
        const char* name;
        QByteArray bytes;
        int fields;
        std::vector<QString> keys;
    };
    const Case cases[] = {
        {"None", none.data, 0, {}},
        {"NoneWithOtherMinors", Bytes().u16(0x0107).u16(0x0101).u32(0).u16(0x01FF).u32(0).data, 0, {}},
        {"OneValue", Bytes().u16(0x0100).u16(0x0100).u32(0).u16(0x0100).u32(1).id("k").u16(VT_I4).u32(5).data, 0,
         {"k"}},
        {"CutShort", none.data.left(13), -1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Details details;
        DetailsField field;
        field.name = "Grade";
        details.fields.Add(field);
        details.values.SetValue("old", Variant(LONG(1)));
        const QByteArray bytes = c.fields < 0 ? c.bytes : c.bytes + "\x5A";
        if (c.fields < 0)
        {
            EXPECT_THROW(ReadBytes(bytes, [&](Archive& ar) { ReadDetails(ar, details); }), Archive::EndOfFile);
            continue;
        }
        BYTE after = 0;
        ReadBytes(bytes,
                  [&](Archive& ar)
                  {
                      ReadDetails(ar, details);
                      ar.ReadValue(after);
                  });
        EXPECT_EQ(after, 0x5A);
        EXPECT_EQ(details.fields.GetCount(), c.fields);
        EXPECT_EQ(details.values.GetKeys(), c.keys);
    }
}

class InternalReport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetInternalErrorFolder(m_dir.path());
        SetInternalErrorPresenter(
            [this](const QString& caption, const QString& user, const QString& detail)
            {
                m_shown.push_back({caption, user, detail});
                return 1;
            });
        doc_clock::SetClock([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); });
    }
    void TearDown() override
    {
        SetInternalErrorFolder(QString());
        SetInternalErrorPresenter({});
        doc_clock::SetClock({});
    }
    QString ReportFile() const
    {
        QStringList files = QDir(m_dir.path()).entryList({"* Internal Error.txt"}, QDir::Files);
        return files.isEmpty() ? QString() : m_dir.filePath(files.front());
    }
    QByteArray ReportText() const
    {
        QFile f(ReportFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    struct Shown
    {
        QString caption, user, detail;
    };
    QTemporaryDir m_dir;
    std::vector<Shown> m_shown;
};

TEST_F(InternalReport, AWriteWhoseCountDisagreesIsReportedAndFailsTheSave)
{
    details_values_internal::Map map;
    map.emplace_back("a", Variant(LONG(1)));
    map.emplace_back("b", Variant(LONG(2)));
    struct Case
    {
        uint32_t count;
        const char* message;
    };
    for (const Case c : {Case{1, "count[1] >= size[1]"}, Case{3, "count[2] != size[3]"}})
    {
        m_shown.clear();
        ArchiveMemory ar(4000);
        try
        {
            details_values_internal::WriteEntries(ar, c.count, map);
            ADD_FAILURE() << "no failure for count " << c.count;
        }
        catch (const CMyException& e)
        {
            EXPECT_EQ(e.Error(), E_UNEXPECTED);
        }
        ASSERT_EQ(m_shown.size(), 1u);
        EXPECT_TRUE(m_shown[0].detail.startsWith("DetailsValues.cpp(")) << m_shown[0].detail.toStdString();
        EXPECT_TRUE(m_shown[0].detail.endsWith(QString::fromLatin1(c.message)));
        EXPECT_TRUE(m_shown[0].user.startsWith("Sorry! An internal error occurred saving this file."));
    }
    // Two reports, two entries in one file, each a header line and the detail line.
    const QList<QByteArray> lines = ReportText().split('\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QByteArray("--- 2026/03/04 05:06:07 --- Internal Error ---"));
    EXPECT_TRUE(lines[1].endsWith("count[1] >= size[1]"));
    EXPECT_EQ(lines[2], lines[0]);
    EXPECT_TRUE(lines[3].endsWith("count[2] != size[3]"));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(ReportFile()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(InternalReport, APlantedLinkIsNotFollowedAndTheReportIsStillShown)
{
    const QString target = m_dir.filePath("elsewhere.txt");
    const QString link = m_dir.filePath("Plenwick Internal Error.txt");
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    const int result = ShowInternalError("Plenwick", "user text", "detail", "Plenwick Internal Error.txt");
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(QFile::exists(target));
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].detail, QStringLiteral("detail"));
}

TEST_F(InternalReport, WithoutAWritableFolderTheSameTextsAreShown)
{
    SetInternalErrorFolder(m_dir.filePath("missing/folder"));
    ReportInternalError("C:\\src\\DetailsValues.cpp", 190, "count[3] != size[4]");
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].detail, QStringLiteral("DetailsValues.cpp(190): count[3] != size[4]"));
}

TEST(NameCase, WordsGetACapitalFirstLetter)
{
    const struct
    {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {{u"MCDONALD-SMITH", u"McDonald-Smith"},
                 {u"van der berg", u"Van Der Berg"},
                 {u"o'neil", u"O'Neil"},
                 {u"ab", u"Ab"},
                 {u"mc", u"Mc"},
                 {u"123abc", u"123Abc"},
                 {u"", u""},
                 {u"ÉLODIE çA", u"Élodie Ça"}};
    for (const auto& c : cases)
    {
        const QString in = QString::fromUtf16(c.in);
        const QString out = NameCase(in);
        EXPECT_EQ(out, QString::fromUtf16(c.out)) << in.toStdString();
        EXPECT_EQ(out.size(), in.size());
    }
}
} // namespace
