// The job's key and global id, the job chooser and the lookups that switch jobs, on the real
// server. The match slots are scripted: the lookups only ask them.
#include "BackEndTestSupport.h"

#include "plenwick/database/backend/SqlJobUi.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/TheDocument.h"

#include <map>

namespace
{

// Answers the match questions of the lookups from the test's own tables.
class LookupDocument : public TestDocumentSQL
{
public:
    using TestDocumentSQL::TestDocumentSQL;
    // An entry with an empty subject still counts as being in the match table; only a missing
    // entry means no match at all.
    bool IsImageInMatchTable(const ObjectID& id) const override
    {
        return matchedSubject.count(id.Text()) != 0;
    }
    // The image's own id serves as its match row, so the row questions below can look in the same
    // map.
    ObjectID GetImageMatchRow(const ObjectID& id) const override { return id; }
    bool IsMatchedToSubject(const ObjectID& row) const override
    {
        // at() throws for an id without an entry, so a lookup has to ask IsImageInMatchTable
        // before it asks about the row.
        return !matchedSubject.at(row.Text()).isEmpty();
    }
    ObjectID GetMatchedSubject(const ObjectID& row) const override { return matchedSubject.at(row.Text()); }
    ObjectID GetSubjectPrimaryImage(const ObjectID& subject) const override
    {
        const auto found = primaryImage.find(subject.Text());
        // A subject without an entry gives an empty id, which stands for having no primary image.
        return found == primaryImage.end() ? ObjectID() : ObjectID(found->second);
    }
    std::map<QString, QString> matchedSubject; // image -> subject ("" for a match to no subject)
    std::map<QString, QString> primaryImage;   // subject -> image
};

// Plays the user for the chooser, the properties and the find windows. It keeps each job request
// for checking and replaces the current UI until it is destroyed.
class ScriptedJobUi : public SqlJobUi
{
public:
    ScriptedJobUi() { m_previous = SetSqlJobUi(this); }
    ~ScriptedJobUi() override { SetSqlJobUi(m_previous); }
    bool EnsureConnection() override { return connected; }
    bool ChooseJob(sql::Server&, const SqlJobChoiceRequest& asked, SqlJobChoice& answer) override
    {
        request = asked;
        // The answer is filled in whatever ok says. A caller that used it after a refusal would
        // therefore change the path, and the tests would see it.
        answer = choice;
        return ok;
    }
    bool EditJobProperties(sql::Server&, const SqlJobPropertiesRequest& asked, SqlJobChoice& answer) override
    {
        propertiesRequest = asked;
        answer = choice;
        return ok;
    }
    bool FindImage(sql::Server&, QString& id) override
    {
        // One id serves both find windows, so a test sets foundId to an image or a subject before
        // the matching lookup.
        id = foundId;
        return ok;
    }
    bool FindSubject(sql::Server&, QString& id) override
    {
        id = foundId;
        return ok;
    }
    void SetMainFrameTitle(const QString& title) override { titles << title; }

