// Tests of the job file's failures as the user sees them: the texts and sources of the
// messages, and the state a failed save leaves the job in.
#include "plenwick/app/settings/Options.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/jobfile/JobFileStrings.h"
#include "plenwick/jobfile/tests/JobFileTestSupport.h"
#include "shared/foundation/MyException.h"

#include <QFile>
#include <QRegularExpression>

namespace
{
class JobFileFailuresTest : public ::testing::Test
{
protected:
    JobFileFailuresTest()
    {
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
