// The database job chooser offscreen against the test server: the open form's filters and
// choice, the new-job form's OK rule, questions and results, the properties form's presets.
#include "DialogDatabaseTest.h"

#include "plenwick/database/backend/DocumentSQL.h"
#include "plenwick/database/dialogs/SqlDialogsUi.h"
#include "plenwick/database/dialogs/SqlJobSelectDlg.h"
#include "shared/controls/PickList.h"
#include "shared/window/SystemInfo.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace
{

/// What a test opens the chooser with.
struct Form
{
    // The defaults describe a plain open request; a test sets only the fields in which its form
    // differs.
    SqlJobSelectMode mode = SqlJobSelectMode::OpenJob;
    QString title = QStringLiteral("Open job");
    QString jobName;
    unsigned options = 0;
    uint32_t jobId = 0;
    // An ID of 0 presets nothing: the new-job form then picks its default season, and the
    // properties form shows "[none]" for the workspace.
    int32_t season = 0;
    int32_t workspace = 0;
    int32_t account = 0;
    int32_t offer = 0;
    QString auxiliaryName;
    QString auxiliaryPath;
};

// Opens the job chooser in its three modes and works it through its widgets. A test fills a Form,
// Make turns it into a shown dialog, Type and Choose change the edits and combo boxes, and ClickOk
// ends it, after which result() and Choice() tell what a caller would get. The last two tests
// reach the dialog through the calls the back end uses, where it runs modally and a timer answers
// it.
class JobChooserTest : public DialogDatabaseTest
{
protected:
    // Only the mode is set, so the title stays "Open job" for the other modes too unless the test
    // changes it.
    static Form Request(SqlJobSelectMode mode)
    {
        Form form;
        form.mode = mode;
        return form;
    }
    // The season, workspace, account and offer are neighbouring integers in the constructor call,
    // so swapping two of them would still compile. The dialog works on the fixture's connection
    // and must not outlive it.
    std::unique_ptr<CSqlJobSelectDlg> Make(const Form& f)
    {
        auto dialog = std::make_unique<CSqlJobSelectDlg>(nullptr, f.title, f.jobName, *server, f.mode,
                                                         f.options, f.jobId, f.season, f.workspace, f.account,
                                                         f.offer, f.auxiliaryName, f.auxiliaryPath);
        dialog->show();
        Drain();
        return dialog;
    }
    // The old text is cleared and the events drained first, so the dialog sees an empty edit
    // before the new text arrives. Each call therefore replaces the text, where the find dialogs'
    // helper appends.
    static void Type(QWidget& dialog, const char* edit, const QString& text)
    {
        QLineEdit* field = Child<QLineEdit>(dialog, edit);
        field->setFocus();
        field->clear();
        Drain();
        TypeText(field, text);
        Drain();
    }
    // findText gives -1 for a text that is not in the box, which leaves nothing chosen; a misspelt
    // entry shows up only in later checks. setCurrentIndex emits currentIndexChanged but not
    // activated, so a handler on activated would not notice this choice.
    static void Choose(QWidget& dialog, const char* combo, const QString& text)
    {
        QComboBox* box = Child<QComboBox>(dialog, combo);
        box->setCurrentIndex(box->findText(text));
        Drain();
    }
    static bool OkEnabled(QWidget& dialog) { return Child<QPushButton>(dialog, "button1")->isEnabled(); }
    // click() does nothing on a disabled button, so the dialog then simply stays open.
    static void ClickOk(QWidget& dialog)
    {
        Child<QPushButton>(dialog, "button1")->click();
        Drain();
    }
};

TEST_F(JobChooserTest, OpenFormStartsFromTheLastSeasonAndStarListsEverySeason)
{
    // Set before the dialog is made, because the dialog takes its first season filter from it; 2
    // is Spring 2027.
    GetOptions().sqlLastOpenSeason = 2;
    auto dialog = Make(Request(SqlJobSelectMode::OpenJob));
    // The open form offers "*" for no restriction, where the new-job form has "[none]".
    EXPECT_EQ(Texts(*dialog, "combo4002"), (QStringList{"*", "Autumn 2026", "Spring 2027"}));
    EXPECT_EQ(Child<QComboBox>(*dialog, "combo4002")->currentText(), QStringLiteral("Spring 2027"));
    // The account's default row is chosen when no last account is remembered.
    EXPECT_EQ(Child<QComboBox>(*dialog, "combo4004")->currentText(), QStringLiteral("Eastside"));
    Choose(*dialog, "combo4004", QStringLiteral("*"));
    // Only one job: it is made current and OK is enabled, the typed name untouched.
    EXPECT_EQ(Texts(*dialog->JobList()), (QStringList{"Smith High"}));
    EXPECT_EQ(dialog->JobList()->GetCurSel(), 0);
    EXPECT_TRUE(OkEnabled(*dialog));
    EXPECT_TRUE(Child<QLineEdit>(*dialog, "edit4000")->text().isEmpty());

    // With four jobs listed there is no single match: the current row is dropped and OK goes off
    // again.
    Choose(*dialog, "combo4002", QStringLiteral("*"));
    EXPECT_EQ(Texts(*dialog->JobList()),
              (QStringList{"Jones Academy", "O'Brien Prep", "Smith Elementary", "Smith High"}));
    EXPECT_EQ(dialog->JobList()->GetCurSel(), -1);
    EXPECT_FALSE(OkEnabled(*dialog));
    // Each row carries its job's ID. Row 0 is Jones Academy with ID 3, since the rows are ordered
    // by name and not by ID.
    EXPECT_EQ(dialog->JobList()->GetItemValue(0).lVal, 3);
    // The row is an eighth higher than the base character height in the high word. The product
    // comes before the division, so a height of 15 gives 135 / 8 = 16 in whole numbers.
    EXPECT_EQ(dialog->JobList()->GetItemHeight(), HIWORD(uintptr_t(GetDialogBaseUnits())) * 9 / 8);
}

TEST_F(JobChooserTest, TypedPrefixFiltersAndOkGivesTheJobAndRemembersTheFilters)
{
    auto dialog = Make(Request(SqlJobSelectMode::OpenJob));
    Choose(*dialog, "combo4004", QStringLiteral("*"));
    Type(*dialog, "edit4000", QStringLiteral("Smi"));
    // Inactive jobs never show; the one match is current.
    EXPECT_EQ(Texts(*dialog->JobList()), (QStringList{"Smith Elementary"}));
    // Smith High also starts with "Smi" but belongs to Spring 2027, so it appears only when the
    // season filter is opened.
    Choose(*dialog, "combo4002", QStringLiteral("*"));
    EXPECT_EQ(Texts(*dialog->JobList()), (QStringList{"Smith Elementary", "Smith High"}));
    EXPECT_FALSE(OkEnabled(*dialog));

    // Down in the name edit moves the list's current item and copies its name; the list stays.
    SendKey(Child<QLineEdit>(*dialog, "edit4000"), Qt::Key_Down);
    SendKey(Child<QLineEdit>(*dialog, "edit4000"), Qt::Key_Down);
    Drain();
    EXPECT_EQ(dialog->JobList()->GetCurSel(), 1);
    EXPECT_EQ(Child<QLineEdit>(*dialog, "edit4000")->text(), QStringLiteral("Smith High"));
    // The cursor stands behind the ten characters of "Smith High", ready for more typing.
    EXPECT_EQ(Child<QLineEdit>(*dialog, "edit4000")->cursorPosition(), 10);
    // Used as a filter, the copied name would leave one row; two rows show that copying it starts
    // no new search.
    EXPECT_EQ(dialog->JobList()->GetCount(), 2);
    EXPECT_TRUE(OkEnabled(*dialog));

    ClickOk(*dialog);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->Choice().jobId, 2);
    EXPECT_EQ(dialog->Choice().jobName, QStringLiteral("Smith High"));
    // OK stores the filters as IDs, with 0 standing for "*".
    EXPECT_EQ(GetOptions().sqlLastOpenSeason, 0);
    EXPECT_EQ(GetOptions().sqlLastOpenWorkspace, 0);
    EXPECT_EQ(GetOptions().sqlLastOpenAccount, 0);
}