    bool connected = true;
    bool ok = true;
    SqlJobChoice choice;
    SqlJobChoiceRequest request;
    SqlJobPropertiesRequest propertiesRequest;
    QString foundId;
    QStringList titles;

private:
    SqlJobUi* m_previous = nullptr;
};

// The selection events with their ids and modes, the other events but freezes by name.
std::optional<QString> DescribeSelection(const Event& event)
{
    // The id and the mode become part of the text, for example "ImageSelectEvent 12 1" for image
    // 12 in mode 1, so a plain list comparison checks the order, the ids and the modes together.
    if (const auto* image = dynamic_cast<const ImageSelectEvent*>(&event))
        return QStringLiteral("ImageSelectEvent %1 %2").arg(image->id.Text()).arg(image->mode);
    if (const auto* subject = dynamic_cast<const ItemSelectEvent*>(&event))
        return QStringLiteral("ItemSelectEvent %1 %2").arg(subject->id.Text()).arg(subject->mode);
    if (dynamic_cast<const FileFreezeEvent*>(&event) || dynamic_cast<const FileUnfreezeEvent*>(&event))
        return std::nullopt;
    return testsupport::EventName(event);
}

class DocumentSQLJobLookupTest : public BackEndDatabaseTest
{
protected:
    void SetUp() override
    {
        BackEndDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        connection = Connect();
        connection->Execute("DELETE FROM Paths");
        // The describer is set before the recorder is connected, so every event it hears is
        // already written in this form.
        log.describe = DescribeSelection;
        owner.Connect(&log);
        document = std::make_unique<LookupDocument>(connection, &owner);
        // Both jobs exist before a test opens either, so a lookup can find its target in a job
        // that is not the open one.
        jobA = InsertTestJob(*connection, QStringLiteral("Job A"));
        jobB = InsertTestJob(*connection, QStringLiteral("Job B"));
    }
    void TearDown() override
    {
        if (document && document->IsOpen())
            document->Close();
        document.reset();
    }
    // The insert and the question for its id must go through the same connection, since MySQL
    // keeps the last insert id per connection.
    QString Insert(const QByteArray& sql)
    {
        connection->Execute(sql);
        return QString::number(static_cast<qlonglong>(connection->LastInsertId()));
    }
    QString AddImage(int32_t job)
    {
        return Insert("INSERT INTO Images (JobID,Type) VALUES (" + QByteArray::number(job) + ",-2)");
    }
    QString AddSubject(int32_t job)
    {
        return Insert("INSERT INTO Subjects (JobID) VALUES (" + QByteArray::number(job) + ")");
    }
    // The job is found by the number at the end of the path; the "x" before it is not its name.
    // The events of opening are dropped, so a test sees only what its own steps fire. A failed
    // ASSERT leaves just this helper, not the calling test.
    void Open(int32_t job)
    {
        ASSERT_TRUE(
            document->OpenFile(QStringLiteral("SQL:x:%1").arg(job), CTheDocumentSQL::OpenNoAuxiliary));
        log.names.clear();
    }

