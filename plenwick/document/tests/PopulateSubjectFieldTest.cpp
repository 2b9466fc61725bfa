// Filling one subject field over many subjects: sequential numbers, random values and fixed
// texts, values already present, and a value space that runs out.
#include "plenwick/document/PopulateSettings.h"

#include "ImageOpsTestSupport.h"
#include "TestErrors.h"
#include "platform/win/Random.h"
#include "plenwick/document/DocumentSettingsInternal.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <set>

// Runs PopulateSubjectField over a small list of subjects and compares the values the back end
// then holds. The call takes only the subjects, so each test fills a PopulateSettings and must
// Save it first; the fixture points the settings store to a temporary folder for this. Set places
// values in the back end beforehand, and Text and Texts read them back as strings. The tests cover
// numbering, random values, fixed text, filled subjects, and the events and values left when a
// fill stops early. The last test checks the loading of settings and the number helpers without
// the fixture.
class Populate : public ImageOpsFixture
{
protected:
    void SetUp() override
    {
        ImageOpsFixture::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        // Has to come before the first Save or Load, so that the tests neither read nor change
        // settings stored elsewhere.
        doc_settings::SetStoreFolder(m_dir.path());
        AddField("Code", "kc", DetailFieldText);
        AddField("Number", "kn", DetailFieldInteger);
        AddField("Last name", "kl", DetailFieldText, DetailSpecialLastName);
        for (int i = 1; i <= 4; ++i)
            m_subjects.append(ObjectID(QStringLiteral("s%1").arg(i)));
    }
    void TearDown() override
    {
        // The store folder is global and m_dir is deleted along with the fixture, so the setting
        // must not go on pointing there.
        doc_settings::SetStoreFolder(QString());
        ImageOpsFixture::TearDown();
    }
    void AddField(const char* name, const char* key, int type, int special = DetailSpecialNone)
    {
        DetailsField f;
        f.name = QString::fromUtf8(name);
        f.key = QString::fromUtf8(key);
        f.type = type;
        f.specialCode = special;
        BackEnd().m_setup.subjectFields.Add(f);
    }
    void Set(const ObjectID& subject, const char* key, const Variant& value)
    {
        BackEnd().subjectValues[subject].SetValue(QString::fromUtf8(key), value);
    }
    QString Text(const ObjectID& subject, const char* key)
    {
        // A local copy that has to outlive the reference taken from it below.
        const DetailsValues v = BackEnd().subjectValues.value(subject);
        if (!v.HasValue(QString::fromUtf8(key)))
            return QStringLiteral("<none>");
        const VARIANT& value = v.GetValue(QString::fromUtf8(key));
        if (value.vt == VT_I4)
            return QStringLiteral("#%1").arg(value.lVal);
        return QString::fromStdU16String(Variant(value).ToText());
    }
    QStringList Texts(const char* key)
    {
        QStringList list;
        for (const ObjectID& s : m_subjects)
            list << Text(s, key);
        return list;
    }

    QTemporaryDir m_dir;
    ObjectIDList m_subjects;
};

TEST_F(Populate, SequentialValuesPassOverValuesAlreadyPresent)
{
    const struct
    {
        const char* field;
        bool leadingZeros;
        const char* present;  // the value s2 already has
        QStringList expected; // s1..s4 after the fill
    } table[] = {
        {"Code", true, nullptr, {"S0005", "S0006", "S0007", "S0008"}},
        {"Code", false, nullptr, {"S5", "S6", "S7", "S8"}},
        // s2 keeps its S0006, and the subject that would get S0006 gets S0007.
        {"Code", true, "S0006", {"S0005", "S0006", "S0007", "S0008"}},
        {"Number", true, nullptr, {"#5", "#6", "#7", "#8"}}, // no prefix, no padding
    };
    for (const auto& row : table)
    {
        // The rows share the same four subjects, so values from the previous row would count as
        // already present.
        BackEnd().subjectValues.clear();
        if (row.present)
        {
            // Subject 3 already holds S0006: subjects 1, 2 and 4 get 5, 7 and 8.
            Set(m_subjects[2], "kc", Variant(u"S0006"));
        }
        PopulateSettings s;
        s.field = row.field;
        s.type = 0;
        s.startNumber = 5;
        // The length counts the digits without the prefix: 5 with length 4 and prefix S gives
        // S0005, or S5 without leading zeros. The integer field ignores both prefix and padding
        // and stores 5.
        s.length = 4;
        s.prefix = "S";
        s.leadingZeros = row.leadingZeros;
        s.Save();
        Document().PopulateSubjectField(m_subjects);
        const char* key = QByteArray(row.field) == "Code" ? "kc" : "kn";
        QStringList expected = row.expected;
        // The second subject would be given S0006, but the third already holds it, so the
        // numbering moves on to S0007 and the fourth subject gets S0008.
        if (row.present)
            expected = QStringList{"S0005", "S0007", "S0006", "S0008"};
        EXPECT_EQ(Texts(key), expected) << row.field << row.leadingZeros;
    }
}

