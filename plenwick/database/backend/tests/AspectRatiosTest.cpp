// The aspect ratios, image trims and head guides of a database job on the real server.
#include "BackEndTestSupport.h"

#include "plenwick/document/TheDocument.h"

namespace
{

// Fixture over two separate connections: `connection` plants rows and checks what is stored, while
// `document` does the loading and saving under test. `SetUp` leaves the three tables empty and
// makes one season and one job in it, so tests may count rows without naming the job.
class AspectRatiosTest : public BackEndDatabaseTest
{
protected:
    void SetUp() override
    {
        BackEndDatabaseTest::SetUp();
        // A skip raised in the base `SetUp` ends just that function, so this one has to return by
        // itself before it uses the server.
        if (IsSkipped())
            return;
        connection = Connect();
        connection->Execute("DELETE FROM AspectRatios");
        connection->Execute("DELETE FROM ImageTrims");
        connection->Execute("DELETE FROM HeadGuides");
        season = InsertSeason();
        jobId = InsertTestJob(*connection, QStringLiteral("Ratios"), season);
        owner.Connect(&events);
        document = std::make_unique<TestDocumentSQL>(Connect(), &owner);
        document->SetJob(jobId, QStringLiteral("Ratios"), season);
    }
    // The editor is static and outlives the test. The one set below captures locals by reference,
    // so leaving it in place would let a later call reach variables that no longer exist.
    void TearDown() override { AspectRatios::SetEditor({}); }

    // Repeated calls insert the same code and description, so seasons differ by id alone. The id
    // has to be read on the connection that did the insert.
    int32_t InsertSeason()
    {
        connection->Execute("INSERT INTO Seasons (Code,Description) VALUES ('S1','Season')");
        return static_cast<int32_t>(connection->LastInsertId());
    }
    // A row of AspectRatios (a scope id of 0 stays NULL).
    void InsertRatio(int32_t seasonId, int32_t job, int type, int sequence, const QString& description,
                     uint32_t colour = 0)
    {
        auto insert = connection->Prepare("INSERT INTO AspectRatios (SeasonID,JobID,ImageType,Sequence,"
                                          "Description,X,Y,Color,IsOn) VALUES (?,?,?,?,?,4,5,?,1)",
                                          6);
        // `SetParam` without a value binds NULL. That gives the scopes the tests need: (0, job) is
        // a job's own row, (season, 0) belongs to a season and (0, 0) applies to everyone.
        seasonId ? insert->SetParam(0, sql::Value(seasonId)) : insert->SetParam(0);
        job ? insert->SetParam(1, sql::Value(job)) : insert->SetParam(1);
        insert->SetParam(2, sql::Value(type));
        insert->SetParam(3, sql::Value(sequence));
        insert->SetParam(4, sql::Value(description));
        insert->SetParam(5, sql::Value(colour));
        insert->Execute();
    }
    // Reads the table directly instead of asking the document, so it shows what was stored. A row
    // with sequence 1 and description "first" becomes "1 first".
    QStringList JobRows(int type)
    {
        auto rows = connection->Prepare(
            "SELECT Sequence,Description FROM AspectRatios WHERE JobID=? AND ImageType=? ORDER BY Sequence",
            2);
        rows->SetParam(0, sql::Value(jobId));
        rows->SetParam(1, sql::Value(type));
        auto result = rows->Execute();
        QStringList texts;
        sql::Value sequence, description;
        while (result->Next())
        {
            result->Get(0, &sequence);
            result->Get(1, &description);
            texts << QStringLiteral("%1 %2").arg(sequence.ToInt()).arg(description.ToString());
        }
        return texts;
    }
    // Takes the first value of the result, so it serves for a plain column such as `Color` or
    // `Top` as well as for COUNT(*).
    int64_t Count(const QByteArray& sql) { return connection->Execute(sql)->GetScalar().ToInt(); }
    static AspectRatios::Entry Entry(const QString& description, uint32_t colour = 0)
    {
        AspectRatios::Entry entry;
        entry.description = description;
        entry.width = 2;
        entry.height = 3;
        entry.color = colour;
        return entry;
    }
    // A fresh back end over the same job, so nothing comes from the first one's cache.
    AspectRatios ReadBack(int type)
    {
        TestDocumentSQL fresh(Connect(), nullptr);
        fresh.SetJob(jobId, QStringLiteral("Ratios"), season);
        return fresh.GetAspectRatios(type);
    }

