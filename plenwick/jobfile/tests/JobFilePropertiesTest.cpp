// The job file's properties: what the sheet is given, and what OK takes back: the numbering
// (switching to sequential renumbers the individual images), the budgets in bytes, the
// primary-image-first flag with its event, the change event and the modified flag.
#include "plenwick/jobfile/JobFilePropertiesUi.h"
#include "plenwick/jobfile/tests/JobFileImagesTestSupport.h"

#include "plenwick/settings/Options.h"

using namespace imagestest;

namespace
{
// The sheet as the tests script it: it records what it was given and answers with `edit`.
class ScriptedSheet
{
public:
    ScriptedSheet()
    {
        m_previous = SetJobFilePropertiesEditor(
            [this](QWidget*, JobFileProperties& values)
            {
                shown.push_back(values);
                if (!ok)
                {
                    values = JobFileProperties{}; // a cancelled sheet's values are not used
                    return false;
                }
                if (edit)
                    edit(values);
                return true;
            });
    }
    ~ScriptedSheet() { SetJobFilePropertiesEditor(m_previous); }

    bool ok = true;
    std::function<void(JobFileProperties&)> edit;
    std::vector<JobFileProperties> shown;

private:
    JobFilePropertiesEditor m_previous;
};

class JobFilePropertiesTest : public ImagesTest
{
protected:
    QStringList Events()
    {
        QStringList events;
        for (const QString& entry : log.names)
            if (entry.contains(QStringLiteral("Properties")) ||
                entry.contains(QStringLiteral("PrimaryImage")) ||
                entry.startsWith(QStringLiteral("ImageChanged")))
                events << entry.section(QLatin1Char('('), 0, 0);
        log.names.clear();
        return events;
    }
    ScriptedSheet sheet;
};

QList<int> NumbersOf(CTheDocumentZQB& job, const ObjectIDList& ids)
{
    QList<int> numbers;
    for (const ObjectID& id : ids)
        numbers << job.GetImageNumber(id);
    return numbers;
}
} // namespace

TEST_F(JobFilePropertiesTest, SwitchingToSequentialNumberingRenumbersTheImages)
{
    TestJob job(&owner);
    NewJob(job, "props.zqb");
    sheet.edit = [](JobFileProperties& v) { v.indexed = true; };
    ASSERT_TRUE(job.EditProperties(nullptr));
    EXPECT_TRUE(job.HasIndexedImages(IndividualImageType));
    ObjectIDList ids;
    for (const int n : {3, 5, 9})
        ids << job.PutIndexedImage(IndividualImageType, n, Picture(QStringLiteral("i.jpg")), 0, {});
    ASSERT_EQ(NumbersOf(job, ids), QList<int>({3, 5, 9}));
    log.names.clear();

    sheet.edit = [](JobFileProperties& v) { v.indexed = false; };
    ASSERT_TRUE(job.EditProperties(nullptr));
    EXPECT_TRUE(sheet.shown.back().indexed);
    EXPECT_FALSE(job.HasIndexedImages(IndividualImageType));
    EXPECT_EQ(NumbersOf(job, ids), QList<int>({1, 2, 3}));
    EXPECT_EQ(Events(), QStringList({"ImageChangedEvent", "ImageChangedEvent", "ImageChangedEvent",
                                     "PropertiesChangeEvent"}));

    // Saved and opened again, the job keeps the numbers and the numbering.
    ASSERT_TRUE(job.Save());
    job.Close();
    TestJob reopened(&owner);
    ASSERT_TRUE(reopened.OpenFile(Path("props.zqb"), 0));
    EXPECT_FALSE(reopened.HasIndexedImages(IndividualImageType));
    EXPECT_EQ(NumbersOf(reopened, ids), QList<int>({1, 2, 3}));
}

TEST_F(JobFilePropertiesTest, OkTakesBackTheValuesAndCancelChangesNothing)
{
    struct Case
    {
        const char* name;
        bool ok;
        std::function<void(JobFileProperties&)> edit;
        uint32_t stored;
        uint32_t preview;
        bool primaryFirst;
        QStringList events;
        bool dirty;
    };
    const Case cases[] = {
        {"budgets in KiB become bytes",
         true,
         [](JobFileProperties& v)
         {
             v.storedSize = 1024;
             v.previewSize = 300;
         },
         1024u * 1024u,
         300u * 1024u,
         false,
         {"PropertiesChangeEvent"},
         true},
        {"nothing changed is still a change",
         true,
         {},
         0,
         512u * 1024u,
         false,
         {"PropertiesChangeEvent"},
         true},
        {"primary image first",
         true,
         [](JobFileProperties& v) { v.primaryImageFirst = true; },
         0,
         512u * 1024u,
         true,
         {"PrimaryImageIsFirstChangeEvent", "PropertiesChangeEvent"},
         true},
        {"cancel", false, {}, 0, 512u * 1024u, false, {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestJob job(&owner);
        NewJob(job, "values.zqb");
        job.SetDirty(false);
        log.names.clear();
        sheet.ok = c.ok;
        sheet.edit = c.edit;
        EXPECT_EQ(job.EditProperties(nullptr), c.ok);
        EXPECT_EQ(job.GetDraftSize(IndividualImageType), int(c.preview));
        EXPECT_EQ(job.GetPrimaryImageFirst(), c.primaryFirst);
        EXPECT_EQ(Events(), c.events);
        EXPECT_EQ(job.IsDirty(), c.dirty);
        sheet.ok = false;
        job.EditProperties(nullptr);
        EXPECT_EQ(uint32_t(sheet.shown.back().storedSize) * 1024u, c.stored);
        EXPECT_EQ(uint32_t(sheet.shown.back().previewSize) * 1024u, c.preview);
        job.Close();
    }
}

TEST_F(JobFilePropertiesTest, NewJobFilesTakeTheDefaultPreviewSize)
{
    const int32_t old = GetOptions().defaultPreviewSize;
    GetOptions().defaultPreviewSize = 300 * 1024;
    TestJob job(&owner);
    NewJob(job, "default.zqb");
    EXPECT_EQ(job.GetDraftSize(IndividualImageType), 300 * 1024);
    GetOptions().defaultPreviewSize = old;
}

TEST_F(JobFilePropertiesTest, WithoutTheSheetNothingIsShown)
{
    SetJobFilePropertiesEditor({});
    TestJob job(&owner);
    NewJob(job, "none.zqb");
    EXPECT_FALSE(job.EditProperties(nullptr));
}
