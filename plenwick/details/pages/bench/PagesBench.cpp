// The subjects page of a job of 1,000, 5,000 and 20,000 subjects with 10 detail columns, timed
// against its peers in one run:
//   fill:   ShowAll of the page        against reading the same values through the facade;
//   search: one keystroke's filter      against a plain substring scan of the same texts;
//   sort:   a heading sort of a column  against std::sort of the same precomputed keys.
// Each figure is the best of several rounds.
#include "plenwick/details/pages/DetailsDataItemsPage.h"
#include "plenwick/details/pages/DetailsDataView.h"
#include "plenwick/details/values/UniqueKey.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/settings/Options.h"
#include "shared/controls/GridCellValues.h"

#include <QApplication>
#include <QCollator>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Builds a job file in a temporary directory for one size, opens it in a view and times three
// operations of the page, then does the same for the next size. main registers the back end and
// sets the columns before Run uses either. Run passes its timings to Report, which prints a line
// and hands the same pair to PrintGrowth. The sizes must stay in ascending order, because the
// growth shown at the last one divides by figures stored at the first. A missed goal is only
// printed; the exit code tells whether the job files could be created.
constexpr int Sizes[] = {1000, 5000, 20000};
constexpr int Fields = 10;
constexpr int Rounds = 5;

// The work runs Rounds times in a row, so it must be repeatable and must itself undo or vary any
// state that would make a later round cheaper. Taking the minimum drops rounds slowed by other
// activity on the machine.
double Seconds(const std::function<void()>& work)
{
    double best = 1e30;
    for (int i = 0; i < Rounds; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

int g_subjects = 0;

// The figures of the smallest size, for the growth printed at the largest.
std::map<std::string, std::pair<double, double>> g_smallest;

// Sizes between the first and the last print nothing. The label is the map key, so it must be
// reported at the smallest size first. Example: 2 ms at 1,000 subjects and 44 ms at 20,000 print
// x22.0, where linear growth would be x20.
void PrintGrowth(const char* what, int subjects, double mine, double peer)
{
    if (subjects == Sizes[0])
        g_smallest[what] = {mine, peer};
    else if (subjects == Sizes[std::size(Sizes) - 1])
        std::printf("%-8s from %d to %d subjects: grows x%.1f, the peer x%.1f\n", what, Sizes[0], subjects,
                    mine / g_smallest[what].first, peer / g_smallest[what].second);
}

// Times arrive in seconds and are printed in milliseconds, so 0.0042 appears as 4.20. A ratio
// below 1 means the page was faster than its peer.
void Report(const char* what, double mine, double peer, double goal)
{
    std::printf("%-8s %6d subjects %9.2f ms  peer %9.2f ms  ratio %6.2f  (goal <= %.0f)\n", what, g_subjects,
                mine * 1e3, peer * 1e3, mine / peer, goal);
    PrintGrowth(what, g_subjects, mine, peer);
}

int Run(int subjects)
{
    g_subjects = subjects;
    // Declared before the document and the view, so it is destroyed after them and the directory
    // is still there while they close.
    QTemporaryDir dir;
    CTheDocument doc(BackEndJobFile, 1);
    if (!doc.NewFile(dir.filePath(QStringLiteral("Bench.zqb")), 0, PropertyMap(), false))
        return 1;
    DetailsFields fields;
    for (int f = 0; f < Fields; ++f)
    {
        DetailsField field;
        field.key = NewUniqueKey();
        field.name = QStringLiteral("Field %1").arg(f);
        field.type = f == 8 ? DetailFieldInteger : DetailFieldText;
        fields.Add(field);
    }
    doc.SetSubjectFields(fields);
    // Two of the six names contain "smi", so the later search matches a third of the subjects
    // through Field 1: 334 of 1,000.
    static const char* const names[] = {"Smith", "Jones", "Blacksmith", "Brown", "Taylor", "Wilson"};
    for (int n = 0; n < subjects; ++n)
    {
        DetailsValues values;
        // The multiplier scatters the texts: n = 0, 1, 2 gives 0, 7919, 5831. Both numbers are
        // prime, so the values repeat only from n = 10007 on, and the largest product, about 158
        // million, fits an int.
        for (int f = 0; f < Fields; ++f)
            values.SetValue(
                fields.GetAt(f).key,
                f == 8
                    ? Variant(LONG(n % 97))
                    : grid::TextVariant(f == 1 ? QString::fromLatin1(names[n % 6])
                                               : QStringLiteral("Value %1-%2").arg(f).arg(n * 7919 % 10007)));
        doc.AddSubject(ObjectID(), QString(), values);
    }

    CDetailsDataView view(doc);
    view.resize(1000, 700);
    view.Create();
    auto* page = dynamic_cast<CDetailsDataItemsPage*>(view.Pages().front());
    CGridCtrl& grid = page->Grid();

    // Fill.
    const double fill = Seconds([&] { page->ShowAll(); });
    const ObjectIDList ids = doc.GetSubjects();
    // Being volatile, it forces the sums to be stored, so the compiler can't drop reads whose
    // results nothing else uses.
    volatile std::size_t sink = 0;
    const double facade = Seconds(
        [&]
        {
            for (const ObjectID& id : ids)
            {
                const DetailsValues values = doc.GetSubjectDetails(id);
                for (int f = 0; f < Fields; ++f)
                    sink = sink + values.GetValue(fields.GetAt(f).key).vt;
                sink = sink + doc.GetSubjectKey(id).size() + doc.GetSubjectLabel(id).size();
                sink = sink + doc.GetSubjectHomeFolder(id).Text().size();
                sink = sink + std::size_t(doc.GetSubjectMatchSummary(id).count);
                sink = sink + doc.GetSubjectPrimaryImage(id).Text().size();
            }
        });
    Report("fill", fill, facade, 3);

    // Search: one keystroke, all its posted steps.
    const double search = Seconds(
        [&]
        {
            // Clearing the text makes each round start from an unfiltered search; setting "smi"
            // again would otherwise change nothing after the first round.
            page->SetSearchText(QString());
            const int before = page->SearchStepsTaken();
            page->SetSearchText(QStringLiteral("smi"));
            // The steps run from the event loop, so it is pumped here until the counter has risen
            // by one for each data row. Row 0 is the heading, hence the minus one.
            while (page->SearchStepsTaken() - before < grid.GetRowCount(false) - 1)
                QCoreApplication::processEvents();
        });
    // Indexed by grid row, so entry 0 stays empty. The texts are gathered outside the timed scan.
    std::vector<std::vector<QString>> texts(std::size_t(grid.GetRowCount(false)));
    for (int row = 1; row < grid.GetRowCount(false); ++row)
        for (int col = 1; col < grid.GetColumnCount(); ++col)
            texts[std::size_t(row)].push_back(grid.GetItemText(row, col));
    const double scan = Seconds(
        [&]
        {
            const QString needle = QStringLiteral("smi");
            std::size_t found = 0;
            for (const auto& row : texts)
                for (const QString& text : row)
                    if (text.contains(needle, Qt::CaseInsensitive))
                    {
                        ++found;
                        // One hit settles the row, so the count is of rows and not of cells.
                        break;
                    }
            sink = sink + found;
        });
    Report("search", search, scan, 2);
    page->SetSearchText(QString());

    // Sort by the field "Field 1" (many equal texts, so the tie-break is exercised).
    const int col = page->ColumnOf(fields.GetAt(1).key);
    // The direction flips after each round; repeating the same one would hand the grid rows that
    // are already in order.
    bool ascending = true;
    const double sort = Seconds(
        [&]
        {
            grid.SortByColumn(col, ascending);
            ascending = !ascending;
        });
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    for (int row = 1; row < grid.GetRowCount(false); ++row)
        keys.push_back(collator.sortKey(grid.GetItemText(row, col).toLower()));
    const double peer = Seconds(
        [&]
        {
            // Each round sorts a fresh copy, since sorting the keys in place would leave later
            // rounds an ordered list. The copying is part of the peer's time.
            std::vector<QCollatorSortKey> copy = keys;
            std::sort(copy.begin(), copy.end(),
                      [](const QCollatorSortKey& a, const QCollatorSortKey& b) { return a.compare(b) < 0; });
        });
    Report("sort", sort, peer, 2);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which chooses its platform plugin while it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    GetOptions().detailsColumns = Options::DefaultDetailsColumns();
    CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                  [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
    for (int subjects : Sizes)
    {
        if (const int failed = Run(subjects))
            return failed;
    }
    return 0;
}
