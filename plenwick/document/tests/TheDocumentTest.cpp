// The back-end base (fixed answers, freezing) and the facade (switching, relays, events).
#include "plenwick/document/TheDocument.h"

#include "TestDocumentImpl.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ImageElement.h"
#include "plenwick/document/DocumentClockInternal.h"
#include "plenwick/document/DocumentEvents.h"
#include "shared/foundation/LocaleFunctions.h"
#include "shared/testsupport/EventRecorder.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <functional>
#include <string>
#include <vector>

namespace
{
// One log serves all back ends, so the order of events across two of them can be checked. As a
// function-local static it is built on first use; the fixture empties it before each test.
std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

// A back end that keeps an open flag and writes what happens to it into the log.
class LoggingBackEnd : public TestDocumentImpl
{
public:
    LoggingBackEnd(CTheDocument* owner, std::string name) : TestDocumentImpl(owner), m_name(name)
    {
        Log().push_back(m_name + " created");
    }
    ~LoggingBackEnd() override { Log().push_back(m_name + " destroyed"); }
    // Opening succeeds for any path without touching the disk. The flags go into the log to show
    // that the facade passes them on unchanged.
    bool OpenFile(const QString& path, int flags) override
    {
        Log().push_back(m_name + " open " + path.toStdString() + " " + std::to_string(flags));
        m_path = path;
        m_open = true;
        return true;
    }
    // Listeners of the closing event still find the job open, and those of the close event find it
    // closed. The guard lives until the function returns, so the unfreeze event comes last, after
    // the "closed" log entry.
    bool Close() override
    {
        FreezeGuard freeze(*this);
        FireEvent(FileClosingEvent());
        emit fileClosing();
        m_open = false;
        FireEvent(FileCloseEvent());
        emit fileClosed();
        Log().push_back(m_name + " closed");
        return true;
    }
    bool IsOpen() const override { return m_open; }
    QString GetPathName() const override { return m_path; }
    QString GetTitle() const override { return QStringLiteral("Spring"); }
    HeightSettings GetHeightSettings() const override { return m_height; }
    DetailsValues GetFileDetails() const override { return m_fileValues; }
    // The quality is kept so that a test can see what the facade passed down. An unknown key gives
    // a default-constructed value.
    GraphicValue GetGraphic(const QString& key, int quality) override
    {
        m_graphicQuality = quality;
        return m_graphics.value(key);
    }

    std::string m_name;
    bool m_open = false;
    QString m_path;
    HeightSettings m_height;
    DetailsValues m_fileValues;
    QMap<QString, GraphicValue> m_graphics;
    // The value -1 means that no graphic has been asked for yet.
    int m_graphicQuality = -1;
};

// The two kinds need classes of their own because each is registered with its typeid. The name
// passed up is what tells them apart in the log.
class JobFileBackEnd : public LoggingBackEnd
{
public:
    explicit JobFileBackEnd(CTheDocument* owner) : LoggingBackEnd(owner, "jobfile") {}
};

class DatabaseBackEnd : public LoggingBackEnd
{
public:
    explicit DatabaseBackEnd(CTheDocument* owner) : LoggingBackEnd(owner, "database") {}
    bool IsDatabaseBackEnd() const override { return true; }
};

// Records the dynamic types of the events it receives.
using Recorder = testsupport::BasicEventRecorder<CTheDocumentUser>;
using testsupport::EventName;

// Back ends and the connection check are registered on the class CTheDocument, not on one
// document, so they are set up before each test and taken back after it to keep tests independent.
class Facade : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Log().clear();
        CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(JobFileBackEnd),
                                      [](CTheDocument* d) { return std::make_shared<JobFileBackEnd>(d); });
        CTheDocument::RegisterBackEnd(BackEndDatabase, typeid(DatabaseBackEnd),
                                      [](CTheDocument* d) { return std::make_shared<DatabaseBackEnd>(d); });
        // With an empty check there is no live database connection; a test that wants one installs
        // its own.
        CTheDocument::SetDatabaseConnectionCheck({});
    }
    void TearDown() override
    {
        CTheDocument::UnregisterBackEnds();
        CTheDocument::SetDatabaseConnectionCheck({});
    }
};

