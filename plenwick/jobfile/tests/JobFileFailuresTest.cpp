// Tests of the job file's failures as the user sees them: the texts and sources of the
// messages, and the state a failed save leaves the job in.
#include "platform/engine/Bitmap.h"
#include "platform/engine/Engine.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/jobfile/JobFileStrings.h"
#include "plenwick/jobfile/tests/JobFileTestSupport.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/Archive.h"
#include "shared/foundation/MyException.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
// The path whose read-write opens the storage layer refuses, as for a file the user may not
// change.
std::string g_deniedPath;

int DenyWritingOne(const char* path, int flags, unsigned mode)
{
    if (path == g_deniedPath && (flags & O_ACCMODE) != O_RDONLY)
    {
        errno = EACCES;
        return -1;
    }
    return ::open(path, flags, mode);
}

struct DenyWritingScope
{
    explicit DenyWritingScope(const QString& path) : previous(SetStorageOpenFunction(&DenyWritingOne))
    {
        g_deniedPath = path.toStdString();
    }
    ~DenyWritingScope()
    {
        SetStorageOpenFunction(previous);
        g_deniedPath.clear();
    }
    StorageOpenFunction previous;
};

// Files of this process may grow only `room` bytes past `path`'s size, as on a full disk.
struct DiskFullScope
{
    DiskFullScope(const QString& path, rlim_t room)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        previousSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = static_cast<rlim_t>(QFileInfo(path).size()) + room;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~DiskFullScope()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousSignal);
    }
    rlimit saved{};
    void (*previousSignal)(int) = nullptr;
};

DetailsValues BigValue()
{
    DetailsValues values;
    values.SetValue(QStringLiteral("KNOTE"), Variant(std::u16string(300000, u'n')));
    return values;
}

// A picture of noise, which no encoding makes much smaller than its pixels.
BitmapPtr NoisePicture(int32_t width, int32_t height)
{
    BitmapPtr bitmap = jvxImage::CreateBitmap();
    jvxImage::PixelBuffer buffer;
    EXPECT_EQ(buffer.Allocate(width, height, jvxImage::PixelFormat::Bgr24), S_OK);
    uint32_t state = 12345;
    for (uint8_t& byte : buffer.pixels)
    {
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    jvxImage::AsEngineBitmap(bitmap.Get())->Assign(std::move(buffer), -1, false, {});
    return bitmap;
}

class JobFileFailuresTest : public ::testing::Test
{
protected:
    JobFileFailuresTest()
    {
        jvxImage::RegisterEngineClasses();
        m_oldFilesPath = GetOptions().filesPath;
        GetOptions().filesPath = dir.path() + QStringLiteral("/");
    }
    ~JobFileFailuresTest() override { GetOptions().filesPath = m_oldFilesPath; }

    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // A regular file that paths below it use as their folder.
    QString PlainFile()
    {
        const QString file = Path("plain");
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("x");
        return file;
    }

    static QString MessageOf(const std::function<void()>& action)
    {
        try
        {
            action();
        }
        catch (const CMyException& e)
        {
            return QString::fromLocal8Bit(e.Message());
        }
        return QStringLiteral("<no exception>");
    }

    QTemporaryDir dir;
    ScriptedUi ui;
    QString m_oldFilesPath;
};
} // namespace

// Failures of the job file's own operations name its source as users know it.
TEST_F(JobFileFailuresTest, CopyFailureNamesTheJobFileSource)
{
    CTheDocumentZQB job(nullptr);
    ASSERT_TRUE(job.NewFile(Path("job.zqb"), 0, {}, false));
    const QString target = PlainFile() + QStringLiteral("/copy.zqb");
    const QString message = MessageOf([&] { job.CopyFileTo(target); });
    EXPECT_TRUE(message.contains(QRegularExpression(QStringLiteral(" DocumentFileZQB\\(\\d+\\)$"))))
        << message.toStdString();
}

// A refusal whose system text has an insert names the path it is about.
TEST_F(JobFileFailuresTest, RefusalsNameThePathInTheirReason)
{
    const QString underFile = PlainFile() + QStringLiteral("/job.zqb");
    const QString missing = Path("gone/job.zqb");
    struct Case
    {
        const char* what;
        QString path;
        std::function<void(CTheDocumentZQB&)> action;
    };
    const std::vector<Case> cases = {
        {"open of a missing path", missing, [&](CTheDocumentZQB& job) { job.OpenFile(missing, 0); }},
        {"new job under a regular file", underFile,
         [&](CTheDocumentZQB& job) { job.NewFile(underFile, 0, {}, false); }},
        {"save as under a regular file", underFile,
         [&](CTheDocumentZQB& job)
         {
             ASSERT_TRUE(job.NewFile(Path("named.zqb"), 0, {}, false));
             ui.files = {underFile};
             job.SaveAs();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTheDocumentZQB job(nullptr);
        const QString message = MessageOf([&] { c.action(job); });
        EXPECT_TRUE(message.contains(JobFileString(1346) + QStringLiteral(": "))) << message.toStdString();
        EXPECT_TRUE(message.contains(c.path)) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("%1"))) << message.toStdString();
        if (job.IsOpen())
            job.Close();
    }
}