TEST_F(JobChooserTest, OpenFormTreatsTheTypedTextAsAPatternPrefixAndBindsIt)
{
    auto dialog = Make(Request(SqlJobSelectMode::OpenJob));
    Choose(*dialog, "combo4004", QStringLiteral("*"));
    Type(*dialog, "edit4000", QStringLiteral("O'B"));
    EXPECT_EQ(Texts(*dialog->JobList()), (QStringList{"O'Brien Prep"}));
    // A typed percent sign keeps its meaning as a wildcard, so "%Acad" finds "Academy" in the
    // middle of a name. The text is a pattern, but still a bound value.
    Type(*dialog, "edit4000", QStringLiteral("%Acad"));
    EXPECT_EQ(Texts(*dialog->JobList()), (QStringList{"Jones Academy"}));
    Type(*dialog, "edit4000", QStringLiteral("x' OR '1'='1"));
    EXPECT_TRUE(Texts(*dialog->JobList()).isEmpty());
}

TEST_F(JobChooserTest, NewFormListsGreyedJobsAndPresetsTheDefaults)
{
    auto dialog = Make(Request(SqlJobSelectMode::NewJob));
    EXPECT_EQ(Texts(*dialog, "combo4002"), (QStringList{"[none]", "Autumn 2026", "Spring 2027"}));
    EXPECT_EQ(Child<QComboBox>(*dialog, "combo4002")->currentText(), QStringLiteral("Autumn 2026"));
    // Fails only when the box is enabled with fewer than two entries, that is, when there would be
    // nothing to choose between.
    EXPECT_FALSE(Child<QComboBox>(*dialog, "combo4003")->isEnabled() &&
                 Child<QComboBox>(*dialog, "combo4003")->count() < 2);
    // Only the individual image type's sub-samples; the default one is current.
    EXPECT_EQ(Texts(*dialog, "combo4009"), (QStringList{"Large", "Standard"}));
    EXPECT_EQ(Child<QComboBox>(*dialog, "combo4009")->currentText(), QStringLiteral("Standard"));
    // Offers of the chosen scope, active only, the default current.
    EXPECT_EQ(Texts(*dialog, "combo4005"), (QStringList{"[none]", "Basic", "Premium"}));
    EXPECT_EQ(Child<QComboBox>(*dialog, "combo4005")->currentText(), QStringLiteral("Premium"));
    EXPECT_EQ(Texts(*dialog, "combo4008"), (QStringList{"/srv/aux/one", "/srv/aux/two"}));
    EXPECT_EQ(Child<QComboBox>(*dialog, "combo4008")->currentIndex(), 0);

    // Smith High is missing because it belongs to the other season; the list follows the chosen
    // season here too.
    Type(*dialog, "edit4000", QStringLiteral("Smith"));
    EXPECT_EQ(Texts(*dialog->JobList()), (QStringList{"Smith Elementary"}));
    // Jobs of a new-job form are there for reference: nothing is made current.
    EXPECT_EQ(dialog->JobList()->GetCurSel(), -1);
    // OK is enabled with no current row, so in this mode it does not depend on the list.
    EXPECT_TRUE(OkEnabled(*dialog));

    // A season without offers of its own and without storage folders.
    Choose(*dialog, "combo4002", QStringLiteral("Spring 2027"));
    // Basic goes away with Autumn 2026, while Premium is offered for both seasons.
    EXPECT_EQ(Texts(*dialog, "combo4005"), (QStringList{"[none]", "Premium"}));
    EXPECT_EQ(Child<QComboBox>(*dialog, "combo4008")->count(), 0);
    EXPECT_EQ(Child<QComboBox>(*dialog, "combo4008")->placeholderText(),
              QStringLiteral("No paths defined. Cannot create job."));
    EXPECT_FALSE(Child<QComboBox>(*dialog, "combo4008")->isEnabled());
    // The lack of a folder does not hold up a job without an auxiliary file.
    EXPECT_TRUE(OkEnabled(*dialog));
    // The text is drawn in the box: the box differs from one without it.
    {
        QComboBox* paths = Child<QComboBox>(*dialog, "combo4008");
        // The same widget is drawn with and without the text, so a difference between the two
        // images can only come from the text.
        const QImage drawn = paths->grab().toImage();
        paths->setPlaceholderText(QString());
        const QImage blank = paths->grab().toImage();
        paths->setPlaceholderText(QStringLiteral("No paths defined. Cannot create job."));
        EXPECT_NE(drawn, blank) << "the path box shows no text";
    }
    // The auxiliary file then cannot be placed: OK stays disabled.
    Child<QCheckBox>(*dialog, "check4006")->setChecked(true);
    EXPECT_EQ(Child<QLineEdit>(*dialog, "edit4007")->text(), QStringLiteral("Smith"));
    EXPECT_FALSE(OkEnabled(*dialog));
    // Going back to a season with folders is enough to enable OK; the name need not be typed
    // again.
    Choose(*dialog, "combo4002", QStringLiteral("Autumn 2026"));
    EXPECT_TRUE(OkEnabled(*dialog));
    // The file name follows the job name while the box is checked.
    Type(*dialog, "edit4000", QStringLiteral("Lakeside"));
    EXPECT_EQ(Child<QLineEdit>(*dialog, "edit4007")->text(), QStringLiteral("Lakeside"));
    // With the box checked an empty file name also disables OK, even though a folder is there.
    Child<QLineEdit>(*dialog, "edit4007")->clear();
    EXPECT_FALSE(OkEnabled(*dialog));
}