// The log fixes the order of a switch: the old back end closes, the new one is created, the old
// one is destroyed, and only then does the new one open the path. Listeners are connected to the
// facade, so they keep working across the switch.
TEST_F(Facade, SqlPathSwitchesBackEndsAndTheOldOneIsGoneBeforeTheNewOpen)
{
    CTheDocument document(BackEndJobFile);
    int closedSignals = 0;
    QObject::connect(&document, &TheDocumentSignals::fileClosed, [&] { ++closedSignals; });
    ASSERT_TRUE(document.OpenFile("/jobs/spring.zqb", 9));
    EXPECT_EQ(document.GetBackEndType(), BackEndJobFile);
    // Dropping the entries of the first open leaves only the steps of the switch to compare.
    Log().clear();

    // Opening a database path switches the back end even though no connection check is installed,
    // unlike a direct SetBackEndType call.
    ASSERT_TRUE(document.OpenFile("SQL:42", 9));
    EXPECT_EQ(document.GetBackEndType(), BackEndDatabase);
    EXPECT_EQ(Log(), (std::vector<std::string>{"jobfile closed", "database created", "jobfile destroyed",
                                               "database open SQL:42 9"}));
    // The old back end's fileClosed still reached the facade's listeners.
    EXPECT_EQ(closedSignals, 1);
}

// Only a path that starts with exactly "SQL:" belongs to the database. Other case, a missing
// colon, an empty path or the same letters further inside the path all mean a job file, and the
// two predicates must give opposite answers.
TEST_F(Facade, PathKindFollowsTheCaseSensitivePrefix)
{
    const struct
    {
        const char* path;
        bool jobFile;
    } cases[] = {{"SQL:1", false}, {"sql:1", true}, {"Sql:1", true},
                 {"SQL", true},    {"", true},      {"/home/a/SQL:1.zqb", true}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(IsJobFilePath(c.path), c.jobFile) << c.path;
        EXPECT_EQ(IsDatabaseJobPath(c.path), !c.jobFile) << c.path;
    }
    // The switch also works the other way: a lower-case "sql:" is a job file name, so the database
    // back end has to give way.
    CTheDocument document(BackEndDatabase);
    ASSERT_TRUE(document.OpenFile("sql:7.zqb", 1));
    EXPECT_EQ(document.GetBackEndType(), BackEndJobFile);
}

TEST_F(Facade, SetBackEndTypeRules)
{
    CTheDocument document(BackEndJobFile);
    // A plain pointer is enough to recognise the back end later and does not keep it alive.
    const CTheDocumentImpl* first = document.GetBackEnd().get();
    ASSERT_TRUE(document.OpenFile("/a.zqb", 9));

    // The current kind: true, and the open job stays.
    EXPECT_TRUE(document.SetBackEndType(BackEndJobFile));
    EXPECT_EQ(document.GetBackEnd().get(), first);
    EXPECT_TRUE(document.IsOpen());

    // Without a live database connection: false, nothing changes.
    EXPECT_FALSE(document.SetBackEndType(BackEndDatabase));
    EXPECT_EQ(document.GetBackEnd().get(), first);
    // No back end is registered under 7, so the request is refused.
    EXPECT_FALSE(document.SetBackEndType(7));

    // The same request that failed above now succeeds, with the connection check as the only
    // difference.
    CTheDocument::SetDatabaseConnectionCheck([] { return true; });
    EXPECT_TRUE(document.SetBackEndType(BackEndDatabase));
    EXPECT_EQ(document.GetBackEndType(), BackEndDatabase);
}

// A document can exist without a back end and still answer. Its second constructor argument
// settles the preferred kind: 0 gives the database, 3 the job file and 5 neither.
TEST_F(Facade, WithoutABackEndOnlyTheSwitchingWorks)
{
    CTheDocument document(0, 5);
    EXPECT_EQ(document.GetBackEndType(), BackEndNone);
    EXPECT_FALSE(document.IsOpen());
    EXPECT_EQ(document.GetPreferredBackEndType(), BackEndNone);
    EXPECT_EQ(CTheDocument(0, 0).GetPreferredBackEndType(), BackEndDatabase);
    EXPECT_EQ(CTheDocument(0, 3).GetPreferredBackEndType(), BackEndJobFile);
}

TEST_F(Facade, CloseIsBracketedByOneFreezeAndUsersHearEveryEvent)
{
    CTheDocument document(BackEndJobFile);
    // The recorder is held by pointer so that it can be destroyed before the document, which the
    // sink count at the end relies on.
    auto recorder = std::make_unique<Recorder>(&document);
    ASSERT_TRUE(document.OpenFile("/a.zqb", 9));
    std::vector<std::string> signalOrder;
    QObject::connect(&document, &TheDocumentSignals::fileClosing, [&] { signalOrder.push_back("closing"); });
    ASSERT_TRUE(document.Close());
    // The test back end fires nothing when it opens a file, so the four names all come from Close,
    // with the freeze pair around the two closing events.
    EXPECT_EQ(recorder->names, (QStringList{EventName<FileFreezeEvent>(), EventName<FileClosingEvent>(),
                                            EventName<FileCloseEvent>(), EventName<FileUnfreezeEvent>()}));
    EXPECT_EQ(signalOrder, std::vector<std::string>{"closing"});
    recorder.reset(); // a destroyed user is disconnected
    EXPECT_EQ(document.SinkCount(), 0u);
}

