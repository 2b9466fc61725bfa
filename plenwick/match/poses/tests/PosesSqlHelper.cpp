// The helper of the Poses mode's test of a database job under a real display, on the MariaDB
// server that scripts/services.sh starts (PW_MYSQL_* in the environment):
//
//   plenwick_poses_sql_helper make-job <subjects> <images per subject>
//       makes a scratch job database on the server (left for the test), a database job in it of
//       subjects with pictures matched to them, and the program's settings for it: database
//       jobs, the server and the database (the password sealed as the program seals it);
//       prints the database's name and the job's path on two lines
//   plenwick_poses_sql_helper poses <database> <job path> <subject index> <poses>
//       exit 0 when the subject's images carry those poses ("A|B|C": one image after another)
#include "platform/engine/Engine.h"
#include "plenwick/database/MySql.h"
#include "plenwick/document/DetailsField.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/document/commands/tests/DatabaseJobFixture.h"
#include "plenwick/settings/Options.h"
#include "shared/imaging/ImageAdjustments.h"
#include "shared/testsupport/TestBitmaps.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>

namespace
{
QString LastName(int i)
{
    return QStringLiteral("Pupil%1").arg(i + 1, 2, 10, QLatin1Char('0'));
}

int MakeJob(int subjects, int perSubject)
{
    TestServer server;
    if (!TestServer::FromEnvironment(server))
        return 3;
    // The database outlives this helper: the test's server goes with the test.
    auto* fixture = new DatabaseJobFixture(server);
    const ScratchDatabase* database = &fixture->database;
    CTheDocument job(BackEndJobFile, 0);
    fixture->NewJob(job, QStringLiteral("Poses job"), QStringLiteral("poses"), QDir::currentPath());
    if (!job.IsOpen() || job.GetBackEndType() != BackEndDatabase)
        return 1;
    DetailsField lastName;
    lastName.name = QStringLiteral("Last");
    lastName.type = DetailFieldText;
    lastName.specialCode = DetailSpecialLastName;
    DetailsFields setup;
    setup.Add(lastName);
    job.SetSubjectFields(setup);
    const QString last = job.GetSubjectFields().GetSpecialField(DetailSpecialLastName).key;
    ObjectIDList ids;
    for (int i = 0; i < subjects; ++i)
    {
        DetailsValues values;
        values.SetValue(last, Variant(LastName(i).toStdU16String()));
        ids.push_back(job.AddSubject(ObjectID(), QString(), values));
    }
    int n = 0;
    for (int i = 0; i < subjects; ++i)
        for (int k = 0; k < perSubject; ++k, ++n)
        {
            ImageImportItem item;
            item.bitmap = testsupport::MakeBitmap(90, 120, uint8_t(40 + n * 9));
            item.name = QStringLiteral("IMG_%1.JPG").arg(n + 1, 4, 10, QLatin1Char('0'));
            const ObjectID image = job.AddImage(IndividualImageType, -1, item, 0, ImageAdjustments());
            job.MatchImageToSubject(job.GetImageMatchRow(image), ids[i]);
        }
    const QString path = job.GetPathName();
    if (!job.Close())
        return 1;

    Options& options = GetOptions();
    options.Load();
    options.jobTypes = 0;
    options.sqlHost = QStringLiteral("%1:%2").arg(server.host).arg(server.port);
    options.sqlUsername = server.user;
    options.sqlPassword = server.password;
    options.rememberPassword = true;
    options.sqlDbName = database->Name();
    options.Save();
    std::printf("%s\n%s\n", qPrintable(database->Name()), qPrintable(path));
    return 0;
}

int Poses(const QString& name, const QString& path, int index, const QString& expected)
{
    TestServer server;
    if (!TestServer::FromEnvironment(server))
        return 3;
    auto connection = std::make_shared<sql::MySql>();
    if (!connection->Connect(server.host, unsigned(server.port), server.user, server.password, name))
        return 2;
    jvxImage::RegisterEngineClasses();
    PreparedJobUi ui;
    DatabaseBackEnds backEnds(ui, connection);
    CTheDocument job(BackEndDatabase, 0);
    if (!job.OpenFile(path, 9))
        return 2;
    ObjectID subject;
    for (const ObjectID& id : job.GetSubjects())
        if (job.GetSubjectLastName(id) == LastName(index))
            subject = id;
    QStringList images;
    for (const ObjectID& image : job.GetObjectImages(ObjectRef{ObjectKindSubject, subject}))
    {
        QStringList poses;
        for (const QString& pose : job.GetImagePoses(image))
            poses << pose;
        images << poses.join(QLatin1Char(','));
    }
    job.Close();
    const QString found = images.join(QLatin1Char('|'));
    if (found != expected)
        std::fprintf(stderr, "subject %d has the poses \"%s\"\n", index, qPrintable(found));
    return found == expected ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Plenwick"));
    InitMySqlLibrary();
    try
    {
        if (argc == 4 && std::strcmp(argv[1], "make-job") == 0)
            return MakeJob(std::atoi(argv[2]), std::atoi(argv[3]));
        if (argc == 6 && std::strcmp(argv[1], "poses") == 0)
            return Poses(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]),
                         QString::fromLocal8Bit(argv[5]));
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    std::fprintf(stderr, "usage: %s make-job <subjects> <images> | poses <database> <path> <index> <poses>\n",
                 argv[0]);
    return 2;
}
