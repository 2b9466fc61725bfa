// Subjects of a database job on the real server: loading (column- and row-stored values,
// missing rows, pages), the id list, global ids, writes with their rows and events, folders,
// relationships, labels, name keys, the ID index and the height settings.
#include "SubjectsTestSupport.h"

#include "platform/com/Variant.h"
#include "shared/foundation/MyException.h"

namespace
{
// Tests how the document loads, caches, writes and announces the subjects of a job. Raw rows are
// put in with SQL and read through the document, or changes go through the document and are
// checked with SQL, so the cache and the tables are judged separately. Many tests read a list or
// index before a change, so that the change has to update what is already loaded. The event names
// are cleared just before the step under test, and a fresh back end shows what a reader without
// that cache gets.
class SubjectsTest : public SubjectsDatabaseTest
{
protected:
    // A subject row of the job with the given id; returns the id as text.
    QString RawSubject(int id, const char* gid = "NULL", const char* key = "'KEY'")
    {
        // The gid and key go into the statement as SQL text, so a caller passes the quotes with a
        // string, as in 'K1', and the bare word NULL for no value.
        Run("INSERT INTO Subjects (SubjectID,JobID,SubjectGID,SubjectKey) VALUES (" + QByteArray::number(id) +
            "," + Job() + "," + gid + "," + key + ")");
        return QString::number(id);
    }
    // Adds a subject through the document with first name (101) and last name (102). The ID value
    // (203) is set only when one is given, so other subjects get no row for it in SubjectExtras.
    ObjectID AddNamed(const QString& first, const QString& last, const QString& label = {},
                      const QString& idValue = {}, const ObjectID& folder = {})
    {
        DetailsValues values;
        values.SetValue(QStringLiteral("101"), Variant(first.toStdU16String()));
        values.SetValue(QStringLiteral("102"), Variant(last.toStdU16String()));
        if (!idValue.isEmpty())
            values.SetValue(QStringLiteral("203"), Variant(idValue.toStdU16String()));
        return document->AddSubject(folder, label, values);
    }
    ObjectID NewFolder()
    {
        // The folder is inserted behind the document's back. Its id is taken from the same
        // connection right after the insert, before another insert can replace it.
        Run("INSERT INTO Folders (JobID,Name) VALUES (" + Job() + ",'F')");
        return ObjectID(QString::number(connection->LastInsertId()));
    }
    static QString Text(const VARIANT& value)
    {
        // A value that is not a string reads as empty text, so numbers and dates have to be
        // checked by their type or through Variant.
        return QString::fromUtf16(value.vt == VT_BSTR ? value.bstrVal : u"");
    }
};

// Ids above the usual range keep the raw rows of one test apart from the others'.
int BaseId()
{
    // The counter lives as long as the process: the first call gives 101000, the next 102000. A
    // test can therefore use up to 1000 ids from its base before it runs into the next one.
    static int next = 100000;
    next += 1000;
    return next;
}

TEST_F(SubjectsTest, LoadTakesColumnsRowsAndLabelAndSkipsWhatNamesNoRowField)
{
    const int base = BaseId();
    const QString full = RawSubject(base, "'GGGGGGGGGGGGGGGGGGGGGG'", "'K1'");
    const QString bare = RawSubject(base + 1, "NULL", "'K2'");
    const QByteArray id = full.toLatin1();
    // First name and Born are columns of SubjectDetails and come back under the keys 101 and 103.
    // Last name stays NULL, which must leave key 102 out of the record.
    Run("INSERT INTO SubjectDetails (SubjectID,`First name`,`Born`) VALUES (" + id + ",'Anne','2019-03-04')");
    Run("INSERT INTO SubjectLabels (SubjectID,Label) VALUES (" + id + ",'Group A')");
    // TextValue wins over IntegerValue; an unknown field, a column-stored field's key and a row
    // without any value set nothing.
    Run("INSERT INTO SubjectExtras (SubjectID,FieldID,TextValue,IntegerValue) VALUES (" + id +
        ",201,'Annie',7)," + "(" + id + ",202,NULL,38),(" + id + ",999,'stray',NULL),(" + id +
        ",101,'not a row field',NULL)," + "(" + id + ",203,NULL,NULL)");

    const SubjectRecord& record = document->LoadSubject(ObjectID(full));
    EXPECT_EQ(record.gid, QByteArray("GGGGGGGGGGGGGGGGGGGGGG"));
    EXPECT_EQ(record.key, QStringLiteral("K1"));
    EXPECT_EQ(record.label, QStringLiteral("Group A"));
    // The row for field 101 in SubjectExtras must not win over the column, so the name stays Anne.
    EXPECT_EQ(Text(record.details.GetValue(QStringLiteral("101"))), QStringLiteral("Anne"));
    // A date column arrives as a date, not as text.
    EXPECT_EQ(record.details.GetValue(QStringLiteral("103")).vt, VT_DATE);
    EXPECT_EQ(Text(record.details.GetValue(QStringLiteral("201"))), QStringLiteral("Annie"));
    // With TextValue NULL the integer is taken, so 202 becomes the number 38.
    EXPECT_EQ(Variant(record.details.GetValue(QStringLiteral("202"))).ToLong(), 38);
    EXPECT_FALSE(record.details.HasValue(QStringLiteral("999")));
    EXPECT_FALSE(record.details.HasValue(QStringLiteral("203")));
    EXPECT_FALSE(record.details.HasValue(QStringLiteral("102")));
    // Two values from columns (101 and 103) and two from rows (201 and 202). The rows for 999, 101
    // and 203 add nothing.
    EXPECT_EQ(record.details.GetCount(), 4);

    // No details, extras or label rows: the GID and key still load, the label is empty.
    const SubjectRecord& plain = document->LoadSubject(ObjectID(bare));
    EXPECT_EQ(plain.key, QStringLiteral("K2"));
    EXPECT_TRUE(plain.label.isEmpty());
    EXPECT_TRUE(plain.details.IsEmpty());
    EXPECT_TRUE(plain.gid.isEmpty());
}

TEST_F(SubjectsTest, GidOfARowWithoutOneIsDerivedFromTheIdAndNotStored)
{
    // The helper's default leaves SubjectGID NULL, which is the case tested here.
    const QString id = RawSubject(BaseId() + 12);
    const QByteArray gid = document->GetSubjectGID(ObjectID(id));
    EXPECT_EQ(gid, GidToText(ObjectID(id)));
    EXPECT_EQ(gid.size(), 22);
    // Asking twice gives the same GID, so callers can keep it although the table does not hold it.
    EXPECT_EQ(document->GetSubjectGID(ObjectID(id)), gid);
    // The lookup by GID does not find a derived one, so it cannot lead back to the subject.
    EXPECT_TRUE(document->FindSubjectByGID(gid).IsEmpty());
    // An empty GID must find nothing, even though this job has a row without one.
    EXPECT_TRUE(document->FindSubjectByGID(QByteArray()).IsEmpty());
    EXPECT_EQ(Scalar("SELECT SubjectGID FROM Subjects WHERE SubjectID=" + id.toLatin1()), QString());
}

TEST_F(SubjectsTest, IdsAreListedInNumberOrderAndAnAppendedIdIsSortedBeforeItIsSearched)
{
    const int base = BaseId();
    // 9 before 10 by number, though "10" < "9" as text.
    RawSubject(base + 10);
    // Inserted after the higher id, so the expected order cannot come from the order of insertion.
    RawSubject(base + 9);
    const ObjectIDList ids = document->GetSubjects();
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(ids[0].Text(), QString::number(base + 9));
    // The id list has been read above, so the new subject must join what is already loaded: the
    // size goes from 2 to 3 and the id is found at once. The second argument is the flag, read
    // back below.
    const ObjectID added = document->AddEmptySubject(ObjectID(), 3);
    EXPECT_TRUE(document->SubjectExists(added));
    EXPECT_EQ(document->GetSubjectFlag(added), 3);
    EXPECT_EQ(document->GetSubjects().size(), 3);
    EXPECT_FALSE(document->SubjectExists(ObjectID(QStringLiteral("77"))));
    // An unknown id gives flag 0 instead of an error, the same answer as for a subject whose flag
    // is 0.
    EXPECT_EQ(document->GetSubjectFlag(ObjectID(QStringLiteral("77"))), 0);
}

TEST_F(SubjectsTest, AJobWithOnlyRowStoredFieldsSelectsOnlyGidKeyAndLabel)
{
    // With 101, 102 and 103 gone from the setup, no field is left that is stored in a column of
    // SubjectDetails.
    document->Setup().subjectFields.RemoveByKey(QStringLiteral("101"));
    document->Setup().subjectFields.RemoveByKey(QStringLiteral("102"));
    document->Setup().subjectFields.RemoveByKey(QStringLiteral("103"));
    const QString id = RawSubject(BaseId());
    Run("INSERT INTO SubjectExtras (SubjectID,FieldID,TextValue) VALUES (" + id.toLatin1() + ",201,'Ed')");
    const SubjectRecord& record = document->LoadSubject(ObjectID(id));
    EXPECT_EQ(Text(record.details.GetValue(QStringLiteral("201"))), QStringLiteral("Ed"));
    // Stops the test before front() is called on an empty vector, which would be undefined
    // behaviour.
    ASSERT_FALSE(counting->prepared.empty());
    // The label follows the key directly, so no detail column stands between them. As front() is
    // the first text prepared, a document call that prepares another statement before LoadSubject
    // would break this check.
    EXPECT_TRUE(counting->prepared.front().startsWith(
        "SELECT Subjects.SubjectGID,Subjects.SubjectKey,SubjectLabels.Label"))
        << counting->prepared.front().constData();
}

TEST_F(SubjectsTest, APageOfSubjectsLoadsInTwoQueriesWithTheRecordsOfSingleLoads)
{
    const int base = BaseId();
    QByteArray rows, extras;
    // 600 subjects are more than one page of 500, so the second page is a partly filled one of
    // 100.
    for (int i = 0; i < 600; ++i)
    {
        const QByteArray id = QByteArray::number(base + i);
        // The inner parentheses matter: they make the right side a byte array first. Without them
        // the plus would join two plain character pointers, which does not compile.
        rows += (i ? "," : "") + ("(" + id + "," + Job() + ",'K" + QByteArray::number(i) + "')");
        extras += (i ? "," : "") + ("(" + id + ",201,'nick" + QByteArray::number(i) + "')");
    }
    Run("INSERT INTO Subjects (SubjectID,JobID,SubjectKey) VALUES " + rows);
    Run("INSERT INTO SubjectExtras (SubjectID,FieldID,TextValue) VALUES " + extras);
    // Details and a label exist for one subject each, the fourth of the first page and the last of
    // the second. The other subjects check that a page does not lose subjects without such rows or
    // hand them a neighbour's values.
    Run("INSERT INTO SubjectDetails (SubjectID,`Last name`) VALUES (" + QByteArray::number(base + 3) +
        ",'Lee')");
    Run("INSERT INTO SubjectLabels (SubjectID,Label) VALUES (" + QByteArray::number(base + 599) + ",'Last')");

    // The list is read before the counter is taken, so its own statement is not part of the four.
    const ObjectIDList ids = document->GetSubjects();
    ASSERT_EQ(ids.size(), 600);
    const int before = StatementsExecuted();
    for (const ObjectID& id : ids)
        document->LoadSubject(id);
    // Two pages of at most 500, two statements each, instead of 1,200 round trips.
    EXPECT_EQ(StatementsExecuted() - before, 4);

    // This back end is not asked for the id list in the test. Its records stand for the single
    // loads that the paged ones must equal.
    auto single = FreshBackEnd();
    for (const ObjectID& id : ids)
    {
        const SubjectRecord& paged = document->LoadSubject(id);
        const SubjectRecord& alone = single->LoadSubject(id);
        EXPECT_EQ(paged.key, alone.key);
        EXPECT_EQ(paged.label, alone.label);
        EXPECT_EQ(paged.gid, alone.gid);
        // The keys must agree before the loop, which walks the keys of the paged record and would
        // miss one that only the other record holds.
        ASSERT_EQ(paged.details.GetKeys(), alone.details.GetKeys()) << id.Text().toStdString();
        for (const QString& key : paged.details.GetKeys())
            EXPECT_EQ(Text(paged.details.GetValue(key)), Text(alone.details.GetValue(key)));
    }
    // These two lookups make sure the rare values were really loaded; the comparison above would
    // also pass if both sides had missed them.
    EXPECT_EQ(document->GetSubjectLabel(ids.back()), QStringLiteral("Last"));
    EXPECT_EQ(document->GetSubjectLastName(ids[3]), QStringLiteral("Lee"));
}

TEST_F(SubjectsTest, LookupsByKeyInTheJobAndInAnyJob)
{
    const QString id = RawSubject(BaseId(), "NULL", "'ZQ7K2M'");
    EXPECT_EQ(document->FindSubjectByKey(QStringLiteral("ZQ7K2M")).Text(), id);
    EXPECT_EQ(document->FindSubjectInAnyJob(QStringLiteral("ZQ7K2M")).Text(), id);
    EXPECT_EQ(document->GetSubjectJob(ObjectID(id)), jobId);
    // A subject that does not exist has job 0.
    EXPECT_EQ(document->GetSubjectJob(ObjectID(QStringLiteral("1"))), 0);
    EXPECT_TRUE(document->FindSubjectByKey(QStringLiteral("NONE")).IsEmpty());
    // The document now stands on another job id. The lookup within the job must stop finding the
    // key, while the lookup in any job still does.
    document->SetJob(jobId + 1000, QStringLiteral("other"));
    EXPECT_TRUE(document->FindSubjectByKey(QStringLiteral("ZQ7K2M")).IsEmpty());
    EXPECT_EQ(document->FindSubjectInAnyJob(QStringLiteral("ZQ7K2M")).Text(), id);
}

// ---- Writes

struct InsertCase
{
    // Becomes the last part of the test's name through the generator below, so it must be unique
    // and made of letters, digits or underscores.
    const char* name;
    // Sets field 101, which is stored in a column. rowValue sets 202 and a blank 201, which are
    // stored as rows.
    bool columnValue;
    bool rowValue;
    const char* label;
    // The expected numbers of rows in SubjectDetails, SubjectExtras and SubjectLabels for the new
    // subject.
    int detailsRows;
    int extrasRows;
    int labelRows;
};

// Runs one test body over the InsertCase values, with the fixture and helpers of SubjectsTest.
class SubjectInsertTest : public SubjectsTest, public ::testing::WithParamInterface<InsertCase>
{
};

TEST_P(SubjectInsertTest, WritesOnlyTheRowsThatHoldValues)
{
    const InsertCase& c = GetParam();
    DetailsValues values;
    if (c.columnValue)
        values.SetValue(QStringLiteral("101"), Variant(u"Bo"));
    if (c.rowValue)
    {
        values.SetValue(QStringLiteral("202"), Variant(LONG(41)));
        values.SetValue(QStringLiteral("201"), Variant(u"   ")); // blank text: not written
    }
    const ObjectID id = document->AddSubject({}, QString::fromLatin1(c.label), values);
    const QByteArray where = " WHERE SubjectID=" + id.Text().toLatin1();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SubjectDetails" + where), c.detailsRows);
    // Two row fields are given but one row is expected: 202 is written and the blank 201 is not.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SubjectExtras" + where), c.extrasRows);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SubjectLabels" + where), c.labelRows);
    if (c.rowValue)
    {
        EXPECT_EQ(Scalar("SELECT IntegerValue FROM SubjectExtras" + where + " AND FieldID=202"),
                  QStringLiteral("41"));
        // The document still answers with the three spaces although they were not stored, because
        // its record keeps the values as given. A back end that reads the tables would have no
        // value here.
        EXPECT_EQ(Text(document->GetSubjectRecord(id).details.GetValue(QStringLiteral("201"))),
                  QStringLiteral("   "));
    }
    // A fresh 22-character GID is stored and answered.
    const QString stored = Scalar("SELECT SubjectGID FROM Subjects" + where);
    EXPECT_EQ(stored.size(), 22);
    // The document must answer with the stored GID, not with one derived from the id as for a row
    // that has none.
    EXPECT_EQ(document->GetSubjectGID(id), stored.toLatin1());
    EXPECT_EQ(document->GetSubjectKey(id), Scalar("SELECT SubjectKey FROM Subjects" + where));
    EXPECT_EQ(document->GetSubjectKey(id).size(), 8);
}

// OnlyRows, for example, passes no column value and no label, so its one row is in SubjectExtras
// and the other two tables stay empty for the subject.
INSTANTIATE_TEST_SUITE_P(Cases, SubjectInsertTest,
                         ::testing::Values(InsertCase{"ColumnsRowsLabel", true, true, "A", 1, 1, 1},
                                           InsertCase{"OnlyRows", false, true, "", 0, 1, 0},
                                           InsertCase{"OnlyColumns", true, false, "", 1, 0, 0},
                                           InsertCase{"Nothing", false, false, "", 0, 0, 0}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(SubjectsTest, InsertOfARecordWithAnIdAndNoGidStoresTheDerivedGidAndTheConvertedDate)
{
    SubjectRecord record;
    // The given id is not a number and cannot become the row's id. It serves as the source of the
    // GID, while InsertSubject returns the id of the new row.
    record.id = ObjectID(QStringLiteral("x1"));
    record.details.SetValue(QStringLiteral("103"), Variant(u"5/6/2020"));
    const ObjectID id = document->InsertSubject(record, {});
    const QByteArray where = " WHERE SubjectID=" + id.Text().toLatin1();
    EXPECT_EQ(Scalar("SELECT SubjectGID FROM Subjects" + where),
              QString::fromLatin1(GidToText(ObjectID("x1"))));
    // Only the year is compared, so the test does not depend on whether 5/6 is read as a day in
    // May or in June.
    EXPECT_EQ(Scalar("SELECT YEAR(Born) FROM SubjectDetails" + where), QStringLiteral("2020"));
    // The cache keeps the value as given.
    EXPECT_EQ(document->GetSubjectDetail(id, QStringLiteral("103")).vt, VT_BSTR);
}

TEST_F(SubjectsTest, InsertFiresAddThenItemThenFolderAndAppearsInTheCachedLists)
{
    const ObjectID folder = NewFolder();
    // Both lists are read while the folder is empty, so the insert below has to add the subject to
    // lists that are already loaded.
    EXPECT_TRUE(document->GetFolderSubjects(folder).isEmpty());
    EXPECT_TRUE(document->GetHomeFolderSubjects(folder).isEmpty());
    events.names.clear();
    const ObjectID id = document->AddEmptySubject(folder, 0);
    EXPECT_EQ(events.names, (QStringList{"AddItemEvent", "ItemEvent", "FolderEvent"}));
    EXPECT_EQ(document->GetFolderSubjects(folder), ObjectIDList{id});
    EXPECT_EQ(document->GetHomeFolderSubjects(folder), ObjectIDList{id});
    EXPECT_EQ(document->GetSubjectFolders(id), ObjectIDList{folder});
    EXPECT_EQ(document->GetSubjectHomeFolder(id), folder);
    events.names.clear();
    // Without a folder there is no FolderEvent; the other two events come in the same order.
    document->AddEmptySubject({}, 0);
    EXPECT_EQ(events.names, (QStringList{"AddItemEvent", "ItemEvent"}));
}

TEST_F(SubjectsTest, AFailureInsideInsertLeavesNoRowAndNoCacheEntry)
{
    // A trigger left behind by a run that stopped halfway would make the CREATE below fail.
    Run("DROP TRIGGER IF EXISTS RefuseLabel");
    // The trigger makes the server refuse the label row, so the insert fails although its other
    // values are valid. The whole insert then has to be undone.
    Run("CREATE TRIGGER RefuseLabel BEFORE INSERT ON SubjectLabels FOR EACH ROW "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='refused'");
    const int subjectsBefore = Count("SELECT COUNT(*) FROM Subjects WHERE JobID=" + Job());
    const int ids = document->GetSubjects().size();
    DetailsValues values;
    values.SetValue(QStringLiteral("101"), Variant(u"Cy"));
    values.SetValue(QStringLiteral("201"), Variant(u"Cyd"));
    events.names.clear();
    // EXPECT and not ASSERT, so that a failure here still reaches the DROP below. A trigger left
    // in place would refuse the labels of later tests.
    EXPECT_THROW(document->AddSubject({}, QStringLiteral("L"), values), std::exception);
    Run("DROP TRIGGER RefuseLabel");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Subjects WHERE JobID=" + Job()), subjectsBefore);
    // The left join finds details rows whose subject is gone. A subject removed without its
    // details would make this count greater than 0; the next query does the same for the extras.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SubjectDetails LEFT JOIN Subjects USING (SubjectID) WHERE "
                    "Subjects.SubjectID IS NULL"),
              0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SubjectExtras LEFT JOIN Subjects USING (SubjectID) WHERE "
                    "Subjects.SubjectID IS NULL"),
              0);
    // The failed subject must not have been added to the loaded id list either.
    EXPECT_EQ(document->GetSubjects().size(), ids);
    EXPECT_TRUE(events.names.isEmpty());
}

TEST_F(SubjectsTest, DeleteRemovesTheSubjectFromEveryListAndFiresInOrder)
{
    const ObjectID folder = NewFolder();
    const ObjectID id = AddNamed(QStringLiteral("Di"), QStringLiteral("Dee"), QStringLiteral("Group A"),
                                 QStringLiteral("D1"), folder);
    // This lookup and the two calls after it load the label index, the ID index and the folder's
    // list. The deletion must then take the subject out of each of them.
    EXPECT_EQ(document->FindSubjectsByLabel(QStringLiteral("group a")), ObjectIDList{id});
    EXPECT_EQ(document->FindSubjectsByID(QStringLiteral("d1")), ObjectIDList{id});
    document->GetFolderSubjects(folder);
    events.names.clear();
    document->DeleteSubject(id);
    // Removal is announced before the general item event, and FolderEvent comes last because the
    // subject had a home folder.
    EXPECT_EQ(events.names, (QStringList{"RemoveItemEvent", "ItemEvent", "FolderEvent"}));
    EXPECT_TRUE(document->FindSubjectsByLabel(QStringLiteral("GROUP A")).isEmpty());
    EXPECT_TRUE(document->FindSubjectsByID(QStringLiteral("D1")).isEmpty());
    EXPECT_TRUE(document->GetFolderSubjects(folder).isEmpty());
    EXPECT_FALSE(document->SubjectExists(id));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Subjects WHERE SubjectID=" + id.Text().toLatin1()), 0);
    // Read again after the deletion: an id-only record.
    const SubjectRecord record = document->GetSubjectRecord(id);
    EXPECT_EQ(record.id, id);
    EXPECT_TRUE(record.key.isEmpty());
}

TEST_F(SubjectsTest, KeysLabelsAndDetailsAreStoredWithTheirEvents)
{
    const ObjectID id = AddNamed(QStringLiteral("Al"), QStringLiteral("Ames"));
    const QByteArray where = " WHERE SubjectID=" + id.Text().toLatin1();

    events.names.clear();
    // Renewing the key stores it without an event, while SetSubjectKey below stores a given key
    // and fires two.
    const QString renewed = document->RenewSubjectKey(id);
    EXPECT_TRUE(events.names.isEmpty());
    EXPECT_EQ(Scalar("SELECT SubjectKey FROM Subjects" + where), renewed);

    document->SetSubjectKey(id, QStringLiteral("MYKEY22"));
    EXPECT_EQ(events.names, (QStringList{"ChangeItemEvent", "ItemEvent"}));
    EXPECT_EQ(Scalar("SELECT SubjectKey FROM Subjects" + where), QStringLiteral("MYKEY22"));
    EXPECT_EQ(document->GetSubjectKey(id), QStringLiteral("MYKEY22"));

    document->SetSubjectLabel(id, QStringLiteral("Team B"));
    document->SetSubjectLabel(id, QStringLiteral("Team C"));
    // The second label replaces the first in its row; two rows would mean the first was left
    // behind.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SubjectLabels" + where), 1);
    EXPECT_EQ(document->GetSubjectLabel(id), QStringLiteral("Team C"));
    // An empty label is stored as no row at all.
    document->SetSubjectLabel(id, QString());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SubjectLabels" + where), 0);

    // Empty values: a row-stored field loses its row, a column-stored one gets NULL.
    document->SetSubjectDetail(id, QStringLiteral("202"), Variant(LONG(40)));
    // One row, because AddNamed got no ID value and so wrote none for field 203.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SubjectExtras" + where), 1);
    document->SetSubjectDetail(id, QStringLiteral("202"), Variant());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SubjectExtras" + where), 0);
    document->SetSubjectDetail(id, QStringLiteral("101"), Variant());
    // COUNT of a column skips NULL, so 0 shows that the first name no longer holds a value.
    EXPECT_EQ(Scalar("SELECT COUNT(`First name`) FROM SubjectDetails" + where), QStringLiteral("0"));
    EXPECT_FALSE(document->GetSubjectDetails(id).HasValue(QStringLiteral("101")));

    events.names.clear();
    // The setup has no field 999, so the call changes nothing and must not announce a change.
    document->SetSubjectDetail(id, QStringLiteral("999"), Variant(u"x"));
    EXPECT_TRUE(events.names.isEmpty());
}

TEST_F(SubjectsTest, AllDetailsReplaceEveryValueAndFireOnePairPerRowFieldAndOneForTheWhole)
{
    document->Setup().subjectFields.RemoveByKey(QStringLiteral("203")); // two row-stored fields
    const ObjectID id = AddNamed(QStringLiteral("Bea"), QStringLiteral("Burr"));
    // Gives field 201 a row that the full replacement has to delete, since the new values do not
    // contain it.
    document->SetSubjectDetail(id, QStringLiteral("201"), Variant(u"B"));
    DetailsValues values;
    values.SetValue(QStringLiteral("102"), Variant(u"Bond"));
    values.SetValue(QStringLiteral("202"), Variant(LONG(39)));
    events.names.clear();
    document->SetSubjectDetails(id, values);
    // Three pairs: one for row field 201, which is cleared, one for 202, which is set, and one for
    // the details as a whole. Removing 203 from the setup above keeps it at three.
    EXPECT_EQ(events.names, (QStringList{"ChangeItemEvent", "ItemEvent", "ChangeItemEvent", "ItemEvent",
                                         "ChangeItemEvent", "ItemEvent"}));
    const QByteArray where = " WHERE SubjectID=" + id.Text().toLatin1();
    EXPECT_EQ(Scalar("SELECT COUNT(`First name`) FROM SubjectDetails" + where), QStringLiteral("0"));
    EXPECT_EQ(Scalar("SELECT `Last name` FROM SubjectDetails" + where), QStringLiteral("Bond"));
    // GROUP_CONCAT joins the field ids of the rows left, so the bare 202 proves both that 202 was
    // written and that 201 is gone.
    EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(FieldID) FROM SubjectExtras" + where), QStringLiteral("202"));
    auto reread = FreshBackEnd();
    // The document's details share their block with the given values, so this check says nothing
    // about the tables. The fresh back end in the next check reads those.
    EXPECT_TRUE(document->GetSubjectDetails(id).SharesBlockWith(values));
    EXPECT_EQ(reread->GetSubjectDetails(id).GetKeys(), values.GetKeys());
}

TEST_F(SubjectsTest, AFailedAllDetailsStoreKeepsTheCacheAndFiresNothing)
{
    const ObjectID id = AddNamed(QStringLiteral("Cal"), QStringLiteral("Cole"));
    // Done before the trigger exists, because this call inserts into SubjectExtras itself.
    document->SetSubjectDetail(id, QStringLiteral("201"), Variant(u"C"));
    Run("DROP TRIGGER IF EXISTS RefuseExtra");
    Run("CREATE TRIGGER RefuseExtra BEFORE INSERT ON SubjectExtras FOR EACH ROW "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='refused'");
    DetailsValues values;
    // A change to a column that is valid on its own. It has to be undone when the row for 202 is
    // refused in the same store.
    values.SetValue(QStringLiteral("101"), Variant(u"Carl"));
    values.SetValue(QStringLiteral("202"), Variant(LONG(44)));
    events.names.clear();
    EXPECT_THROW(document->SetSubjectDetails(id, values), std::exception);
    Run("DROP TRIGGER RefuseExtra");
    EXPECT_TRUE(events.names.isEmpty());
    // The cache must still say Cal, and the table below too: a failed store may leave neither of
    // them with Carl.
    EXPECT_EQ(Text(document->GetSubjectDetail(id, QStringLiteral("101"))), QStringLiteral("Cal"));
    EXPECT_EQ(Scalar("SELECT `First name` FROM SubjectDetails WHERE SubjectID=" + id.Text().toLatin1()),
              QStringLiteral("Cal"));
}

// ---- Indexes

TEST_F(SubjectsTest, NameKeyDropsSpacesDotsAndDashes)
{
    document->Setup().subjectFields.Add(
        []
        {
            // Builds a field for the middle name, which the fixture's fields lack. The special
            // code is what marks it as the middle name.
            DetailsField middle;
            middle.scope = 2;
            middle.key = QStringLiteral("204");
            middle.name = QStringLiteral("Middle");
            middle.specialCode = DetailSpecialMiddleName;
            return middle;
        }());
    const ObjectID id = AddNamed(QStringLiteral("Anne Marie"), QStringLiteral("O'Neil-Smith"));
    document->SetSubjectDetail(id, QStringLiteral("204"), Variant(u"J."));
    // The parts come as last, first and middle name with tabs between them. The dash, the space
    // and the dot are dropped, but the apostrophe stays.
    EXPECT_EQ(document->GetSubjectNameKey(id), QStringLiteral("O'NeilSmith\tAnneMarie\tJ"));
    document->SetSubjectDetail(id, QStringLiteral("101"), Variant(u"Ann"));
    // The key was already asked for above, so a changed first name must show in the next answer
    // instead of an old key.
    EXPECT_EQ(document->GetSubjectNameKey(id), QStringLiteral("O'NeilSmith\tAnn\tJ"));
}

TEST_F(SubjectsTest, IdIndexIsCaseInsensitiveOrderedByIdAndFollowsInsertsAndWrites)
{
    const ObjectID first = AddNamed(QStringLiteral("A"), QStringLiteral("A"), {}, QStringLiteral("AB12"));
    // The first lookup builds the index, and it finds AB12 under ab12.
    EXPECT_EQ(document->FindSubjectsByID(QStringLiteral("ab12")), ObjectIDList{first});
    // Built before: a new subject and a changed value are found without a rebuild.
    const ObjectID second = AddNamed(QStringLiteral("B"), QStringLiteral("B"), {}, QStringLiteral("1234"));
    EXPECT_EQ(document->FindSubjectsByID(QStringLiteral("1234")), ObjectIDList{second});
    // The new value differs from the old one only in case. The subject must still be listed once,
    // not under the old and the new spelling.
    document->SetSubjectDetail(first, QStringLiteral("203"), Variant(u"ab12"));
    const ObjectIDList both = document->FindSubjectsByID(QStringLiteral("AB12"));
    EXPECT_EQ(both, ObjectIDList{first});
    document->SetSubjectDetail(second, QStringLiteral("203"), Variant(u"Ab12"));
    // The second subject joined this value last and is listed second because the list goes by id.
    EXPECT_EQ(document->FindSubjectsByID(QStringLiteral("AB12")), (ObjectIDList{first, second}));
    // The change must also take the subject away from its former value.
    EXPECT_TRUE(document->FindSubjectsByID(QStringLiteral("1234")).isEmpty());
    // A rebuilt index answers the same.
    EXPECT_EQ(FreshBackEnd()->FindSubjectsByID(QStringLiteral("aB12")), (ObjectIDList{first, second}));
}

TEST_F(SubjectsTest, LabelIndexIgnoresCaseAndFollowsLabelWrites)
{
    const ObjectID a = AddNamed(QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("Blue"));
    EXPECT_EQ(document->FindSubjectsByLabel(QStringLiteral("BLUE")), ObjectIDList{a});
    // Added after the index was built, and with another spelling, it must join the entry of the
    // first label.
    const ObjectID b = AddNamed(QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("blue"));
    EXPECT_EQ(document->FindSubjectsByLabel(QStringLiteral("Blue")), (ObjectIDList{a, b}));
    // The new label takes the subject out of the list for blue and leaves the other one there.
    document->SetSubjectLabel(a, QStringLiteral("Red"));
    EXPECT_EQ(document->FindSubjectsByLabel(QStringLiteral("blue")), ObjectIDList{b});
    // An empty label finds nothing; it does not list the subjects without a label.
    EXPECT_TRUE(document->FindSubjectsByLabel(QString()).isEmpty());
    const size_t prepared = counting->prepared.size();
    const int before = StatementsExecuted();
    document->FindSubjectsByLabel(QStringLiteral("BLUE"));
    // A repeated lookup is answered from memory: it executes no statement, and the next check
    // shows that it prepares none.
    EXPECT_EQ(StatementsExecuted(), before);
    EXPECT_EQ(counting->prepared.size(), prepared);
}

// ---- Folders and relationships

TEST_F(SubjectsTest, RemovingTheHomeFolderAsAFolderClearsTheHomeFolder)
{
    const ObjectID f = NewFolder();
    const ObjectID subject = document->AddEmptySubject(f, 0);
    // The folder is now both the home folder and a further folder of the subject, which must still
    // be listed once.
    document->AddSubjectFolder(subject, f);
    EXPECT_EQ(document->GetFolderSubjects(f), ObjectIDList{subject});
    events.names.clear();
    document->RemoveSubjectFolder(subject, f);
    // The last ItemFolderEvent matches the single event that a change of home folder fires in the
    // test of the move below. The four before it belong to the removed membership.
    EXPECT_EQ(events.names, (QStringList{"ItemRemoveFolderEvent", "ItemFolderEvent", "ItemEvent",
                                         "FolderEvent", "ItemFolderEvent"}));
    EXPECT_TRUE(document->GetSubjectHomeFolder(subject).IsEmpty());
    // Losing the home folder must also move the subject into the list of those without one.
    EXPECT_TRUE(document->GetSubjectsWithoutHomeFolder().contains(subject));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SubjectFolders WHERE SubjectID=" + subject.Text().toLatin1()), 0);
    EXPECT_TRUE(document->GetFolderSubjects(f).isEmpty());
}

TEST_F(SubjectsTest, FolderMembersCountHomeAndFurtherFoldersOnceAndFollowAMove)
{
    const ObjectID f = NewFolder();
    const ObjectID g = NewFolder();
    const ObjectID home = document->AddEmptySubject(f, 0);
    const ObjectID further = document->AddEmptySubject({}, 0);
    document->AddSubjectFolder(further, f);
    // This subject belongs to the folder in both ways, the other one only as a further member.
    // Both are expected once.
    document->AddSubjectFolder(home, f);
    // The fresh back end reads the members from the tables, and the document's own list must agree
    // with it.
    EXPECT_EQ(FreshBackEnd()->GetFolderSubjects(f), (ObjectIDList{home, further}));
    EXPECT_EQ(document->GetFolderSubjects(f), (ObjectIDList{home, further}));
    document->RemoveSubjectFolder(home, f); // also clears the home folder
    const ObjectID moved = document->AddEmptySubject(f, 0);
    // Loads the list of the target folder while it is empty, so the move has to add the subject to
    // it as well as remove it from the other folder.
    document->GetFolderSubjects(g);
    events.names.clear();
    document->SetSubjectHomeFolder(moved, g);
    // A move of the home folder fires this one event and no ItemEvent or FolderEvent.
    EXPECT_EQ(events.names, QStringList{"ItemFolderEvent"});
    EXPECT_EQ(document->GetFolderSubjects(f), ObjectIDList{further});
    EXPECT_EQ(document->GetFolderSubjects(g), ObjectIDList{moved});
    EXPECT_EQ(document->GetHomeFolderSubjects(g), ObjectIDList{moved});
    EXPECT_TRUE(document->IsSubjectInFolder(moved, g));
    EXPECT_FALSE(document->IsSubjectInFolder(moved, f));
    // Moving one subject and removing another must leave this one's membership as it was.
    EXPECT_EQ(document->ReadSubjectFolders(further), ObjectIDList{f});
}

TEST_F(SubjectsTest, RelationshipsStandBesideMembershipsWithTheirTexts)
{
    const ObjectID f = NewFolder();
    const ObjectID s = document->AddEmptySubject({}, 0);
    EXPECT_TRUE(document->GetSubjectRelationshipFolders(s).isEmpty());
    const int before = StatementsExecuted();
    EXPECT_TRUE(document->GetSubjectRelationshipFolders(s).isEmpty());
    // The second call runs no statement, so an empty result is remembered as well and not read
    // again.
    EXPECT_EQ(StatementsExecuted(), before);

    document->AddSubjectFolder(s, f);
    // The same subject and folder now have a membership and a relationship side by side.
    // Relationships are the rows of SubjectFolders with Type -1.
    document->AddSubjectRelationship(s, f);
    EXPECT_TRUE(document->IsSubjectRelatedToFolder(s, f));
    EXPECT_TRUE(document->GetSubjectRelationship(s, f).isEmpty());
    // COUNT of the column skips NULL, so 0 means that a new relationship has no text yet.
    EXPECT_EQ(Scalar("SELECT COUNT(Relationship) FROM SubjectFolders WHERE Type=-1 AND SubjectID=" +
                     s.Text().toLatin1()),
              QStringLiteral("0"));
    document->SetSubjectRelationship(s, f, QString());
    // A null string given as text is stored as an empty text and not as NULL, so the count becomes
    // 1. The document reads both as empty.
    EXPECT_EQ(Scalar("SELECT COUNT(Relationship) FROM SubjectFolders WHERE Type=-1 AND SubjectID=" +
                     s.Text().toLatin1()),
              QStringLiteral("1"));
    document->SetSubjectRelationship(s, f, QStringLiteral("Sister's class"));
    EXPECT_EQ(FreshBackEnd()->GetSubjectRelationship(s, f), QStringLiteral("Sister's class"));
    EXPECT_EQ(document->GetSubjectRelationship(s, f), QStringLiteral("Sister's class"));
    EXPECT_EQ(document->GetFolderRelatedSubjects(f), ObjectIDList{s});
    // The search by text ignores case.
    EXPECT_EQ(document->FindFolderSubjectsByRelationship(f, QStringLiteral("sister's CLASS")),
              ObjectIDList{s});
    document->RemoveSubjectRelationship(s, f);
    EXPECT_FALSE(document->IsSubjectRelatedToFolder(s, f));
    EXPECT_TRUE(document->GetSubjectFolders(s).contains(f)); // the membership stays
    document->AddSubjectRelationship(s, f);
    events.names.clear();
    // Removes the subject's relationships without naming a folder. There is one here, so one set
    // of four events is fired.
    document->RemoveSubjectRelationships(s);
    EXPECT_EQ(events.names,
              (QStringList{"ItemRemoveRelationshipEvent", "ItemFolderEvent", "ItemEvent", "FolderEvent"}));
    EXPECT_TRUE(document->GetFolderRelatedSubjects(f).isEmpty());
    // The membership in the same folder must survive, both in the document and in the table.
    EXPECT_EQ(document->ReadSubjectFolders(s), ObjectIDList{f});
}

// ---- Heights and the export set

TEST_F(SubjectsTest, HeightSettingsStoreOnlyWhatIsSetAndAnnounceTheChange)
{
    HeightSettings none = document->GetHeightSettings();
    EXPECT_TRUE(none.code1.isEmpty() && none.height1.isEmpty() && none.code2.isEmpty() &&
                none.height2.isEmpty());
    HeightSettings settings;
    // Two of the four settings are given, so two rows are expected in JobSettings and none for the
    // empty ones.
    settings.code1 = QStringLiteral("A");
    settings.height1 = QStringLiteral("120");
    events.names.clear();
    document->SetHeightSettings(settings);
    EXPECT_EQ(events.names, QStringList{"HeightSettingsChangeEvent"});
    EXPECT_EQ(Scalar("SELECT TextValue FROM JobSettings WHERE KeyName='IndicatorCode1' AND JobID=" + Job()),
              QStringLiteral("A"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM JobSettings WHERE JobID=" + Job()), 2);
    EXPECT_EQ(document->GetHeightSettings().height1, QStringLiteral("120"));
    // Settings that are all empty delete the rows of the earlier ones instead of leaving them with
    // empty values.
    document->SetHeightSettings(HeightSettings());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM JobSettings WHERE JobID=" + Job()), 0);
}

// A label is saved in one round trip, and replaced in its row.
TEST_F(SubjectsTest, ALabelIsSavedInOneRoundTrip)
{
    const ObjectID id = AddNamed(QStringLiteral("Bo"), QStringLiteral("Berg"));
    document->SetSubjectLabel(id, QStringLiteral("Team A")); // the statement is prepared
    const auto questions = [this]
    {
        // Questions counts the statements that clients sent in this session, so it must be read on
        // the connection that the document uses. Column 0 holds the name and column 1 the value.
        auto result = connection->Execute("SHOW SESSION STATUS LIKE 'Questions'");
        result->Next();
        sql::Value value;
        result->Get(1, &value);
        return value.ToString().toInt();
    };
    const int before = questions();
    document->SetSubjectLabel(id, QStringLiteral("Team B"));
    // The second SHOW counts itself and is taken off. If the first reading is 50, the save makes
    // 51 and the SHOW 52, and 52 - 50 - 1 leaves one round trip.
    EXPECT_EQ(questions() - before - 1, 1);
    // A separate connection sees the label only once it is committed. A second row would show in
    // GROUP_CONCAT as another name after a comma.
    auto fresh = Connect();
    EXPECT_EQ(
        fresh
            ->Execute("SELECT GROUP_CONCAT(Label) FROM SubjectLabels WHERE SubjectID=" + id.Text().toLatin1())
            ->GetScalar()
            .ToString(),
        QStringLiteral("Team B"));
}
} // namespace
