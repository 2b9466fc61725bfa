/*
 * Builds the job the page tests share, opens the details view on it and drives the grid and the
 * populate dialog as a user would. A test fills a job through MakeJob, or through FillJob on a
 * document already open, then calls OpenView, and only then uses the helpers that read or type
 * into the page's grid. FillJob leaves the field keys and subject ids in the fixture for later
 * lookups. The column layout and the populate settings outlive a test, so both are saved and put
 * back.
 */
#include "PagesTestSupport.h"

#include "platform/com/Date.h"
#include "plenwick/details/pages/DetailsPopulateDlg.h"
#include "plenwick/details/values/UniqueKey.h"
#include "plenwick/exchange/PopulateSettingsModule.h"
#include "plenwick/jobfile/DocumentZQB.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

namespace
{
DetailsField Field(int32_t scope, const QString& name, int32_t type, int32_t special)
{
    DetailsField field;
    field.scope = scope;
    field.key = NewUniqueKey();
    field.name = name;
    field.type = type;
    field.specialCode = special;
    return field;
}
} // namespace

PagesTest::PagesTest()
{
    savedLayout = GetOptions().detailsColumns;
    GetOptions().detailsColumns = Options::DefaultDetailsColumns();
    CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                  [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
}

PagesTest::~PagesTest()
{
    // The view was built on *doc, so it goes first; the back ends are unregistered only after the
    // document is gone.
    view.reset();
    if (doc && doc->IsOpen())
        doc->Close();
    doc.reset();
    CTheDocument::UnregisterBackEnds();
    GetOptions().detailsColumns = savedLayout;
}

QString PagesTest::LastName(int n)
{
    static const char* const names[] = {"Smith",    "Jones",  "Blacksmith", "Brown",  "Taylor",
                                        "Smithers", "Wilson", "Evans",      "Thomas", "Roberts"};
    // Names repeat after ten subjects: n = 12 gives "Blacksmith" again, as n = 2 does. n must not
    // be negative.
    return QString::fromLatin1(names[n % 10]);
}

QString PagesTest::FirstName(int n)
{
    // Padded to three digits, so 7 gives "Pupil007" and the names sort as text in the subjects'
    // order up to n = 999.
    return QStringLiteral("Pupil%1").arg(n, 3, 10, QLatin1Char('0'));
}

void PagesTest::MakeJob(int count)
{
    doc = std::make_unique<CTheDocument>(BackEndJobFile, 1);
    // A failed assertion leaves only this method: FillJob is skipped, but the calling test goes on
    // unless it checks for the failure.
    ASSERT_TRUE(doc->NewFile(dir.filePath(QStringLiteral("Page job.zqb")), 0, PropertyMap(), false));
    FillJob(count);
}

void PagesTest::FillJob(int count)
{
    DetailsFields fields;
    const DetailsField first =
        Field(2, QStringLiteral("First name"), DetailFieldText, DetailSpecialFirstName);
    const DetailsField last = Field(2, QStringLiteral("Last name"), DetailFieldText, DetailSpecialLastName);
    const DetailsField birth = Field(2, QStringLiteral("Birthdate"), DetailFieldDate, DetailSpecialBirthDate);
    const DetailsField grade = Field(2, QStringLiteral("Grade"), DetailFieldInteger, DetailSpecialNone);
    const DetailsField password =
        Field(2, QStringLiteral("Password"), DetailFieldText, DetailSpecialPassword);
    const DetailsField notes = Field(notesScope, QStringLiteral("Notes"), DetailFieldText, DetailSpecialNone);
    for (DetailsField field : {first, last, birth, grade, password, notes})
    {
        // With newFieldKeys off the fields go in without keys, and the back end has to supply
        // them.
        if (!newFieldKeys)
            field.key.clear();
        fields.Add(field);
    }
    doc->SetSubjectFields(fields);
    // The back end may give the fields keys of its own.
    const DetailsFields stored = doc->GetSubjectFields();
    // The lookup goes by name, so the field names above must stay distinct; the values below are
    // stored under these keys, not the ones Field made.
    firstKey = stored.GetFieldByName(first.name).key;
    lastKey = stored.GetFieldByName(last.name).key;
    birthKey = stored.GetFieldByName(birth.name).key;
    gradeKey = stored.GetFieldByName(grade.name).key;
    passwordKey = stored.GetFieldByName(password.name).key;
    notesKey = stored.GetFieldByName(notes.name).key;

    classA = doc->AddFolder(ObjectID(), QStringLiteral("Class A"), DetailsValues());
    classB = doc->AddFolder(ObjectID(), QStringLiteral("Class B"), DetailsValues());
    family = doc->AddFamily(ObjectID(), ObjectID(), QStringLiteral("The Smiths"), DetailsValues());
    subjects.clear();
    for (int n = 0; n < count; ++n)
    {
        DetailsValues values;
        values.SetValue(firstKey, grid::TextVariant(FirstName(n)));
        values.SetValue(lastKey, grid::TextVariant(LastName(n)));
        if (n % 7 != 3)
        {
            // Dates from 2010 on, out of the subjects' order; every seventh has none.
            DATE date = 0;
            // The day is at most 28, so it exists in every month. The years start over after nine
            // subjects: n = 8 gives 5 May 2018, n = 9 gives 16 October 2010.
            ASSERT_TRUE(
                DateFromParts(2010 + (n * 37) % 9, 1 + (n * 5) % 12, 1 + (n * 11) % 28, 0, 0, 0, date));
            values.SetValue(birthKey, Variant(date, VT_DATE));
        }
        values.SetValue(gradeKey, Variant(LONG(1 + n % 6)));
        values.SetValue(passwordKey, grid::TextVariant(QStringLiteral("secret%1").arg(n)));
        // Even subjects start in Class A; odd ones are added with a default ObjectID in place of a
        // folder.
        const ObjectID id = doc->AddSubject(n % 2 == 0 ? classA : ObjectID(), QString(), values);
        subjects.append(id);
    }
    // The links use subjects 0 to 3 but are made only from five subjects on, so a test that counts
    // on family members or on a subject in Class B needs at least five.
    if (count > 4)
    {
        doc->AddFamilyMember(family, subjects[0]);
        doc->AddFamilyMember(family, subjects[2]);
        doc->AddSubjectFolder(subjects[1], classB);
        doc->AddSubjectRelationship(subjects[3], classA);
    }
}

void PagesTest::OpenView()
{
    view = std::make_unique<CDetailsDataView>(*doc, Host(900, 600));
    ASSERT_TRUE(view->Create());
    view->setGeometry(0, 0, 900, 600);
    view->show();
    page = dynamic_cast<CDetailsDataItemsPage*>(view->Pages().front());
    ASSERT_NE(page, nullptr);
    page->ShowAll();
    ProcessEvents();
    // Connected last, so what the document reports while the job is filled and the view is built
    // does not reach events through this connection.
    doc->Connect(&events);
}

QStringList PagesTest::Headings() const
{
    QStringList headings;
    for (int col = 1; col < page->Grid().GetColumnCount(); ++col)
        headings << page->Grid().GetItemText(0, col);
    return headings;
}

QStringList PagesTest::VisibleFirstNames()
{
    QStringList names;
    const int col = Col(firstKey);
    // Row 0 holds the headings. A row of height zero counts as hidden, and the names come in the
    // grid's present row order.
    for (int row = 1; row < page->Grid().GetRowCount(false); ++row)
        if (page->Grid().GetRowHeight(row) > 0)
            names << page->Grid().GetItemText(row, col);
    return names;
}

void PagesTest::TypeIntoCell(int row, int col, const QString& text)
{
    CGridCtrl& grid = page->Grid();
    grid.setFocus();
    grid.SetFocusCell(row, col);
    ProcessEvents();
    ASSERT_TRUE(grid.EditFocusCell());
    ProcessEvents();
    QWidget* editor = grid.FocusedEditor();
    ASSERT_NE(editor, nullptr);
    // With the old text selected, typing replaces it instead of adding to it.
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->selectAll();
    TypeText(editor, text);
    SendKey(editor, Qt::Key_Return);
    ProcessEvents();
}

void PagesTest::RunSearch()
{
    // Stops once a round of events leaves the step count unchanged: counts of 0, 3, 3 end it after
    // two rounds. Starting last at -1 lets the first round run, and the cap keeps an endless
    // search from hanging the test.
    for (int i = 0, last = -1; i < 100000 && page->SearchStepsTaken() != last; ++i)
    {
        last = page->SearchStepsTaken();
        ProcessEvents();
    }
}

int PagesTest::PopulateNumbers(const QString& name, const QStringList& starts)
{
    const PopulateSettings stored = PopulateSettings::Load();
    const PopulateSettings before = GetDetailsPopulateSettings();
    int refused = 0;
    // Queued before PopulateField, because the modal dialog holds up this method until it closes;
    // the timer then fires inside the dialog's own event loop. The lambda uses locals by
    // reference, so it must run before this method returns.
    QTimer::singleShot(0,
                       [&]
                       {
                           auto* dialog =
                               dynamic_cast<CDetailsPopulateDlg*>(QApplication::activeModalWidget());
                           ASSERT_NE(dialog, nullptr);
                           dialog->FieldList()->setCurrentIndex(dialog->FieldList()->findText(name));
                           static_cast<QAbstractButton*>(dialog->Control(3712))->click();
                           static_cast<QCheckBox*>(dialog->Control(3728))->setChecked(true);
                           for (const QString& start : starts)
                           {
                               static_cast<QLineEdit*>(dialog->Control(3717))->setText(start);
                               static_cast<QAbstractButton*>(dialog->Control(IDOK))->click();
                               if (!dialog->isVisible())
                                   return;
                               // A dialog still visible after OK has refused the start value. If
                               // the first of two starts is refused and the second accepted, the
                               // result is 1.
                               ++refused;
                           }
                           // With every start refused the dialog is still open, and PopulateField
                           // would not return without this.
                           dialog->reject();
                       });
    page->PopulateField();
    ProcessEvents();
    stored.Save();
    GetDetailsPopulateSettings() = before;
    return refused;
}
