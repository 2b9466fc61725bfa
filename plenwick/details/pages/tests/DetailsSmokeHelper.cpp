// The helper of the Details mode's test of the real program:
//
//   plenwick_details_pages_smoke_helper job-types <0-3>           (in the program's profile)
//   plenwick_details_pages_smoke_helper make-job <path> <subjects> (first and last names)
//   plenwick_details_pages_smoke_helper count <path> <field> <value>  (prints the subjects
//       whose field holds the value, and the number of subjects)
//   plenwick_details_pages_smoke_helper grab <png>
#include "platform/win/RegistryStore.h"
#include "plenwick/details/values/UniqueKey.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "shared/controls/GridCellValues.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s job-types|make-job|count|grab ...\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (std::strcmp(argv[1], "job-types") == 0)
        return RegistryStore::ForApplication(u"Plenwick").WriteProfileInt(u"Settings", u"JobTypes", path.toInt())
                   ? 0
                   : 1;
    if (std::strcmp(argv[1], "grab") == 0)
    {
        QGuiApplication app(argc, argv);
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen && screen->grabWindow(0).save(path, "PNG") ? 0 : 1;
    }
    static const char* const lastNames[] = {"Smith", "Jones", "Blacksmith", "Brown", "Taylor"};
    try
    {
        CTheDocumentZQB job(nullptr);
        if (std::strcmp(argv[1], "make-job") == 0 && argc == 4)
        {
            if (!job.NewFile(path, 0, PropertyMap(), false))
                return 1;
            DetailsFields fields;
            DetailsField first, last;
            first.key = NewUniqueKey();
            first.name = QStringLiteral("First name");
            first.specialCode = DetailSpecialFirstName;
            last.key = NewUniqueKey();
            last.name = QStringLiteral("Last name");
            last.specialCode = DetailSpecialLastName;
            fields.Add(first);
            fields.Add(last);
            job.SetSubjectFields(fields);
            const int count = QString::fromLocal8Bit(argv[3]).toInt();
            for (int n = 0; n < count; ++n)
            {
                DetailsValues values;
                values.SetValue(first.key, grid::TextVariant(QStringLiteral("Pupil%1").arg(n + 1, 2, 10, QLatin1Char('0'))));
                values.SetValue(last.key, grid::TextVariant(QString::fromLatin1(lastNames[n % 5])));
                job.AddSubject(ObjectID(), QString(), values);
            }
            return job.Save() && job.Close() ? 0 : 1;
        }
        if (std::strcmp(argv[1], "count") == 0 && argc == 5)
        {
            if (!job.OpenFile(path, 0))
                return 1;
            const DetailsFields fields = job.GetDetailsSetup().subjectFields;
            const QString key = fields.GetFieldByName(QString::fromLocal8Bit(argv[3])).key;
            const QString value = QString::fromLocal8Bit(argv[4]);
            int found = 0;
            const ObjectIDList subjects = job.GetSubjects();
            for (const ObjectID& id : subjects)
                found += grid::BstrText(job.GetSubjectDetail(id, key)) == value ? 1 : 0;
            std::printf("%d %d\n", found, int(subjects.size()));
            job.Close();
            return 0;
        }
    }
    catch (...)
    {
        return 1;
    }
    return 2;
}
