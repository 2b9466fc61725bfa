// Showing the Details mode of a job of 1,000, 5,000 and 20,000 subjects in 200 folders and 500
// families: the frame
// made and shown (the tree filled, the subjects, families and folders pages filled with every
// object, the job's own details listed), timed against reading the same objects and values
// through the document's facade alone. The figure is the best of several rounds.
#include "plenwick/details/pages/DetailsFrame.h"
#include "plenwick/details/values/UniqueKey.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/settings/Options.h"
#include "shared/controls/GridCellValues.h"

#include "platform/win/RegistryStore.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace
{
// Kept in ascending order: PrintGrowth takes the first entry as the base and the last as the end
// of the comparison.
constexpr int Sizes[] = {1000, 5000, 20000};
// Should stay a multiple of 5, because Run makes Folders / 5 roots with four children each and
// then indexes the list modulo Folders.
constexpr int Folders = 200;
constexpr int Families = 500;
constexpr int Fields = 6;
constexpr int Rounds = 5;

// The figures of the smallest size, for the growth printed at the largest.
std::map<std::string, std::pair<double, double>> g_smallest;

// Stores the figures at the smallest size and prints the growth at the largest; sizes in between
// do nothing. The smallest therefore has to run first, or the division would use zeros.
void PrintGrowth(const char* what, int subjects, double mine, double peer)
{
    if (subjects == Sizes[0])
        g_smallest[what] = {mine, peer};
    else if (subjects == Sizes[std::size(Sizes) - 1])
        std::printf("%-8s from %d to %d subjects: grows x%.1f, the peer x%.1f\n", what, Sizes[0], subjects,
                    mine / g_smallest[what].first, peer / g_smallest[what].second);
}

// Runs before() outside the timed span in each round, so that preparation and clean-up do not
// count. The smallest time is kept, since disturbances from the system can only lengthen a round.
double Seconds(const std::function<void()>& before, const std::function<void()>& work)
{
    double best = 1e30;
    for (int i = 0; i < Rounds; ++i)
    {
        before();
        const auto start = std::chrono::steady_clock::now();
        work();
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

DetailsFields MakeFields(const QString& prefix)
{
    DetailsFields fields;
    for (int f = 0; f < Fields; ++f)
    {
        DetailsField field;
        field.key = NewUniqueKey();
        field.name = QStringLiteral("%1 %2").arg(prefix).arg(f);
        field.scope = 2;
        fields.Add(field);
    }
    return fields;
}

DetailsValues MakeValues(const DetailsFields& fields, int n)
{
    DetailsValues values;
    for (int f = 0; f < fields.GetCount(); ++f)
        values.SetValue(fields.GetAt(f).key,
                        grid::TextVariant(QStringLiteral("Value %1-%2").arg(f).arg(n * 7919 % 10007)));
    return values;
}

// Builds a job of the given size in a temporary folder, then times the frame and the plain reads
// on the same data. Returns 1 when the job file cannot be made, else 0.
int Run(int subjects)
{
    // Declared before the document, so it is destroyed after it and the folder is removed only
    // once the document is gone.
    QTemporaryDir dir;
    CTheDocument doc(BackEndJobFile, 1);
    if (!doc.NewFile(dir.filePath(QStringLiteral("Bench.zqb")), 0, PropertyMap(), false))
        return 1;
    const DetailsFields subjectFields = MakeFields(QStringLiteral("Subject")),
                        familyFields = MakeFields(QStringLiteral("Family")),
                        folderFields = MakeFields(QStringLiteral("Folder"));
    doc.SetSubjectFields(subjectFields);
    doc.SetFamilyFields(familyFields);
    doc.SetFolderFields(folderFields);
    // 40 root folders with four sub-folders each; two family sets and families of no set.
    ObjectIDList folders;
    for (int r = 0; r < Folders / 5; ++r)
    {
        const ObjectID root =
            doc.AddFolder(ObjectID(), QStringLiteral("School %1").arg(r), MakeValues(folderFields, r));
        folders.append(root);
        // The values depend on c alone, so the sub-folders of different roots share the same four
        // sets of values.
        for (int c = 0; c < 4; ++c)
            folders.append(doc.AddFolder(root, QStringLiteral("Class %1-%2").arg(r).arg(c),
                                         MakeValues(folderFields, c)));
    }
    // The empty id stands for families of no set. With f % 3 the 500 families split into 167, 167
    // and 166.
    const ObjectID sets[3] = {ObjectID(), doc.AddFamilySet(QStringLiteral("Siblings")),
                              doc.AddFamilySet(QStringLiteral("Cousins"))};
    ObjectIDList families;
    for (int f = 0; f < Families; ++f)
        families.append(doc.AddFamily(sets[f % 3], folders[f % Folders], QStringLiteral("Family %1").arg(f),
                                      MakeValues(familyFields, f)));
    for (int n = 0; n < subjects; ++n)
    {
        // The modulo spreads subjects evenly: at 1000 there are 5 in each folder and 2 in each
        // family, at 20000 there are 100 and 40.
        const ObjectID id = doc.AddSubject(folders[n % Folders], QString(), MakeValues(subjectFields, n));
        doc.AddFamilyMember(families[n % Families], id);
    }

    QWidget host;
    host.resize(1400, 900);
    host.show();
    std::unique_ptr<CDetailsFrame> frame;
    // The previous frame is destroyed in the untimed step, so only creating, filling and
    // activating a frame is measured. The host window is shared by all rounds and is not part of
    // the figure.
    const double shown = Seconds([&] { frame.reset(); },
                                 [&]
                                 {
                                     frame = std::make_unique<CDetailsFrame>(doc, 1, 510);
                                     frame->Create(&host, RECT{0, 0, 1400, 900}, 1);
                                     frame->Activate();
                                 });
    // The frame goes before the second measurement, so that the plain reads are timed without it.
    frame.reset();

    // Volatile makes each addition a real access, so the compiler cannot drop the reads whose
    // results are otherwise unused.
    volatile std::size_t sink = 0;
    // A root folder has no parent, and its empty id gives an empty name without asking the
    // document.
    auto folderName = [&](const ObjectID& folder)
    { return folder.IsEmpty() ? QString() : doc.GetFolderName(folder); };
    auto values = [&](const DetailsValues& v, const DetailsFields& fields)
    {
        for (int f = 0; f < fields.GetCount(); ++f)
            sink = sink + v.GetValue(fields.GetAt(f).key).vt;
    };
    // The reads change nothing, so there is nothing to prepare between rounds.
    const double facade =
        Seconds([] {},
                [&]
                {
                    // The tree.
                    std::function<void(const ObjectID&)> walk = [&](const ObjectID& parent)
                    {
                        // Goes depth first, starting from the empty id, whose children are the
                        // root folders; in this job it ends two levels down.
                        for (const ObjectID& child : doc.GetChildFolders(parent))
                        {
                            sink = sink + doc.GetFolderName(child).size();
                            walk(child);
                        }
                    };
                    walk(ObjectID());
                    for (const ObjectID& set : sets)
                        for (const ObjectID& family : doc.GetFamilySetFamilies(set))
                            sink = sink + doc.GetFamilyName(family).size();
                    // The pages.
                    for (const ObjectID& id : doc.GetSubjects())
                    {
                        values(doc.GetSubjectDetails(id), subjectFields);
                        sink = sink + doc.GetSubjectKey(id).size() + doc.GetSubjectLabel(id).size();
                        sink = sink + folderName(doc.GetSubjectHomeFolder(id)).size();
                        sink = sink + std::size_t(doc.GetSubjectMatchSummary(id).count);
                        sink = sink + doc.GetSubjectPrimaryImage(id).Text().size();
                    }
                    for (const ObjectID& id : doc.GetFamilies())
                    {
                        values(doc.GetFamilyDetails(id), familyFields);
                        sink = sink + doc.GetFamilyName(id).size() + doc.GetFamilyKey(id).size();
                        sink = sink + folderName(doc.GetFamilyFolder(id)).size();
                        sink = sink + doc.GetFamilyTags(id).size();
                        sink = sink + std::size_t(doc.GetFamilyMatchSummary(id).count);
                        sink = sink + doc.GetFamilyPrimaryImage(id).Text().size();
                    }
                    for (const ObjectID& id : doc.GetFolders())
                    {
                        values(doc.GetFolderDetails(id), folderFields);
                        sink = sink + doc.GetFolderName(id).size() + doc.GetFolderKey(id).size();
                        sink = sink + folderName(doc.GetParentFolder(id)).size();
                        sink = sink + doc.GetFolderTags(id).size();
                        sink = sink + std::size_t(doc.GetFolderMatchSummary(id).count);
                        sink = sink + doc.GetFolderPrimaryImage(id).Text().size();
                    }
                    // The job's own details.
                    values(doc.GetFileDetails(), doc.GetFileFields());
                    sink = sink + doc.GetFileKey().size();
                });
    // Times are kept in seconds and printed in milliseconds. The goal is only printed beside the
    // ratio: exceeding it does not change the return value.
    std::printf("%-8s %6d subjects %9.2f ms  peer %9.2f ms  ratio %6.2f  (goal <= %.0f)\n", "show", subjects,
                shown * 1e3, facade * 1e3, shown / facade, 3.0);
    PrintGrowth("show", subjects, shown, facade);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the QApplication is constructed, because that is when Qt loads its
    // platform plugin. The offscreen one needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir profile;
    // Points the settings store at a temporary folder before the options below are touched, so the
    // run does not work on the user's own profile.
    RegistryStore::SetFolderForTesting(profile.filePath(QStringLiteral("profile")).toStdString());
    GetOptions().detailsColumns = Options::DefaultDetailsColumns();
    // The back end has to be registered before Run creates a document that names it.
    CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                  [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
    for (int subjects : Sizes)
    {
        // The first size that fails ends the program, with its result as the exit code.
        if (const int failed = Run(subjects))
            return failed;
    }
    return 0;
}