    std::shared_ptr<sql::MySql> connection;
    int32_t season = 0;
    int32_t jobId = 0;
    CTheDocument owner{0};
    testsupport::EventRecorder events;
    // Declared last and therefore destroyed first, while the owner and the event recorder it
    // reports to still exist.
    std::unique_ptr<TestDocumentSQL> document;
};

TEST_F(AspectRatiosTest, AJobWithoutRowsHasAnEmptyListAndTheBuiltInSettings)
{
    for (const int type : {-2, -1})
    {
        const AspectRatios record = document->GetAspectRatios(type);
        EXPECT_TRUE(record.entries.isEmpty());
        EXPECT_FALSE(record.trim);
        EXPECT_EQ(record.trimWidth, 1);
        EXPECT_EQ(record.trimHeight, 1);
        EXPECT_FALSE(record.headGuide);
        EXPECT_EQ(record.headCentre, 0.5f);
        EXPECT_EQ(record.headTop, 0.08f);
        EXPECT_EQ(record.headBottom, 0.82f);
        EXPECT_EQ(record.ovalWidth, 2);
        EXPECT_EQ(record.ovalHeight, 3);
    }
}

TEST_F(AspectRatiosTest, InheritedRowsComeFirstAndFlaggedAndOtherScopesAreLeftOut)
{
    // The rows go in from the narrowest scope to the widest and share sequence 1. The expected
    // order, everyone, season, own, can therefore come neither from insertion nor from the
    // sequence, just from the scope.
    InsertRatio(0, jobId, -2, 1, QStringLiteral("own"));
    InsertRatio(season, 0, -2, 1, QStringLiteral("season"));
    InsertRatio(0, 0, -2, 1, QStringLiteral("everyone"));
    // The last three rows each miss on one point: another season, another job, and another image
    // type of the same job.
    InsertRatio(InsertSeason(), 0, -2, 1, QStringLiteral("other season"));
    InsertRatio(0, InsertTestJob(*connection, QStringLiteral("Other")), -2, 1, QStringLiteral("other job"));
    InsertRatio(0, jobId, -1, 1, QStringLiteral("group"));

    const AspectRatios record = document->GetAspectRatios(-2);
    QStringList seen;
    for (const AspectRatios::Entry& entry : record.entries)
        seen << entry.description + (entry.locked ? QStringLiteral(" (inherited)") : QString());
    EXPECT_EQ(seen, (QStringList{QStringLiteral("everyone (inherited)"), QStringLiteral("season (inherited)"),
                                 QStringLiteral("own")}));
}

TEST_F(AspectRatiosTest, SavingFewerEntriesUpdatesInPlaceRemovesTheRestAndNeverWritesInheritedOnes)
{
    // This inherited row takes index 0 of the loaded list, and e1 to e5 follow at 1 to 5. Saving
    // those six entries must give five job rows, as the inherited one is not copied into the job.
    InsertRatio(season, 0, -2, 1, QStringLiteral("season"));
    AspectRatios record = document->GetAspectRatios(-2);
    for (int i = 1; i <= 5; ++i)
        record.Append(Entry(QStringLiteral("e%1").arg(i)));
    document->SetAspectRatios(-2, record);
    ASSERT_EQ(JobRows(-2).size(), 5);

    AspectRatios shorter = document->GetAspectRatios(-2);
    shorter.entries.erase(shorter.entries.begin() + 4, shorter.entries.end()); // inherited + e1..e3
    // Index 1 is the job's first own entry, since index 0 is inherited. It is stored with sequence
    // 1, so inherited entries do not count in the numbering.
    shorter.entries[1].description = QStringLiteral("first");
    document->SetAspectRatios(-2, shorter);

    EXPECT_EQ(JobRows(-2),
              (QStringList{QStringLiteral("1 first"), QStringLiteral("2 e2"), QStringLiteral("3 e3")}));
    // The season's row has no JobID. A count of 1 shows that the two saves neither removed nor
    // duplicated it.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AspectRatios WHERE JobID IS NULL"), 1);
    // One inherited entry plus the three kept ones. The two events below are one for each save.
    EXPECT_EQ(ReadBack(-2).entries.size(), 4);
    EXPECT_EQ(events.names, (QStringList{QStringLiteral("AspectRatiosChangeEvent"),
                                         QStringLiteral("AspectRatiosChangeEvent")}));
}

TEST_F(AspectRatiosTest, ColoursAreStoredWithRedInTheHighByte)
{
    AspectRatios record;
    record.Append(Entry(QStringLiteral("red"), 0x0000FF));
    record.Append(Entry(QStringLiteral("mixed"), 0x123456));
    document->SetAspectRatios(-2, record);

    // In memory red is the low byte, so the outer bytes swap on the way to the table: 0x123456 is
    // stored as 0x563412, with the middle byte 0x34 staying put. Reading swaps them back.
    EXPECT_EQ(Count("SELECT Color FROM AspectRatios WHERE Description='red'"), 0xFF0000);
    EXPECT_EQ(Count("SELECT Color FROM AspectRatios WHERE Description='mixed'"), 0x563412);
    const AspectRatios back = ReadBack(-2);
    ASSERT_EQ(back.entries.size(), 2);
    EXPECT_EQ(back.entries[0].color, 0x0000FFu);
    EXPECT_EQ(back.entries[1].color, 0x123456u);
}

TEST_F(AspectRatiosTest, HeadGuidesAreWholePercentagesRoundedHalfUp)
{
    struct Case
    {
        float fraction;
        int stored;
    };
    // As percentages the fractions are 8.4, 8.6, 50 and 82.6, stored as 8, 9, 50 and 83. Each pass
    // saves over the guide of the pass before.
    for (const Case& c : {Case{0.084f, 8}, Case{0.086f, 9}, Case{0.5f, 50}, Case{0.826f, 83}})
    {
        AspectRatios record;
        record.headGuide = true;
        record.headTop = c.fraction;
        record.headBottom = 0.9f;
        record.headCentre = 0.4f;
        record.ovalWidth = 7;
        document->SetAspectRatios(-2, record);
        EXPECT_EQ(Count("SELECT Top FROM HeadGuides"), c.stored) << c.fraction;
        const AspectRatios back = ReadBack(-2);
        EXPECT_TRUE(back.headGuide);
        // The rounding is lasting: 0.084 comes back as 0.08, so the expected value is computed
        // from the stored percentage and not from the fraction that was saved.
        EXPECT_FLOAT_EQ(back.headTop, c.stored / 100.0f);
        EXPECT_FLOAT_EQ(back.headBottom, 0.9f);
        EXPECT_FLOAT_EQ(back.headCentre, 0.4f);
        EXPECT_EQ(back.ovalWidth, 7);
    }
}

TEST_F(AspectRatiosTest, GroupImagesStoreTheirTrimButNoHeadGuides)
{
    AspectRatios record;
    record.trim = true;
    record.trimWidth = 5;
    record.trimHeight = 7;
    // Guides are switched on with a top that differs from the built-in 0.08. If they were stored
    // for group images, both the row count and the value read back would show it.
    record.headGuide = true;
    record.headTop = 0.2f;
    document->SetAspectRatios(-1, record);

    EXPECT_EQ(Count("SELECT COUNT(*) FROM ImageTrims WHERE ImageType=-1 AND IsOn=1 AND X=5 AND Y=7"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM HeadGuides"), 0);
    const AspectRatios back = ReadBack(-1);
    EXPECT_TRUE(back.trim);
    EXPECT_EQ(back.trimWidth, 5);
    EXPECT_FALSE(back.headGuide);
    EXPECT_EQ(back.headTop, 0.08f);
}

TEST_F(AspectRatiosTest, TheEditorAlwaysEditsIndividualImagesAndACancelWritesNothing)
{
    bool accept = false;
    AspectRatios::SetEditor(
        [&](QWidget*, AspectRatios& list)
        {
            // The entry is appended even when the editor is about to cancel, so the first half
            // proves that a list already changed is thrown away.
            list.Append(Entry(QStringLiteral("edited")));
            return accept;
        });
    EXPECT_FALSE(document->EditAspectRatios(nullptr));
    EXPECT_TRUE(document->GetAspectRatios(-2).entries.isEmpty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AspectRatios"), 0);
    EXPECT_TRUE(events.names.isEmpty());

    // The editor holds `accept` by reference, so the same callback now confirms. The single entry
    // found afterwards shows that the one from the cancelled run did not linger in the cache.
    accept = true;
    EXPECT_TRUE(document->EditAspectRatios(nullptr));
    EXPECT_EQ(JobRows(-2), QStringList{QStringLiteral("1 edited")});
    EXPECT_EQ(JobRows(-1), QStringList());
    EXPECT_EQ(document->GetAspectRatios(-2).entries.size(), 1);
    EXPECT_EQ(events.names, QStringList{QStringLiteral("AspectRatiosChangeEvent")});
}

TEST_F(AspectRatiosTest, AFailedSaveRollsBackAndTheListIsReadAgain)
{
    AspectRatios record;
    record.Append(Entry(QStringLiteral("kept")));
    document->SetAspectRatios(-2, record);
    // Forgets the event of the successful save, so an event found at the end could come only from
    // the failed one.
    events.names.clear();

    AspectRatios bad = record;
    bad.Append(Entry(QString(300, QLatin1Char('x')))); // longer than the column holds
    // The valid change stands before the failing entry in the list. Without a rollback, "changed"
    // could stay in the table although the save threw.
    bad.entries[0].description = QStringLiteral("changed");
    EXPECT_THROW(document->SetAspectRatios(-2, bad), std::exception);

    EXPECT_EQ(JobRows(-2), QStringList{QStringLiteral("1 kept")});
    // Asks the same document, not a fresh one: after the failure its cache must not hold the
    // rejected list.
    const AspectRatios now = document->GetAspectRatios(-2);
    ASSERT_EQ(now.entries.size(), 1);
    EXPECT_EQ(now.entries[0].description, QStringLiteral("kept"));
    EXPECT_TRUE(events.names.isEmpty());
}

} // namespace
