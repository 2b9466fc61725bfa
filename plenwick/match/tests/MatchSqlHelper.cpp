// The helper of the Match mode's test of a database job under a real display, on the MariaDB
// server that scripts/services.sh starts (PW_MYSQL_* in the environment):
//
//   plenwick_match_sql_helper make-job <images> <subjects>
//       makes a scratch job database on the server (left for the test), a database job in it
//       matched as a barcode import leaves it (MatchImportedJob.h), and the program's settings
//       for it: database jobs, the server and the database (the password sealed as the program
//       seals it); prints the database's name and the job's path on two lines
//   plenwick_match_sql_helper as-imported <database> <job path> <images> <subjects> <number>
//       exit 0 when every image but that one is matched as the import left it
//   plenwick_match_sql_helper matched <database> <job path> <number> <last name>
//       exit 0 when the image is matched to the subject of that last name
#include "platform/engine/Engine.h"
#include "plenwick/database/MySql.h"
#include "plenwick/document/DetailsField.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/document/commands/tests/DatabaseJobFixture.h"
#include "plenwick/match/tests/MatchImportedJob.h"
#include "plenwick/settings/Options.h"
#include "shared/imaging/ImageAdjustments.h"
#include "shared/testsupport/TestBitmaps.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <functional>

namespace
{
int MakeJob(int images, int subjects)
{
    TestServer server;
    if (!TestServer::FromEnvironment(server))
        return 3;
    // The database outlives this helper: the test's server goes with the test.
    auto* fixture = new DatabaseJobFixture(server);
    const ScratchDatabase* database = &fixture->database;
    CTheDocument job(BackEndJobFile, 0);
    fixture->NewJob(job, QStringLiteral("Imported job"), QStringLiteral("match"), QDir::currentPath());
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
        values.SetValue(last, Variant(MatchTestLastName(i).toStdU16String()));
        ids.push_back(job.AddSubject(ObjectID(), QString(), values));
    }
    for (int n = 1; n <= images; ++n)
    {
        ImageImportItem item;
        item.bitmap = testsupport::MakeBitmap(90, 120, uint8_t(40 + n * 9));
        item.name = QStringLiteral("IMG_%1.JPG").arg(n, 4, 10, QLatin1Char('0'));
        const ObjectID image = job.AddImage(IndividualImageType, -1, item, 0, ImageAdjustments());
        if (!ImportedMatch(n, images, subjects).isEmpty())
            job.MatchImageToSubject(job.GetImageMatchRow(image), ids[size_t((n - 1) % subjects)]);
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

// Opens the job over a new connection to the database and hands it to `check`.
int WithJob(const QString& name, const QString& path, const std::function<int(CTheDocument&)>& check)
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
    const int result = check(job);
    job.Close();
    return result;
}

int Matched(CTheDocument& job, int number, const QString& lastName)
{
    const ObjectID row = job.GetImageMatchRow(job.GetImageByNumber(number, IndividualImageType));
    const QString now =
        job.IsMatchedToSubject(row) ? job.GetSubjectLastName(job.GetMatchedSubject(row)) : QString();
    if (now != lastName)
        std::fprintf(stderr, "image %d is matched to \"%s\"\n", number, qPrintable(now));
    return now == lastName ? 0 : 1;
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
        const QString name = argc > 3 ? QString::fromLocal8Bit(argv[2]) : QString();
        const QString path = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
        if (argc == 7 && std::strcmp(argv[1], "as-imported") == 0)
            return WithJob(
                name, path,
                [&](CTheDocument& job)
                { return CheckAsImported(job, std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])); });
        if (argc == 6 && std::strcmp(argv[1], "matched") == 0)
            return WithJob(name, path,
                           [&](CTheDocument& job)
                           { return Matched(job, std::atoi(argv[4]), QString::fromLocal8Bit(argv[5])); });
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    std::fprintf(stderr,
                 "usage: %s make-job <images> <subjects> | as-imported <database> <path> <images> <subjects> "
                 "<number> | matched <database> <path> <number> <last name>\n",
                 argv[0]);
    return 2;
}
