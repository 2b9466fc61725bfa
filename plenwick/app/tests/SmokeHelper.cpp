// The helper of the program's smoke test: makes a saved job file, checks that one opens, and
// writes a screenshot of the display.
//
//   plenwick_app_smoke_helper make-job <path>
//   plenwick_app_smoke_helper check-job <path>
//   plenwick_app_smoke_helper grab <png>
//   plenwick_app_smoke_helper job-types <0-3>    (in the program's profile)
//   plenwick_app_smoke_helper sql-server <host:port> (with PW_MYSQL_USER, _PASSWORD, _DATABASE)
//   plenwick_app_smoke_helper make-template <path>   (a template of kind 2 described by its title)
#include "platform/engine/Engine.h"
#include "platform/win/RegistryStore.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "shared/design/Design.h"
#include "shared/foundation/PathFunctions.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s make-job|check-job|grab <path>\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (std::strcmp(argv[1], "job-types") == 0)
        return RegistryStore::ForApplication(u"Plenwick")
                       .WriteProfileInt(u"Settings", u"JobTypes", path.toInt())
                   ? 0
                   : 1;
    if (std::strcmp(argv[1], "sql-server") == 0)
    {
        RegistryStore& profile = RegistryStore::ForApplication(u"Plenwick");
        bool ok = profile.WriteProfileString(u"Settings", u"SQL\\Host", path.toStdU16String());
        for (const auto& [entry, variable] :
             {std::pair{u"SQL\\Username", "PW_MYSQL_USER"}, std::pair{u"SQL\\Password", "PW_MYSQL_PASSWORD"},
              std::pair{u"SQL\\DbName", "PW_MYSQL_DATABASE"}})
            ok = profile.WriteProfileString(u"Settings", entry,
                                            qEnvironmentVariable(variable).toStdU16String()) &&
                 ok;
        return ok ? 0 : 1;
    }
    if (std::strcmp(argv[1], "make-template") == 0)
    {
        jvxImage::RegisterEngineClasses();
        auto design = CreateDesignTemplate(2);
        design->New();
        design->description = FileTitleOf(path);
        return design->SaveAsPath(path) ? 0 : 1;
    }
    if (std::strcmp(argv[1], "grab") == 0)
    {
        QGuiApplication app(argc, argv);
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen && screen->grabWindow(0).save(path, "PNG") ? 0 : 1;
    }
    try
    {
        CTheDocumentZQB job(nullptr);
        if (std::strcmp(argv[1], "make-job") == 0)
            return job.NewFile(path, 0, PropertyMap(), false) && job.Save() && job.Close() ? 0 : 1;
        if (std::strcmp(argv[1], "check-job") == 0)
            return job.OpenFile(path, 0) && job.Close() ? 0 : 1;
    }
    catch (...)
    {
        return 1;
    }
    return 2;
}