TEST_F(Populate, OverwriteAndWhichSubjectsCountAsEmpty)
{
    Set(m_subjects[0], "kc", Variant(u""));     // an empty text is filled
    Set(m_subjects[1], "kc", Variant(u"X"));    // a value stays
    Set(m_subjects[0], "kn", Variant(LONG(0))); // 0 is a value of an integer field
    PopulateSettings s;
    s.field = "Code";
    s.startNumber = 1;
    s.length = 2;
    s.Save();
    Document().PopulateSubjectField(m_subjects);
    // A subject that keeps its value uses up no number: the first gets 01, the second keeps X, and
    // the third goes on with 02.
    EXPECT_EQ(Texts("kc"), (QStringList{"01", "X", "02", "03"}));

    s.field = "Number";
    s.Save();
    Document().PopulateSubjectField(m_subjects);
    // The first subject keeps its 0, so the numbering starts at 1 with the second subject.
    EXPECT_EQ(Texts("kn"), (QStringList{"#0", "#1", "#2", "#3"}));

    s.field = "Code";
    s.overwrite = true;
    s.startNumber = 7;
    s.Save();
    Document().PopulateSubjectField(m_subjects);
    // With overwrite on, the X is replaced as well and all four subjects are numbered from 7. At
    // 10 the two digits are full and no zero is added.
    EXPECT_EQ(Texts("kc"), (QStringList{"07", "08", "09", "10"}));
}

TEST_F(Populate, RandomDigitsNeverStartWithZeroNorRepeat)
{
    // The fixed seed makes the draws the same in every run.
    ScopedRandomSource random(DeterministicRandomSource(11));
    m_subjects.clear();
    for (int i = 0; i < 300; ++i)
        m_subjects.append(ObjectID(QStringLiteral("s%1").arg(i)));
    // One of the 900 values from 100 to 999 is taken beforehand. The set below includes this
    // subject, so drawing 123 again for another one is caught as a repeat.
    Set(m_subjects[5], "kc", Variant(u"123"));
    PopulateSettings s;
    s.field = "Code";
    s.type = 1;
    s.random = 2;
    s.length = 3;
    s.Save();
    Document().PopulateSubjectField(m_subjects);
    std::set<QString> seen;
    for (const ObjectID& subject : m_subjects)
    {
        const QString value = Text(subject, "kc");
        ASSERT_EQ(value.size(), 3) << value.toStdString();
        EXPECT_NE(value[0], u'0');
        EXPECT_TRUE(seen.insert(value).second) << "repeated " << value.toStdString();
    }
    EXPECT_EQ(Text(m_subjects[5], "kc"), QStringLiteral("123"));
}

TEST_F(Populate, ExhaustedRandomSpaceStopsWithAMessageAndKeepsWhatWasSet)
{
    // One digit gives nine values (1-9) for twelve subjects.
    ScopedRandomSource random(DeterministicRandomSource(3));
    ScriptedAnswers ui;
    // The fill reports the exhausted values in a message box, and this is the scripted reply to
    // it.
    ui.answers = {IDOK};
    m_subjects.clear();
    for (int i = 0; i < 12; ++i)
        m_subjects.append(ObjectID(QStringLiteral("s%1").arg(i)));
    PopulateSettings s;
    s.field = "Number";
    s.type = 1;
    s.random = 2;
    s.length = 1;
    s.Save();
    Document().PopulateSubjectField(m_subjects);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].contains("\"Number\"")) << ui.messages[0].toStdString();
    std::set<QString> values;
    // Subjects are filled in list order, so the first nine use up the digits 1 to 9 and the last
    // three get nothing.
    for (int i = 0; i < 9; ++i)
        values.insert(Text(m_subjects[i], "kn"));
    EXPECT_EQ(values.size(), 9u);
    EXPECT_FALSE(values.count("#0"));
    for (int i = 9; i < 12; ++i)
        EXPECT_EQ(Text(m_subjects[i], "kn"), QStringLiteral("<none>"));
    EXPECT_EQ(Events().Count<ItemMultipleBeginEvent>(), 1);
    // Running out of values ends the fill in the normal way, so the end event is still sent. A
    // store error, tested further down, leaves it out.
    EXPECT_EQ(Events().Count<ItemMultipleEndEvent>(), 1);
}