// Freezes are counted. Only the step from 0 to 1 fires the freeze event and only the step back to
// 0 fires the unfreeze event, so three nested freezes make one pair.
TEST_F(Facade, NestedFreezesFireOnePairAndOnlyTheOutermostUnfreezeIsTrue)
{
    CTheDocument document(BackEndJobFile);
    Recorder recorder(&document);
    CTheDocumentImpl& backEnd = *document.GetBackEnd();
    for (int i = 0; i < 3; ++i)
        backEnd.Freeze(0);
    EXPECT_FALSE(backEnd.Unfreeze(0));
    EXPECT_FALSE(backEnd.Unfreeze(0));
    EXPECT_TRUE(backEnd.Unfreeze(0));
    EXPECT_FALSE(backEnd.Unfreeze(0)); // unbalanced: no event, the count stays at zero
    EXPECT_EQ(backEnd.GetFreezeCount(), 0);
    EXPECT_EQ(recorder.Count<FileFreezeEvent>(), 1);
    EXPECT_EQ(recorder.Count<FileUnfreezeEvent>(), 1);

    try
    {
        // The guard's destructor must unfreeze while the exception passes through, otherwise the
        // count would stay at 1. The catch block is empty because only the state afterwards
        // matters.
        FreezeGuard guard(backEnd);
        throw std::runtime_error("save failed");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ(backEnd.GetFreezeCount(), 0);
    // The count was back at zero before the guard, so its freeze began a second pair.
    EXPECT_EQ(recorder.Count<FileUnfreezeEvent>(), 2);
}

// The back end is used directly and has no owner. Operations that were not overridden answer
// false, empty or -1, while the folder and family checks answer true and so hold nothing up.
TEST_F(Facade, ABackEndWithoutOptionalOperationsGivesTheFixedAnswers)
{
    TestDocumentImpl backEnd(nullptr);
    EXPECT_FALSE(backEnd.Save());
    EXPECT_FALSE(backEnd.SaveAs());
    EXPECT_FALSE(backEnd.Close());
    EXPECT_FALSE(backEnd.CopyFileTo("/x"));
    EXPECT_TRUE(backEnd.GetTemplateFolder().isEmpty());
    EXPECT_EQ(backEnd.GetSaveCount(), -1);
    EXPECT_TRUE(backEnd.GetCreationStamp().empty);
    EXPECT_FALSE(backEnd.HasBackEnd());
    EXPECT_FALSE(backEnd.IsDatabaseBackEnd());
    EXPECT_TRUE(backEnd.FolderCheck("f"));
    EXPECT_TRUE(backEnd.FamilyCheck2("a", "b"));
    backEnd.Freeze(0); // without an owner nothing is fired
    EXPECT_TRUE(backEnd.Unfreeze(0));
}

TEST_F(Facade, HeightFromTextReadsCodesThroughTheHeightSettings)
{
    CTheDocument document(BackEndJobFile);
    // The cast holds because the factory registered for the job file kind creates a
    // JobFileBackEnd, which derives from LoggingBackEnd.
    auto& backEnd = static_cast<LoggingBackEnd&>(*document.GetBackEnd());
    backEnd.m_height = {"A", "100", "K", "200"};
    // The letter is placed in proportion between the two codes: F is 5 of the 10 steps from A to
    // K, so the height is 100 + 5/10 * 100 = 150.
    EXPECT_EQ(document.HeightFromText("F"), 150);
    EXPECT_EQ(document.HeightFromText(""), 0);
    // Feet and inches are converted to centimetres and cut to a whole number: 66 inches * 2.54 =
    // 167.64, giving 167.
    EXPECT_EQ(document.HeightFromText("5'6\""), 167);
    backEnd.m_height = {"A", "100", "K", "100"}; // equal heights: 0
    EXPECT_EQ(document.HeightFromText("F"), 0);
    backEnd.m_height = {"A", "100", "", "200"}; // a code missing: the text itself
    EXPECT_EQ(document.HeightFromText("7"), 7);
}

// Values that depend on date, time or number format are made repeatable by a plain C locale and a
// clock that stands at noon on 10 May 2026.
class InfoValues : public Facade
{
protected:
    void SetUp() override
    {
        Facade::SetUp();
        QLocale::setDefault(QLocale::c());
        doc_clock::SetClock([] { return QDateTime(QDate(2026, 5, 10), QTime(12, 0, 0)); });
    }
    void TearDown() override
    {
        doc_clock::SetClock({});
        Facade::TearDown();
    }
    // Text answers come back as a string; no answer and an answer of another type both give an
    // empty one. Pass the last argument where a test has to tell an unanswered question from an
    // empty text.
    QString Ask(CTheDocument& document, const QString* source, const char* name, int flags = 0,
                bool* answered = nullptr)
    {
        Variant result;
        const bool ok = document.GetValue(source, QString::fromLatin1(name), flags, result, 0);
        if (answered)
            *answered = ok;
        return result.vt == VT_BSTR ? QString::fromStdU16String(result.ToText()) : QString();
    }
};

// The program's own locale gives the formats, whatever the system's are; the time keeps its
// seconds.
TEST_F(InfoValues, DateAndTimeTakeAnOffsetInBrackets)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The reset follows each locale change in this test, so that formats read under the earlier
    // locale are not used for the next one.
    ResetLocaleCaches();
    CTheDocument document(BackEndJobFile);
    const QString star = QStringLiteral("*");
    // The offset counts days for a date and seconds for a time: 61 gives 12:01:01, and -43201,
    // twelve hours and one second, passes midnight back to 23:59:59. Names ignore case, and an
    // offset that is not a number counts as none.
    const struct
    {
        const char* name;
        const char* text;
    } cases[] = {{"date", "10.05.26"},     {"date(-1)", "09.05.26"}, {"DATE(x)", "10.05.26"},
                 {"date(+3)", "13.05.26"}, {"time(61)", "12:01:01"}, {"time(-43201)", "23:59:59"}};
    for (const auto& c : cases)
        EXPECT_EQ(Ask(document, &star, c.name), QString::fromLatin1(c.text)) << c.name;
    QLocale::setDefault(QLocale::c());
    ResetLocaleCaches();
    bool answered = true;
    // The "*" source answers the date and time but not file names.
    Ask(document, &star, "filename", 0, &answered);
    EXPECT_FALSE(answered);
}

