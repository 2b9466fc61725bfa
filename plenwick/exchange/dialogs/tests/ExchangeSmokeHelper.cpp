// The helper of the import and export smoke test: makes a saved job file with three subject
// fields and a roster beside it, and checks what the program imported.
//
//   exchange_smoke_helper make-job <job path> <roster path>
//   exchange_smoke_helper check-job <job path>      (the roster's subjects with their values)
//   exchange_smoke_helper settings -                (the import and export setups, in the profile)
//   exchange_smoke_helper grab <png>
#include "platform/win/RegistryStore.h"
#include "plenwick/details/values/DetailValues.h"
#include "plenwick/details/values/UniqueKey.h"
#include "plenwick/exchange/ExportSettings.h"
#include "plenwick/exchange/ImportSettings.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "shared/settings/RegistryProfile.h"

#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstring>

// Performs one step of the smoke test per run, chosen by the first argument, and reports through
// the exit code: 0 for success, 1 for a failed step, 2 for wrong arguments. The grab and settings
// steps return before a job document is created, while make-job and check-job share one document
// object and one catch-all. The program's own import belongs between make-job, which writes the
// fields and the roster, and check-job, which reads the first names back.
int main(int argc, char** argv)
{
    // The second argument is required even for settings, which ignores it, because it is converted
    // to a path before the mode is looked at.
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s make-job <job> <roster> | check-job <job>\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (std::strcmp(argv[1], "grab") == 0)
    {
        // Screens and pixmaps need a QGuiApplication; the other steps do without one.
        QGuiApplication app(argc, argv);
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen && screen->grabWindow(0).save(path, "PNG") ? 0 : 1;
    }
    if (std::strcmp(argv[1], "settings") == 0)
    {
        RegistryProfile profile(RegistryStore::ForApplication(u"Plenwick"));
        // The last number of each entry follows the roster's columns, counted from one: in
        // "Smith,Ann,1" Last is 1, First 2 and ID 3.
        DetailsImportSettings import;
        import.fieldMapItem.Set(QStringLiteral("Last"), {0, 0, 1});
        import.fieldMapItem.Set(QStringLiteral("First"), {0, 0, 2});
        import.fieldMapItem.Set(QStringLiteral("ID"), {0, 0, 3});
        import.Save(profile);
        DetailsExportSettings exportSettings;
        exportSettings.columns.AddField(QStringLiteral("ID"), 0);
        exportSettings.columns.AddField(QStringLiteral("First"), 0);
        exportSettings.Save(profile);
        profile.WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("JobTypes"), 1);
        return 0;
    }
    try
    {
        CTheDocumentZQB job(nullptr);
        if (std::strcmp(argv[1], "make-job") == 0 && argc == 4)
        {
            if (!job.NewFile(path, 0, PropertyMap(), false))
                return 1;
            DetailsFields fields;
            for (const char* name : {"Last", "First", "ID"})
            {
                DetailsField field;
                field.name = QString::fromLatin1(name);
                field.key = NewUniqueKey();
                // The first letter is enough to tell the three names apart; ID gets 0, no special
                // code.
                field.specialCode = name[0] == 'L'   ? DetailSpecialLastName
                                    : name[0] == 'F' ? DetailSpecialFirstName
                                                     : 0;
                fields.Add(field);
            }
            job.SetSubjectFields(fields);
            QFile roster(QString::fromLocal8Bit(argv[3]));
            if (!roster.open(QIODevice::WriteOnly))
                return 1;
            // The byte EB is a single-byte ë, which is not valid UTF-8 here. check-job expects the
            // same letter as C3 AB, so the import has to decode the file by a single-byte code
            // page.
            roster.write("Smith,Ann,1\r\nJones,Zo\xEB,2\r\nBrown,Cy,3\r\n");
            return job.Save() && job.Close() ? 0 : 1;
        }
        if (std::strcmp(argv[1], "check-job") == 0)
        {
            if (!job.OpenFile(path, 0))
                return 1;
            const DetailsFields fields = job.GetDetailsSetup().subjectFields;
            QStringList names;
            for (const ObjectID& subject : job.GetSubjects())
                names << VariantToText(
                    job.GetSubjectDetail(subject, fields.GetFieldByName(QStringLiteral("First")).key));
            // Sorted so that the comparison does not depend on the order in which the job lists
            // its subjects.
            names.sort();
            job.Close();
            // Printed before the comparison, so a failing run shows which names were found.
            std::printf("%s\n", names.join(QLatin1Char(',')).toUtf8().constData());
            return names == QStringList{QStringLiteral("Ann"), QStringLiteral("Cy"),
                                        QString::fromUtf8("Zo\xC3\xAB")}
                       ? 0
                       : 1;
        }
    }
    catch (...)
    {
        return 1;
    }
    // Reached by an unknown mode, and by make-job without its roster path.
    return 2;
}