TEST_F(Populate, RandomCharactersFollowTheirSet)
{
    ScopedRandomSource random(DeterministicRandomSource(5));
    const struct
    {
        int random;
        bool mixed;
        const char* allowed;
    } table[] = {
        {0, false, "123456789BCDFGHJKLMNPQRSTVWXYZ"},
        {0, true, "23456789BCDFGHJKLMNPQRSTVWXYZbcdfghjkmnpqrstvwxyz"},
        {1, false, "BCDFGHJKLMNPQRSTVWXYZ"},
        {1, true, "BCDFGHJKLMNPQRSTVWXYZbcdfghjklmnpqrstvwxyz"},
        {2, false, "0123456789"},
    };
    for (const auto& row : table)
    {
        const QString allowed = QString::fromUtf8(row.allowed);
        QSet<QChar> drawn;
        for (int i = 0; i < 4000; ++i)
        {
            const QChar c = DrawPopulateCharacter(row.random, row.mixed, false);
            EXPECT_TRUE(allowed.contains(c))
                << row.random << row.mixed << " drew " << QString(c).toStdString();
            drawn.insert(c);
        }
        // Shows that each allowed character can be drawn. The largest set has 49 characters, so
        // 4000 draws give about 80 for each and a missing one is not a matter of chance.
        EXPECT_EQ(drawn.size(), allowed.size()) << row.random << row.mixed;
    }
    // The third argument excludes zero, which keeps a random number from starting with one.
    for (int i = 0; i < 500; ++i)
        EXPECT_NE(DrawPopulateCharacter(2, false, true), u'0');
}

TEST_F(Populate, FixedTextIsTheSameForAllOrExpandedPerSubject)
{
    Set(m_subjects[1], "kc", Variant(u"Room 4")); // kept: not empty, no overwrite
    Set(m_subjects[0], "kl", Variant(u"Smith"));
    Set(m_subjects[2], "kl", Variant(u"Jones"));
    PopulateSettings s;
    s.field = "Code";
    s.type = 2;
    s.fixed = "Room 4";
    s.Save();
    Document().PopulateSubjectField(m_subjects);
    // Fixed text may repeat: the value already held by the second subject does not keep the others
    // from getting the same one.
    EXPECT_EQ(Texts("kc"), (QStringList{"Room 4", "Room 4", "Room 4", "Room 4"}));

    s.fixed = "Pupil @<Last name>";
    // Needed because all four subjects hold text by now and would otherwise be left alone.
    s.overwrite = true;
    s.Save();
    Document().PopulateSubjectField(m_subjects);
    // The part @<Last name> is replaced by the value that the subject has in the field of that
    // name.
    EXPECT_EQ(Text(m_subjects[0], "kc"), QStringLiteral("Pupil Smith"));
    EXPECT_EQ(Text(m_subjects[2], "kc"), QStringLiteral("Pupil Jones"));

    s.field = "Number";
    s.fixed = "12 apples";
    s.Save();
    Document().PopulateSubjectField(m_subjects);
    // An integer field takes the number at the start of the text, so "12 apples" is stored as 12.
    EXPECT_EQ(Texts("kn"), (QStringList{"#12", "#12", "#12", "#12"}));
}

TEST_F(Populate, UnknownFieldFailsBeforeAnyChangeAndAStoreErrorEndsTheFill)
{
    PopulateSettings s;
    s.field = "Nope";
    s.Save();
    EXPECT_EQ(ErrorOf([&] { Document().PopulateSubjectField(m_subjects); }), E_INVALIDARG);
    // The field name is checked before the begin event is sent, so a wrong name leaves no trace.
    EXPECT_TRUE(Events().names.empty());

    s.field = "Code";
    s.startNumber = 1;
    s.length = 1;
    s.Save();
    // Makes the store fail at the third subject. The first two keep their new values because
    // nothing is rolled back, the fourth is never reached, and the begin event stays without an
    // end event.
    BackEnd().failOnSet = m_subjects[2];
    EXPECT_EQ(ErrorOf([&] { Document().PopulateSubjectField(m_subjects); }), E_FAIL);
    EXPECT_EQ(Texts("kc"), (QStringList{"1", "2", "<none>", "<none>"}));
    EXPECT_EQ(Events().Count<ItemMultipleBeginEvent>(), 1);
    EXPECT_EQ(Events().Count<ItemMultipleEndEvent>(), 0);
}

TEST(PopulateSettings, ChoicesOutsideTheirRangeReadAsZero)
{
    QTemporaryDir dir;
    doc_settings::SetStoreFolder(dir.path());
    doc_settings::SetInt("Details Populate", "Type", 5);
    doc_settings::SetInt("Details Populate", "Random", -1);
    const PopulateSettings s = PopulateSettings::Load();
    // A stored choice outside its range falls back to 0, whether too large like 5 or negative like
    // -1. Settings that were not stored get their defaults: leading zeros on and a length of 8.
    EXPECT_EQ(s.type, 0);
    EXPECT_EQ(s.random, 0);
    EXPECT_TRUE(s.leadingZeros);
    EXPECT_EQ(s.length, 8);
    doc_settings::SetStoreFolder(QString());

    // Leading spaces and a sign are accepted and reading stops at the first character that is no
    // digit. Text without a number at the start gives 0, and a number too large for 32 bits is
    // held at 2147483647 instead of wrapping.
    EXPECT_EQ(ReadLeadingInteger("  -12x"), -12);
    EXPECT_EQ(ReadLeadingInteger("x12"), 0);
    EXPECT_EQ(ReadLeadingInteger("99999999999"), 2147483647);
    // The sign counts toward the length but the prefix does not: -5 in four places is -005, and P
    // goes in front.
    EXPECT_EQ(FormatSequentialPopulateText(-5, true, 4, "P"), QStringLiteral("P-005"));
}