TEST_F(JobChooserTest, NewFormAsksAboutAnExistingNameAndNoKeepsItOpen)
{
    auto dialog = Make(Request(SqlJobSelectMode::NewJob));
    Type(*dialog, "edit4000", QStringLiteral("Jones Academy"));
    // The answer has to be arranged before the click, because the box opens while the click is
    // being handled.
    ui.ExpectMessageBox(IDNO, QStringLiteral("A job with this name already exists."));
    ClickOk(*dialog);
    EXPECT_TRUE(dialog->isVisible());
    // 0 is also the value of QDialog::Rejected, so only the visibility check above tells an open
    // dialog from a cancelled one.
    EXPECT_EQ(dialog->result(), 0);
    EXPECT_EQ(Child<QLineEdit>(*dialog, "edit4000")->text(), QStringLiteral("Jones Academy"));

    ui.ExpectMessageBox(IDYES, QStringLiteral("A job with this name already exists."));
    ClickOk(*dialog);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    const SqlJobChoice& chosen = dialog->Choice();
    EXPECT_EQ(chosen.jobName, QStringLiteral("Jones Academy"));
    // These are the presets, untouched by the test: season 1 is Autumn 2026, sub-sample 2 is
    // Standard and offer 2 is Premium. Workspace 0 means none.
    EXPECT_EQ(chosen.seasonId, 1);
    EXPECT_EQ(chosen.workspaceId, 0);
    EXPECT_EQ(chosen.accountId, 1);
    EXPECT_EQ(chosen.subSampleId, 2);
    EXPECT_EQ(chosen.offerId, 2);
    // The folder box had a current entry all along, but without the check mark neither the name
    // nor the folder is handed out.
    EXPECT_TRUE(chosen.auxiliaryName.isEmpty());
    EXPECT_TRUE(chosen.auxiliaryPath.isEmpty());
}

