// The fixture of the subjects page's tests: a job (a job file by default) with five subject
// fields and named subjects, the data view over it in a shown host window, and the page.
#pragma once

#include "plenwick/details/pages/DetailsDataItemsPage.h"
#include "plenwick/details/pages/DetailsDataView.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/settings/Options.h"
#include "shared/controls/GridCellValues.h"
#include "shared/testsupport/EventRecorder.h"
#include "shared/window/testing/WindowTest.h"

#include <QTemporaryDir>

#include <memory>

class PagesTest : public WindowTest
{
protected:
    PagesTest();
    ~PagesTest() override;

    /// Makes the job file with the fields and `subjects` subjects (see SubjectName), two
    /// folders ("Class A" holding the even subjects as home, "Class B") and one family.
    void MakeJob(int subjects);
    /// Gives an open job (of any back end) the fields and subjects.
    void FillJob(int subjects);
    /// The data view and its subjects page over the job, showing every subject.
    void OpenView();

    /// "First Last" of subject n: last names cycle through a list in which a few hold "smi".
    static QString LastName(int n);
    static QString FirstName(int n);

    int Col(const QString& key) const { return page->ColumnOf(key); }
    /// The row of the subject made n-th.
    int RowOfSubject(int n) { return page->RowOf(subjects.at(n)); }
    QString Text(int row, const QString& key) const { return page->Grid().GetItemText(row, Col(key)); }
    QStringList Headings() const;
    /// The rows shown (not of height 0), by their first-name texts.
    QStringList VisibleFirstNames();
    /// Types `text` into cell (row, col) through the grid's in-place editor and ends with Enter.
    void TypeIntoCell(int row, int col, const QString& text);
    /// Handles posted messages until the search filter has stepped over every row.
    void RunSearch();
    /// Runs Edit > "Populate field ..." on the page: sequential numbers into the field `name`,
    /// overwriting, with each of `starts` typed as the start number and OK clicked until the
    /// dialog closes. The number of starts the dialog refused (it stayed open); the populate
    /// settings are as before afterwards.
    int PopulateNumbers(const QString& name, const QStringList& starts);

    QTemporaryDir dir;
    std::unique_ptr<CTheDocument> doc;
    QString firstKey, lastKey, birthKey, gradeKey, passwordKey, notesKey;
    ObjectIDList subjects;
    ObjectID classA, classB, family;
    std::unique_ptr<CDetailsDataView> view;
    CDetailsDataItemsPage* page = nullptr;
    testsupport::EventRecorder events;
    std::vector<DetailsColumn> savedLayout;
    /// The scope of the "Notes" field (0: common to all jobs).
    int32_t notesScope = 0;
    /// New fields come with keys of their own (a database job gives them its own instead).
    bool newFieldKeys = true;
};