// File names are answered for the source "file" and for no source at all, but not for "folder".
// Detail fields are found through the setup, and their values through the field's key.
TEST_F(InfoValues, FileNamesAndTheJobsDetailFields)
{
    CTheDocument document(BackEndJobFile);
    auto& backEnd = static_cast<LoggingBackEnd&>(*document.GetBackEnd());
    ASSERT_TRUE(document.OpenFile("/jobs/Spring.zqb", 9));
    DetailsField surname;
    surname.key = "k1";
    surname.name = "Surname";
    // The special code lets the field answer to "lastname" besides its own name.
    surname.specialCode = DetailSpecialLastName;
    DetailsField real;
    real.key = "k2";
    real.name = "Fee";
    real.type = DetailFieldReal;
    backEnd.m_setup.fileFields.Add(surname);
    backEnd.m_setup.fileFields.Add(real);
    backEnd.m_fileValues.SetValue("k1", Variant(u"Miller"));
    backEnd.m_fileValues.SetValue("k2", Variant(-2.5));

    const QString file = QStringLiteral("file");
    EXPECT_EQ(Ask(document, &file, "jobfilename"), QStringLiteral("Spring.zqb"));
    // The job name drops the extension that the file name above keeps.
    EXPECT_EQ(Ask(document, &file, "JobName"), QStringLiteral("Spring"));
    EXPECT_EQ(Ask(document, nullptr, "pathfilename"), QStringLiteral("/jobs/Spring.zqb"));
    const QString other = QStringLiteral("folder");
    bool answered = true;
    Ask(document, &other, "jobname", 0, &answered);
    EXPECT_FALSE(answered);

    EXPECT_EQ(Ask(document, nullptr, "LASTNAME"), QStringLiteral("Miller"));
    EXPECT_EQ(Ask(document, nullptr, "surname", 1), QStringLiteral("Miller"));
    // With flag 1 only the field's own name counts, so "surname" was found above but the special
    // name is not.
    Ask(document, nullptr, "lastname", 1, &answered);
    EXPECT_FALSE(answered);
    // A real number is written with two decimals, so -2.5 becomes -2.50.
    EXPECT_EQ(Ask(document, nullptr, "fee"), QStringLiteral("-2.50"));
}
} // namespace