TEST_F(JobChooserTest, NewFormAsksBeforeReusingAnAuxiliaryFileAndRefusesAFolderInTheName)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    {
        // An empty file is enough, as only its existence matters. The question below comes for
        // "Lakeside", so the dialog adds ".auxiliary" to the name itself. The inner scope closes
        // the file before the dialog looks for it.
        QFile existing(folder.filePath(QStringLiteral("Lakeside.auxiliary")));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    }
    // Spring 2027 has no folder of its own, so this row becomes its only one and is current as
    // soon as the season is chosen. It must be stored before that choice fills the box.
    auto insert = server->Prepare("INSERT INTO Paths (SeasonID,Type,Sequence,Path) VALUES (2,0,1,?)", 1);
    insert->SetParam(0, sql::Value(folder.path()));
    insert->Execute();
    auto dialog = Make(Request(SqlJobSelectMode::NewJob));
    Choose(*dialog, "combo4002", QStringLiteral("Spring 2027"));
    Type(*dialog, "edit4000", QStringLiteral("Lakeside"));
    Child<QCheckBox>(*dialog, "check4006")->setChecked(true);
    EXPECT_EQ(Child<QComboBox>(*dialog, "combo4008")->currentText(), folder.path());

    ui.ExpectMessageBox(IDNO, QStringLiteral("An auxiliary file with this path/name already exists."));
    ClickOk(*dialog);
    EXPECT_TRUE(dialog->isVisible());

    // A name that would leave the folder is refused before anything else is asked.
    Child<QLineEdit>(*dialog, "edit4007")->setText(QStringLiteral("../Lakeside"));
    ui.ExpectMessageBox(IDOK, QStringLiteral("must be a plain file name"));
    ClickOk(*dialog);
    EXPECT_TRUE(dialog->isVisible());

    Child<QLineEdit>(*dialog, "edit4007")->setText(QStringLiteral("Lakeside2"));
    // No message box is expected this time: neither this file nor a job called "Lakeside" exists,
    // so OK goes straight through.
    ClickOk(*dialog);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The name comes back without its ending and apart from the folder, so the caller has to join
    // them.
    EXPECT_EQ(dialog->Choice().auxiliaryName, QStringLiteral("Lakeside2"));
    EXPECT_EQ(dialog->Choice().auxiliaryPath, folder.path());
    EXPECT_EQ(dialog->Choice().seasonId, 2);
    // Other tests rely on Spring 2027 having no folders. The checks after the insert are all
    // EXPECT, so this line is reached even when one fails.
    Run("DELETE FROM Paths WHERE SeasonID=2");
}