    std::shared_ptr<sql::MySql> connection;
    CTheDocument owner{0};
    testsupport::EventRecorder log;
    std::unique_ptr<LookupDocument> document;
    ScriptedJobUi ui;
    RecordedMessages messages;
    int32_t jobA = 0;
    int32_t jobB = 0;
};

// The events of a job switch in their order: the old job is closed completely before the new one
// opens. The selections must follow these, as they refer to rows of the new job.
const QStringList kSwitch = {QStringLiteral("FileClosingEvent"), QStringLiteral("FileCloseEvent"),
                             QStringLiteral("FileOpenEvent"), QStringLiteral("QueuesSelectedEvent")};

// The image leads here, so it is selected first with mode 1 and its matched subject follows with
// mode 3. When the subject leads, as in the next test, it gets mode 2 instead.
TEST_F(DocumentSQLJobLookupTest, GoToImageOfAnotherJobSwitchesThenSelectsTheImageAndItsSubject)
{
    const QString image = AddImage(jobB);
    const QString subject = AddSubject(jobB);
    // The match is scripted, but the job that owns the image is found from the real Images row.
    document->matchedSubject[image] = subject;
    Open(jobA);
    ASSERT_TRUE(document->GoToImage(image));
    EXPECT_EQ(log.names, kSwitch + QStringList({QStringLiteral("ImageSelectEvent %1 1").arg(image),
                                                QStringLiteral("ItemSelectEvent %1 3").arg(subject)}));
    EXPECT_EQ(document->GetJobId(), jobB);
    // Just one title is recorded although two jobs were opened: the switch sets the title, the
    // plain OpenFile in Open does not.
    EXPECT_EQ(ui.titles, QStringList{QStringLiteral("Job B")});

    // Within the open job: the selection only.
    const QString unmatched = AddImage(jobB);
    const QString toFamily = AddImage(jobB);
    document->matchedSubject[toFamily] = QString(); // matched, but not to a subject
    log.names.clear();
    // Neither image brings a subject event. The first has no match entry, while the second has one
    // whose subject is empty, so both ways of having no subject are covered.
    ASSERT_TRUE(document->GoToImage(unmatched));
    ASSERT_TRUE(document->GoToImage(toFamily));
    EXPECT_EQ(log.names, QStringList({QStringLiteral("ImageSelectEvent %1 1").arg(unmatched),
                                      QStringLiteral("ImageSelectEvent %1 1").arg(toFamily)}));
}

// The mirror of the image lookup: the subject comes first with mode 2, then its primary image with
// mode 1. A subject without a primary image gives the single event.
TEST_F(DocumentSQLJobLookupTest, GoToSubjectOfAnotherJobSwitchesThenSelectsTheSubjectAndItsPrimaryImage)
{
    const QString subject = AddSubject(jobA);
    const QString image = AddImage(jobA);
    document->primaryImage[subject] = image;
    const QString lonely = AddSubject(jobA);
    Open(jobB);
    ASSERT_TRUE(document->GoToSubject(subject));
    EXPECT_EQ(log.names, kSwitch + QStringList({QStringLiteral("ItemSelectEvent %1 2").arg(subject),
                                                QStringLiteral("ImageSelectEvent %1 1").arg(image)}));
    log.names.clear();
    ASSERT_TRUE(document->GoToSubject(lonely));
    EXPECT_EQ(log.names, QStringList{QStringLiteral("ItemSelectEvent %1 2").arg(lonely)});
}

// The target job must be found before the open one is closed. An id without a row, or an empty id,
// returns false and leaves job A open with no closing event.
TEST_F(DocumentSQLJobLookupTest, AnUnknownIdGoesNowhereAndFiresNothing)
{
    Open(jobA);
    EXPECT_FALSE(document->GoToImage(QStringLiteral("999999999")));
    EXPECT_FALSE(document->GoToSubject(QStringLiteral("999999999")));
    EXPECT_FALSE(document->GoToImage(ObjectID()));
    EXPECT_TRUE(log.names.isEmpty());
    EXPECT_EQ(document->GetJobId(), jobA);
    EXPECT_TRUE(document->IsOpen());
}

// First the window is refused with a connection present, then the connection is refused with the
// window willing, so each cause is shown to stop the lookup alone. foundId is valid throughout, so
// neither failure comes from the id.
TEST_F(DocumentSQLJobLookupTest, LookupsAskTheFindWindowsAndGoToTheAnswer)
{
    const QString image = AddImage(jobB);
    Open(jobA);
    ui.foundId = image;
    ui.ok = false;
    EXPECT_FALSE(document->LookupImage(nullptr));
    ui.connected = false;
    ui.ok = true;
    EXPECT_FALSE(document->LookupImage(nullptr));
    EXPECT_TRUE(log.names.isEmpty());
    ui.connected = true;
    EXPECT_TRUE(document->LookupImage(nullptr));
    EXPECT_EQ(document->GetJobId(), jobB);

    // Job B is open by now, so finding a subject of job A has to switch back, which shows that the
    // subject window leads to the same kind of switch.
    const QString subject = AddSubject(jobA);
    ui.foundId = subject;
    EXPECT_TRUE(document->LookupSubject(nullptr));
    EXPECT_EQ(document->GetJobId(), jobA);
}

// Asking for an existing key returns it unchanged, also through GetOrMakeFileKey; only
// RenewFileKey replaces it. The column is read back to show that the new key was written and not
// just returned.
TEST_F(DocumentSQLJobLookupTest, KeysAndGlobalIdComeFromTheJobRow)
{
    connection->Execute("UPDATE Jobs SET JobKey='KEY23456',JobGID='abcdefghijklmnopqrstuv' WHERE JobID=" +
                        QByteArray::number(jobA));
    Open(jobA);
    EXPECT_EQ(document->GetFileKey(), QStringLiteral("KEY23456"));
    EXPECT_EQ(document->GetOrMakeFileKey(), QStringLiteral("KEY23456"));
    EXPECT_EQ(document->GetFileGID(), QByteArray("abcdefghijklmnopqrstuv"));
    const QString renewed = document->RenewFileKey();
    EXPECT_EQ(renewed.size(), 8);
    EXPECT_NE(renewed, QStringLiteral("KEY23456"));
    EXPECT_EQ(connection->Execute("SELECT JobKey FROM Jobs WHERE JobID=" + QByteArray::number(jobA))
                  ->GetScalar()
                  .ToString(),
              renewed);

    // This document is given a job number that has no row, without opening it. Renewing then has
    // nothing to update and must return an empty string, not a key that was stored nowhere.
    LookupDocument gone(connection, nullptr);
    gone.SetJob(999999999, QStringLiteral("gone"));
    EXPECT_EQ(gone.RenewFileKey(), QString());
    EXPECT_EQ(gone.GetFileKey(), QString());
    // The missing global id reads as the text form of an empty id, whereas the missing key above
    // is an empty string.
    EXPECT_EQ(gone.GetFileGID(), GidToText(ObjectID()));
}

// The chosen job comes back in two forms. An existing job's path ends in its number, giving
// "SQL:Chosen:42"; a new job has no number yet, so the path is "SQL:Chosen" and the other choices
// travel in the properties.
TEST_F(DocumentSQLJobLookupTest, TheChooserWritesThePathAndTheChosenProperties)
{
    // global is a reference to the shared connection, while previous is a copy of the pointer. The
    // assignment below therefore changes what the chooser uses, and the copy allows it to be put
    // back at the end.
    auto& global = GlobalMySqlConnection();
    const auto previous = global;
    global = connection;
    ui.choice.jobId = 42;
    ui.choice.jobName = QStringLiteral("Chosen");
    ui.choice.seasonId = 3;
    ui.choice.offerId = 9;
    ui.choice.auxiliaryName = QStringLiteral("chosen");

    QString path = QStringLiteral("SQL:initial");
    EXPECT_TRUE(ChooseSqlJob(nullptr, QStringLiteral("Open"), false, path, nullptr));
    EXPECT_EQ(path, QStringLiteral("SQL:Chosen:42"));
    EXPECT_EQ(ui.request.initialName, QStringLiteral("SQL:initial"));

    // The odd spelling is deliberate input: noOffer must be set in the request, so the property
    // name is matched without regard to case.
    PropertyMap properties{{QStringLiteral("noOFFER"), true}};
    path = QStringLiteral("new");
    EXPECT_TRUE(ChooseSqlJob(nullptr, QStringLiteral("New"), true, path, &properties));
    EXPECT_TRUE(ui.request.newJob);
    EXPECT_TRUE(ui.request.noOffer);
    EXPECT_EQ(path, QStringLiteral("SQL:Chosen"));
    EXPECT_EQ(properties.value(QStringLiteral("Season")).toInt(), 3);
    EXPECT_EQ(properties.value(QStringLiteral("Offer")).toInt(), 9);
    // The workspace and the sub-sample were left at their defaults in the choice, so they must be
    // absent, not present with a default value. The auxiliary path is written even though the
    // choice sets none.
    EXPECT_FALSE(properties.contains(QStringLiteral("Workspace")));
    EXPECT_FALSE(properties.contains(QStringLiteral("SubSample")));
    EXPECT_EQ(properties.value(QStringLiteral("AuxiliaryName")).toString(), QStringLiteral("chosen"));
    EXPECT_TRUE(properties.contains(QStringLiteral("AuxiliaryPath")));

    // A refusal must leave the caller's path alone, although the scripted UI still hands over the
    // choice.
    ui.ok = false;
    path = QStringLiteral("unchanged");
    EXPECT_FALSE(ChooseSqlJob(nullptr, QStringLiteral("Open"), false, path, nullptr));
    EXPECT_EQ(path, QStringLiteral("unchanged"));
    global = previous;
}

// A trailing colon and digits normally mark the job number, so "SQL:Class 4:5" could be read as
// job 5 named "Class 4". For a new job the whole rest is the name: the title and the row must both
// say "Class 4:5".
TEST_F(DocumentSQLJobLookupTest, NewJobWhoseNameEndsInColonAndDigitsKeepsItsWholeName)
{
    auto& global = GlobalMySqlConnection();
    const auto previous = global;
    global = connection;
    for (const QString& name : {QStringLiteral("Class 4:5"), QStringLiteral("Room 12:30:7")})
    {
        ui.choice.jobName = name;
        QString path;
        PropertyMap properties;
        ASSERT_TRUE(ChooseSqlJob(nullptr, QStringLiteral("New"), true, path, &properties));
        // The second round creates its job while the first is still open in the same document.
        // ASSERT is used since the checks below need the new job's id.
        ASSERT_TRUE(document->NewFile(path, 0, properties, false)) << path.toStdString();
        EXPECT_EQ(document->GetTitle(), name);
        // A connection of its own reads the name, so the row must be visible outside the session
        // that wrote it.
        auto fresh = Connect();
        auto query = fresh->Prepare("SELECT Name FROM Jobs WHERE JobID=?", 1);
        query->SetParam(0, sql::Value(document->GetJobId()));
        EXPECT_EQ(query->Execute()->GetScalar().ToString(), name);
    }
    global = previous;
}

// Each job gets one image with a folder. After clearing, the counts must be 0 for the open job and
// 1 for the other, so an update without the job condition would fail here.
TEST_F(DocumentSQLJobLookupTest, ClearStoredPathsForgetsTheFoldersOfTheJobsImagesOnly)
{
    connection->Execute("INSERT INTO Images (JobID,Type,Path) VALUES (" + QByteArray::number(jobA) +
                        ",-2,'/a'),(" + QByteArray::number(jobB) + ",-2,'/b')");
    Open(jobA);
    document->ClearStoredPaths();
    const QByteArray count = "SELECT COUNT(*) FROM Images WHERE Path IS NOT NULL AND JobID=";
    EXPECT_EQ(connection->Execute(count + QByteArray::number(jobA))->GetScalar().ToInt(), 0);
    EXPECT_EQ(connection->Execute(count + QByteArray::number(jobB))->GetScalar().ToInt(), 1);
}

// Changes the name, the season and the offer in one edit and expects a single event for all three.
// Then an edit without changes and a cancelled edit must both stay silent, the former still
// returning true.
TEST_F(DocumentSQLJobLookupTest, PropertiesWriteWhatTheUserChangedAndAnnounceItOnce)
{
    connection->Execute("INSERT INTO Seasons (Code,Description) VALUES ('SP','Spring')");
    const auto season = static_cast<int32_t>(connection->LastInsertId());
    connection->Execute(
        "INSERT INTO Offers (OfferKey,Code,Description) VALUES ('OFK23456','OF1','Offer one')");
    const auto offer = static_cast<int32_t>(connection->LastInsertId());
    const QByteArray id = QByteArray::number(jobA);
    // The season is set before the job is opened, so the document starts with a season to lose and
    // no offer.
    connection->Execute("UPDATE Jobs SET SeasonID=" + QByteArray::number(season) + " WHERE JobID=" + id);
    Open(jobA);
    EXPECT_EQ(document->GetSeasonCode(false), QStringLiteral("SP"));
    EXPECT_EQ(document->GetOfferCode(false), QString());

    // In the ids of this choice 0 clears a value and -1 leaves it alone. The season is given as 0
    // and becomes NULL, the offer gets the new row's id, and the rest stays. The new name differs
    // from "Job A" in case only, so a comparison that ignores case would miss the change.
    ui.choice = SqlJobChoice{-1, QStringLiteral("job a"), 0, -1, -1, -1, offer, QString(), QString()};
    EXPECT_TRUE(document->EditProperties(nullptr));
    EXPECT_EQ(ui.propertiesRequest.title, QStringLiteral("File Properties"));
    EXPECT_EQ(ui.propertiesRequest.jobName, QStringLiteral("Job A"));
    EXPECT_EQ(ui.propertiesRequest.seasonId, season);
    EXPECT_EQ(log.names, QStringList{QStringLiteral("PropertiesChangeEvent")});
    EXPECT_EQ(ui.titles, QStringList{QStringLiteral("job a")});
    const QByteArray row = " FROM Jobs WHERE JobID=" + id;
    EXPECT_EQ(connection->Execute("SELECT BINARY Name" + row)->GetScalar().ToString(),
              QStringLiteral("job a"));
    EXPECT_EQ(connection->Execute("SELECT COUNT(*)" + row + " AND SeasonID IS NULL")->GetScalar().ToInt(), 1);
    EXPECT_EQ(connection->Execute("SELECT OfferID" + row)->GetScalar().ToInt(), offer);
    // The codes must follow the edit at once, without the job being opened again.
    EXPECT_EQ(document->GetSeasonCode(false), QString());
    EXPECT_EQ(document->GetOfferCode(false), QStringLiteral("OF1"));
    EXPECT_EQ(document->GetTitle(), QStringLiteral("job a"));

    // Nothing changed: no event. Cancelled: nothing at all.
    log.names.clear();
    // The name equals the present one and all ids are -1, so there is nothing to write or
    // announce.
    ui.choice = SqlJobChoice{-1, QStringLiteral("job a"), -1, -1, -1, -1, -1, QString(), QString()};
    EXPECT_TRUE(document->EditProperties(nullptr));
    ui.ok = false;
    // A changed name is offered together with the refusal; the title below shows that it was
    // ignored.
    ui.choice.jobName = QStringLiteral("other");
    EXPECT_FALSE(document->EditProperties(nullptr));
    EXPECT_TRUE(log.names.isEmpty());
    EXPECT_EQ(document->GetTitle(), QStringLiteral("job a"));
}

} // namespace
