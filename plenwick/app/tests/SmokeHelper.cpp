// The helper of the program's smoke test: makes a saved job file, checks that one opens, and
// writes a screenshot of the display.
//
//   plenwick_app_smoke_helper make-job <path>
//   plenwick_app_smoke_helper check-job <path>
//   plenwick_app_smoke_helper grab <png>
//   plenwick_app_smoke_helper job-types <0-3>    (in the program's profile)
#include "platform/win/RegistryStore.h"
#include "plenwick/jobfile/DocumentZQB.h"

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