// The first save of an untitled job moves its temporary file to the chosen path; when the
// job cannot then work on the moved file, it goes back to its temporary file, still untitled,
// and can be saved elsewhere.
TEST_F(JobFileFailuresTest, UntitledJobWhoseMovedFileCannotBeOpenedStaysOnItsTemporaryFile)
{
    CTheDocumentZQB job(nullptr);
    ASSERT_TRUE(job.NewFile(QString(), 0, {}, false));
    const ObjectID ann = job.AddSubject(ObjectID(), QStringLiteral("Ann"), {});
    const QString chosen = Path("chosen.zqb");
    {
        DenyWritingScope deny(chosen);
        ui.files = {chosen};
        const QString message = MessageOf([&] { job.SaveAs(); });
        EXPECT_TRUE(message.startsWith(JobFileString(568))) << message.toStdString();
    }
    EXPECT_TRUE(job.IsOpen());
    ASSERT_TRUE(job.GetRootStorage());
    EXPECT_TRUE(job.GetPathName().isEmpty());
    EXPECT_TRUE(job.IsModified());

    const QString elsewhere = Path("elsewhere.zqb");
    ui.files = {elsewhere};
    ASSERT_TRUE(job.SaveAs());
    ASSERT_TRUE(job.Close());
    CTheDocumentZQB reopened(nullptr);
    ASSERT_TRUE(reopened.OpenFile(elsewhere, 0));
    EXPECT_EQ(reopened.GetSubjects(), ObjectIDList{ann});
}

// Whichever layer notices the full disk, the save fails with the job file's message, the file
// keeps its last save and the job in memory can still be saved under another name.
TEST_F(JobFileFailuresTest, FullDiskFailsTheSaveWithTheJobFilesMessage)
{
    const QString path = Path("full.zqb");
    CTheDocumentZQB job(nullptr);
    ASSERT_TRUE(job.NewFile(path, 0, {}, false));
    ASSERT_TRUE(job.Save());
    const ObjectID ann = job.AddSubject(ObjectID(), QStringLiteral("Ann"), BigValue());
    const QString expected = JobFileString(566) + QLatin1Char(' ') + JobFileString(1346) +
                             QStringLiteral(": ") +
                             QString::fromLocal8Bit(SystemErrorTextA(STG_E_MEDIUMFULL).c_str());
    {
        DiskFullScope full(path, 4096);
        EXPECT_EQ(MessageOf([&] { job.Save(); }), expected);
    }
    EXPECT_TRUE(job.IsModified());

    const QString elsewhere = Path("elsewhere.zqb");
    ui.files = {elsewhere};
    ASSERT_TRUE(job.SaveAs());
    ASSERT_TRUE(job.Close());
    CTheDocumentZQB reopened(nullptr);
    ASSERT_TRUE(reopened.OpenFile(elsewhere, 0));
    EXPECT_EQ(reopened.GetSubjects(), ObjectIDList{ann});
    // The first file still holds its last save.
    CTheDocumentZQB first(nullptr);
    ASSERT_TRUE(first.OpenFile(path, 0));
    EXPECT_TRUE(first.GetSubjects().isEmpty());
}

// Storing an imported picture into a job on a full disk fails with the same message, and the
// job is still whole and savable once there is room.
TEST_F(JobFileFailuresTest, FullDiskFailsAnImportWithTheJobFilesMessage)
{
    const QString path = Path("import.zqb");
    CTheDocumentZQB job(nullptr);
    ASSERT_TRUE(job.NewFile(path, 0, {}, false));
    ASSERT_TRUE(job.Save());
    ImageImportItem item;
    item.bitmap = NoisePicture(700, 700);
    item.name = QStringLiteral("noise.png");
    {
        DiskFullScope full(path, 4096);
        const QString message = MessageOf([&] { job.AddImage(IndividualImageType, -1, item, 0, {}); });
        EXPECT_TRUE(message.startsWith(JobFileString(566))) << message.toStdString();
    }
    EXPECT_EQ(job.GetImageCount(IndividualImageType), 0);
    const ObjectID id = job.AddImage(IndividualImageType, -1, item, 0, {});
    ASSERT_TRUE(job.Save());
    ASSERT_TRUE(job.Close());
    CTheDocumentZQB reopened(nullptr);
    ASSERT_TRUE(reopened.OpenFile(path, 0));
    EXPECT_EQ(reopened.GetImages(IndividualImageType), ObjectIDList{id});
}