namespace
{
// The lookup takes two steps: the field's value, "crest", is itself the key of a graphic, which
// the back end then supplies. In mode 0 the field is not answered and the caller's variant keeps
// its content; in mode 1 the answer is an object.
TEST_F(InfoValues, GraphicFieldsAnswerOnlyInGraphicMode)
{
    CTheDocument document(BackEndJobFile);
    auto& backEnd = static_cast<LoggingBackEnd&>(*document.GetBackEnd());
    DetailsField logo;
    logo.key = "g";
    logo.name = "Logo";
    logo.type = DetailFieldGraphic;
    backEnd.m_setup.fileFields.Add(logo);
    backEnd.m_fileValues.SetValue("g", Variant(u"crest"));
    jvxImage::RegisterEngineClasses();
    // Sixteen different bytes make a swapped or shifted key show up in the comparison below.
    GraphicContentKey crestKey{};
    for (uint8_t i = 0; i < 16; ++i)
        crestKey[i] = i;
    const GraphicValue crest(jvxImage::CreateBitmap().Get(), crestKey);
    backEnd.m_graphics.insert("crest", crest);

    // Text mode: a graphic field answers with an empty value.
    Variant text(u"unchanged");
    EXPECT_FALSE(document.GetValue(nullptr, "logo", 0, text, 0)); // no value: not answered
    EXPECT_EQ(text.ToText(), u"unchanged");

    Variant graphic;
    ASSERT_TRUE(document.GetValue(nullptr, "logo", 16, graphic, 1));
    ASSERT_EQ(graphic.vt, VT_UNKNOWN);
    // In graphic mode the flags argument reaches the back end as the quality.
    EXPECT_EQ(backEnd.m_graphicQuality, 16);
    // The answer is handed over as a plain IUnknown, so the interface that gives the content key
    // has to be queried from it.
    ComPtr<jvxImage::IElementGeometry> geometry =
        ComPtr<IUnknown>(graphic.punkVal).As<jvxImage::IElementGeometry>();
    ASSERT_TRUE(geometry);
    // The buffer holds 16 bytes, the size of the key compared below.
    BYTE record[16] = {};
    geometry->GetGeometry(record);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(record), 16),
              QByteArray(reinterpret_cast<const char*>(crestKey.data()), 16));

    // A name that is no field but names a graphic is asked as a graphic.
    Variant direct;
    EXPECT_TRUE(document.GetValue(nullptr, "crest", 0, direct, 1));
    EXPECT_EQ(direct.vt, VT_UNKNOWN);
    Variant none;
    // The name is neither a field nor a graphic, so even graphic mode gives no answer.
    EXPECT_FALSE(document.GetValue(nullptr, "nothing", 0, none, 1));
}
} // namespace

namespace
{
// A back end that fires the change sequences on request.
class ChangeFiringBackEnd : public TestDocumentImpl
{
public:
    using TestDocumentImpl::FireFamilyChange;
    using TestDocumentImpl::FireFamilyFolderChange;
    using TestDocumentImpl::FireFolderChange;
    using TestDocumentImpl::TestDocumentImpl;
};
} // namespace

// Users that watch for one kind of change hear of it before the general event arrives. A change
// that touches both a family and a folder fires both general events, the family's first.
TEST_F(Facade, ChangesFireTheirSpecificEventBeforeTheGeneralOnes)
{
    CTheDocument document(BackEndJobFile);
    auto recorder = std::make_unique<Recorder>(&document);
    // This second back end is not the one the document uses. It only names the document as its
    // owner, which is enough for its events to reach the recorder.
    ChangeFiringBackEnd backEnd(&document);
    const std::vector<std::pair<std::function<void()>, QStringList>> cases = {
        {[&] { backEnd.FireFamilyChange(RenameFamilyEvent("e1")); },
         {EventName<RenameFamilyEvent>(), EventName<FamilyEvent>()}},
        {[&] { backEnd.FireFolderChange(RenameFolderEvent("f1")); },
         {EventName<RenameFolderEvent>(), EventName<FolderEvent>()}},
        {[&] { backEnd.FireFamilyFolderChange(FamilyAddFolderEvent("e1", "f1")); },
         {EventName<FamilyAddFolderEvent>(), EventName<FamilyEvent>(), EventName<FolderEvent>()}},
    };
    for (const auto& [fire, expected] : cases)
    {
        // Clearing the names first means each comparison sees only the events of its own change.
        recorder->names.clear();
        fire();
        EXPECT_EQ(recorder->names, expected);
    }
}