TEST_F(JobChooserTest, NoOfferOptionDisablesTheOfferList)
{
    Form request = Request(SqlJobSelectMode::NewJob);
    request.options = SqlJobSelectNoOffer;
    // The preset name fills the name edit, so OK works without typing, and as no job has this name
    // no question comes up.
    request.jobName = QStringLiteral("Brand New School");
    auto dialog = Make(request);
    EXPECT_FALSE(Child<QComboBox>(*dialog, "combo4005")->isEnabled());
    EXPECT_EQ(Child<QComboBox>(*dialog, "combo4005")->count(), 0);
    EXPECT_EQ(Child<QLineEdit>(*dialog, "edit4000")->text(), QStringLiteral("Brand New School"));
    ClickOk(*dialog);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The answer is 0 even though the server has a default offer, which the new-job form would
    // otherwise preset.
    EXPECT_EQ(dialog->Choice().offerId, 0);
}

TEST_F(JobChooserTest, PropertiesFormShowsTheJobsChoicesAndAnswersWhatChanged)
{
    Form request = Request(SqlJobSelectMode::Properties);
    request.title = QStringLiteral("File Properties");
    request.jobName = QStringLiteral("Smith Elementary");
    request.jobId = 1;
    request.season = 1;
    request.account = 1;
    // Offer 1 is Basic while the default is Premium, so the check below shows that the job's own
    // offer wins over the default.
    request.offer = 1;
    request.auxiliaryName = QStringLiteral("smith");
    request.auxiliaryPath = QStringLiteral("/srv/aux/two");
    auto dialog = Make(request);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("File Properties"));
    EXPECT_EQ(Child<QComboBox>(*dialog, "combo4002")->currentText(), QStringLiteral("Autumn 2026"));
    EXPECT_EQ(Child<QComboBox>(*dialog, "combo4003")->currentText(), QStringLiteral("[none]"));
    EXPECT_EQ(Child<QComboBox>(*dialog, "combo4005")->currentText(), QStringLiteral("Basic"));
    // Nothing is chosen for the sub-sample and the folder until the user chooses.
    EXPECT_EQ(Child<QComboBox>(*dialog, "combo4009")->currentIndex(), -1);
    EXPECT_EQ(Child<QComboBox>(*dialog, "combo4008")->currentIndex(), -1);
    EXPECT_TRUE(Child<QCheckBox>(*dialog, "check4006")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(*dialog, "edit4007")->text(), QStringLiteral("smith"));
    EXPECT_EQ(Texts(*dialog->JobList()), (QStringList{"Smith Elementary"}));
    EXPECT_TRUE(OkEnabled(*dialog));

    // The account is the only thing changed; the other values in the answer must come from the
    // request or be marked as not chosen.
    Choose(*dialog, "combo4004", QStringLiteral("Northfield"));
    ClickOk(*dialog);
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    const SqlJobChoice& chosen = dialog->Choice();
    EXPECT_EQ(chosen.jobName, QStringLiteral("Smith Elementary"));
    EXPECT_EQ(chosen.seasonId, 1);
    EXPECT_EQ(chosen.workspaceId, 0);
    EXPECT_EQ(chosen.accountId, 2);
    EXPECT_EQ(chosen.offerId, 1);
    // -1 says that no sub-sample was chosen. The folder likewise comes back empty although the
    // request named one, so a caller must read both as "leave as it is" and not as new values.
    EXPECT_EQ(chosen.subSampleId, -1);
    EXPECT_EQ(chosen.auxiliaryName, QStringLiteral("smith"));
    EXPECT_TRUE(chosen.auxiliaryPath.isEmpty());
}

TEST_F(JobChooserTest, InstalledDialogsServeTheBackEndsChooser)
{
    InstallDatabaseDialogs();
    auto& global = GlobalMySqlConnection();
    // A copy, not a reference: it keeps the earlier connection alive while the global one is
    // replaced, and gives it back afterwards.
    const auto previous = global;
    global = std::shared_ptr<sql::MySql>(s_database->Connect());
    // ChooseSqlJob does not return until its dialog closes, so the answer is queued first and runs
    // inside the dialog's event loop. "Jones" leaves a single job, which becomes current and lets
    // OK through.
    QTimer::singleShot(0,
                       [&]
                       {
                           auto* dialog = qobject_cast<CSqlJobSelectDlg*>(QApplication::activeModalWidget());
                           ASSERT_NE(dialog, nullptr);
                           EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Open job"));
                           Choose(*dialog, "combo4004", QStringLiteral("*"));
                           Type(*dialog, "edit4000", QStringLiteral("Jones"));
                           ClickOk(*dialog);
                       });
    QString path;
    // The result is only kept here and checked after the dialogs and the connection are reset: a
    // failing ASSERT_TRUE leaves the function at once and would skip both.
    const bool chosen = ChooseSqlJob(nullptr, QStringLiteral("Open job"), false, path, nullptr);
    SetSqlJobUi(nullptr);
    global = previous;
    ASSERT_TRUE(chosen);
    // The chosen job comes back as a database job path: the prefix, the name and the job ID,
    // separated by colons.
    EXPECT_EQ(path, QStringLiteral("SQL:Jones Academy:3"));
}

TEST_F(JobChooserTest, InstalledDialogsServeThePropertiesForm)
{
    // Called directly and not installed, so there is no global state to put back at the end.
    CSqlDialogsUi dialogs;
    SqlJobPropertiesRequest request;
    request.title = QStringLiteral("File Properties");
    request.jobName = QStringLiteral("Smith Elementary");
    request.jobId = 1;
    request.seasonId = 1;
    // Workspace 1 is Studio and account 2 is Northfield; unlike the test above, the request
    // carries a workspace, so a mix-up of the neighbouring IDs would show in the boxes.
    request.workspaceId = 1;
    request.accountId = 2;
    request.offerId = 2;
    request.auxiliaryName = QStringLiteral("smith");
    request.auxiliaryPath = QStringLiteral("/srv/aux/one");
    QTimer::singleShot(
        0,
        [&]
        {
            auto* dialog = qobject_cast<CSqlJobSelectDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("File Properties"));
            EXPECT_EQ(Child<QComboBox>(*dialog, "combo4002")->currentText(), QStringLiteral("Autumn 2026"));
            EXPECT_EQ(Child<QComboBox>(*dialog, "combo4003")->currentText(), QStringLiteral("Studio"));
            EXPECT_EQ(Child<QComboBox>(*dialog, "combo4004")->currentText(), QStringLiteral("Northfield"));
            EXPECT_EQ(Child<QComboBox>(*dialog, "combo4005")->currentText(), QStringLiteral("Premium"));
            // Only the file name changes; the IDs in the answer must equal those of the request.
            Child<QLineEdit>(*dialog, "edit4007")->setText(QStringLiteral("smith2"));
            ClickOk(*dialog);
        });
    SqlJobChoice answer;
    ASSERT_TRUE(dialogs.EditJobProperties(*server, request, answer));
    EXPECT_EQ(answer.jobName, QStringLiteral("Smith Elementary"));
    EXPECT_EQ(answer.seasonId, 1);
    EXPECT_EQ(answer.workspaceId, 1);
    EXPECT_EQ(answer.accountId, 2);
    EXPECT_EQ(answer.offerId, 2);
    EXPECT_EQ(answer.auxiliaryName, QStringLiteral("smith2"));
}

} // namespace
