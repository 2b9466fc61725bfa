// The import dialog offscreen on a job file: the 40-file folder imported, matched, saved and
// read back; pause, stop and closing while the worker reads; files and folders that cannot be
// read.
#include "plenwick/images/import/dialogs/tests/ImportFolderFixture.h"

#include "plenwick/document/DocumentEvents.h"
#include "plenwick/images/import/dialogs/ImportSetupDialogs.h"
#include "shared/window/testing/WindowTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTimer>
#include <map>

#include <unistd.h>

namespace
{
// Pumps events until `done` holds (at most 20 s).
template <class F> bool WaitFor(F done)
{
    // Running out of time gives false instead of failing here, so callers wrap the call in
    // ASSERT_TRUE. The condition is asked again after the loop, which means it must be repeatable
    // and may turn true on the last pass.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 20000)
    {
        // The dialog takes over the worker's pictures through events, so sleeping alone would
        // never let the condition come true. The short sleep leaves processor time to the worker.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return done();
}

// GoogleTest builds a new fixture for each test, so the job file is fresh while the import
// settings are global and carry over. The constructor therefore sets the switches before a test
// makes its dialog, and tests that change other settings put values back at their end.
class ImagesFromDiskDlgTest : public WindowTest
{
protected:
    ImagesFromDiskDlgTest() { importfolder::SetSwitches(false); }
    importjob::JobFile job;
};
} // namespace

TEST_F(ImagesFromDiskDlgTest, AFolderOfFortyFilesEntersTheJobMatchedAndReadsBackAfterSaving)
{
    // The roster has to be in the job before the import, which matches the files against it.
    importfolder::AddRoster(*job.doc);
    const QString folder = job.dir.filePath(QStringLiteral("camera"));
    importfolder::Make(folder);
    {
        CImagesFromDiskDlg dialog(*job.doc);
        dialog.show();
        importfolder::Import(dialog, folder);
        importfolder::Check(*job.doc, "after the import");
        // Every file taken: the finished dialog goes out of the way.
        EXPECT_FALSE(dialog.isVisible());
    }
    // The path is kept before Close because the same document object is opened again from it; the
    // second check then sees what the saved file holds.
    const QString path = job.doc->GetPathName();
    ASSERT_TRUE(job.doc->Save());
    ASSERT_TRUE(job.doc->Close());
    ASSERT_TRUE(job.doc->OpenFile(path, 0));
    importfolder::Check(*job.doc, "after reopening the job");
}

// A file leaves the list once its picture has been read, before the picture enters the job. The
// test uses that as its signal: with three files, two listed and no image in the job means that
// one picture is being held.
TEST_F(ImagesFromDiskDlgTest, PausingHoldsTheImageReadLastAndStopDropsIt)
{
    QStringList files;
    for (int i = 1; i <= 3; ++i)
    {
        files << job.dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i));
        importfixture::Write(files.back(), importfixture::JpegOf(64, 48, true, i));
    }
    CImagesFromDiskDlg dialog(*job.doc);
    dialog.AddFiles(files);
    auto* pause = dialog.findChild<QCheckBox*>(QStringLiteral("check3006"));
    pause->setChecked(true);
    // Ticking the pause box clears the global importing flag, the same one that other panels
    // switch.
    EXPECT_FALSE(ImportingOn());
    dialog.Start();
    // The first picture arrives and waits; nothing enters the job while paused.
    ASSERT_TRUE(WaitFor([&] { return dialog.ListedPaths().size() == 2; }));
    EXPECT_EQ(dialog.ListedPaths().size(), 2);
    EXPECT_EQ(job.doc->GetImageCount(CTheDocument::IndividualImageType()), 0);
    // Switching importing on elsewhere (the import options panel) brings it in.
    ImportingOn() = true;
    // Setting the flag does not by itself tell the dialog; the event makes it untick its box and
    // bring in the held picture before FireEvent returns, as the next two checks need.
    job.doc->FireEvent(ImageImportGoEvent(false));
    EXPECT_FALSE(pause->isChecked());
    EXPECT_EQ(job.doc->GetImageCount(CTheDocument::IndividualImageType()), 1);
    // Pausing again before events are pumped holds the second picture too, so the list falls to
    // one while the job stays at one image.
    pause->setChecked(true);
    ASSERT_TRUE(WaitFor([&] { return dialog.ListedPaths().size() == 1; }));
    dialog.Stop();
    EXPECT_TRUE(dialog.IsIdle());
    EXPECT_EQ(job.doc->GetImageCount(CTheDocument::IndividualImageType()), 1);
    // A stopped run shows no result text, unlike a run that reaches its end.
    EXPECT_TRUE(dialog.ResultText().isEmpty());
    // Calls the stopped run had queued do nothing now.
    QCoreApplication::processEvents();
    EXPECT_EQ(job.doc->GetImageCount(CTheDocument::IndividualImageType()), 1);
    // Stopping does not lift the pause, and the flag is global, so it is switched on again for the
    // tests that follow.
    ImportingOn() = true;
}

// Two ways of ending a run from outside are tried in turn on the same files: destroying the
// dialog, then closing the job under a living dialog.
TEST_F(ImagesFromDiskDlgTest, ClosingTheJobOrDestroyingTheDialogWhileTheWorkerReadsStopsIt)
{
    QStringList files;
    for (int i = 1; i <= 30; ++i)
    {
        files << job.dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i));
        importfixture::Write(files.back(), importfixture::JpegOf(400, 300, true, i));
    }
    {
        CImagesFromDiskDlg dialog(*job.doc);
        dialog.AddFiles(files);
        dialog.Start();
        // Waiting for two of the thirty images proves that the run is under way and leaves it
        // plenty still to read when the dialog goes.
        ASSERT_TRUE(
            WaitFor([&] { return job.doc->GetImageCount(CTheDocument::IndividualImageType()) >= 2; }));
        EXPECT_FALSE(dialog.IsIdle());
    } // destroyed while the worker reads
    // The count is taken after the destructor and compared after another round of events, so a
    // call left in the queue by the worker would show up as an extra image.
    const int kept = job.doc->GetImageCount(CTheDocument::IndividualImageType());
    EXPECT_GE(kept, 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(job.doc->GetImageCount(CTheDocument::IndividualImageType()), kept);

    CImagesFromDiskDlg dialog(*job.doc);
    dialog.AddFiles(files);
    dialog.Start();
    // One short round of events lets the second run begin. How many images get in by then depends
    // on the machine, so no count is checked here.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QString path = job.doc->GetPathName();
    ASSERT_TRUE(job.doc->Save());
    ASSERT_TRUE(job.doc->Close()); // FileCloseEvent stops the import
    EXPECT_TRUE(dialog.IsIdle());
    // With its job closed the dialog has nothing to import into, so Start must be disabled even
    // though the run is idle.
    EXPECT_FALSE(dialog.findChild<QWidget*>(QStringLiteral("button1801"))->isEnabled());
}

TEST_F(ImagesFromDiskDlgTest, AFileThatCannotBeReadIsAskedAboutAndTheImportGoesOn)
{
    // The readable file has the higher number, so it comes after the unreadable one in the list
    // and shows that the run continues past the failure.
    const QString good = job.dir.filePath(QStringLiteral("IMG_0002.jpg"));
    importfixture::Write(good, importfixture::JpegOf(40, 30, true));
    const QString gone = job.dir.filePath(QStringLiteral("IMG_0001.jpg"));
    importfixture::Write(gone, importfixture::JpegOf(40, 30, true));
    CImagesFromDiskDlg dialog(*job.doc);
    dialog.show();
    dialog.AddFiles({gone, good});
    // Removing the file after it has been listed makes the failure happen in the worker's read and
    // not in AddFiles.
    QFile::remove(gone);
    // The answer is registered before Start because the box appears while events are pumped inside
    // WaitIdle. Ignore leaves this file out and goes on with the next.
    ui.ExpectMessageBox(IDIGNORE, QStringLiteral("Unable to read file ") + gone);
    dialog.Start();
    ASSERT_TRUE(importfolder::WaitIdle(dialog));
    EXPECT_EQ(job.doc->GetImageCount(CTheDocument::IndividualImageType()), 1);
    // A file that failed loses its tick, so starting again would not ask about it a second time.
    EXPECT_FALSE(dialog.IsTicked(gone));
    ASSERT_EQ(dialog.SkippedMessages().size(), 1);
    EXPECT_TRUE(dialog.SkippedMessages().front().contains(gone));
    // The finished run that left a file out stays in view with its result.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.ResultText(), QStringLiteral("Finished, 1 imported; 1 not imported (see the red rows)"));
}

// A file of a long path that cannot be read: its text wraps inside the dialog, which keeps its
// width (and so its buttons on the screen).
TEST_F(ImagesFromDiskDlgTest, ALongPathThatCannotBeReadLeavesTheDialogsWidth)
{
    // Two folder names of 90 and 70 letters without a space give the message long stretches with
    // no natural place to break, the hardest case for wrapping.
    const QString folder =
        job.dir.filePath(QStringLiteral("Spring portraits 2026/") + QString(90, QLatin1Char('x')) +
                         QStringLiteral("/") + QString(70, QLatin1Char('y')));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString gone = folder + QStringLiteral("/IMG_0001.jpg");
    const QString good = folder + QStringLiteral("/IMG_0002.jpg");
    importfixture::Write(gone, importfixture::JpegOf(40, 30, true));
    importfixture::Write(good, importfixture::JpegOf(40, 30, true));
    CImagesFromDiskDlg dialog(*job.doc);
    dialog.show();
    ProcessEvents();
    // The width is read after show and a round of events, when the layout has settled; an earlier
    // reading could differ for reasons unrelated to the message.
    const int width = dialog.width();
    dialog.AddFiles({gone, good});
    QFile::remove(gone);
    int widest = width;
    ui.ExpectMessageBox(IDIGNORE, QStringLiteral("Unable to read file ") + gone);
    dialog.Start();
    ASSERT_TRUE(WaitFor(
        [&]
        {
            // The condition runs on every pass of WaitFor, so the width is sampled throughout the
            // run and a widening during the message is caught as well.
            widest = std::max(widest, dialog.width());
            return dialog.IsIdle();
        }));
    ProcessEvents();
    // A dialog widened once stays so: the widest it ever was is its width.
    EXPECT_EQ(std::max(widest, dialog.width()), width);
    EXPECT_EQ(dialog.ResultText(), QStringLiteral("Finished, 1 imported; 1 not imported (see the red rows)"));
}

TEST_F(ImagesFromDiskDlgTest, AFolderWithoutReadRightsIsNamedAndTheRestIsListed)
{
    const QString folder = job.dir.filePath(QStringLiteral("shoot"));
    QDir().mkpath(folder + QStringLiteral("/locked"));
    importfixture::Write(folder + QStringLiteral("/IMG_1.jpg"), importfixture::JpegOf(20, 20, true));
    importfixture::Write(folder + QStringLiteral("/locked/IMG_2.jpg"), importfixture::JpegOf(20, 20, true));
    // An empty permission set takes away reading, writing and entering for the owner too.
    QFile::setPermissions(folder + QStringLiteral("/locked"), QFileDevice::Permissions());
    // Root passes the access check whatever the permissions say, so the case cannot be produced
    // for that user and the test is skipped.
    if (::access(QFile::encodeName(folder + QStringLiteral("/locked")).constData(), R_OK) == 0)
    {
        // The rights are given back before skipping, otherwise the temporary folder could not be
        // cleared of its contents.
        QFile::setPermissions(folder + QStringLiteral("/locked"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "this user reads every folder (root): read rights cannot be taken away";
    }
    CImagesFromDiskDlg dialog(*job.doc);
    // The locked folder lies one level down, so the message shows that AddFolder descends into
    // subfolders and names the one it could not read.
    ui.ExpectMessageBox(IDOK, folder + QStringLiteral("/locked"));
    dialog.AddFolder(folder);
    // Rights return straight after the call and before the check, so a failed expectation cannot
    // leave a locked folder behind.
    QFile::setPermissions(folder + QStringLiteral("/locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(dialog.ListedPaths(), QStringList{folder + QStringLiteral("/IMG_1.jpg")});
}

TEST_F(ImagesFromDiskDlgTest, PathsThatDifferOnlyInCaseAreTwoFilesAndAddingAgainTicksAgain)
{
    // None of these four files is written to disk: AddFiles lists the paths it is given without
    // needing the files to exist.
    const QString a = job.dir.filePath(QStringLiteral("img_7.jpg"));
    const QString b = job.dir.filePath(QStringLiteral("IMG_7.jpg"));
    CImagesFromDiskDlg dialog(*job.doc);
    dialog.AddFiles(
        {a, b, job.dir.filePath(QStringLiteral("a10.jpg")), job.dir.filePath(QStringLiteral("a9.jpg"))});
    EXPECT_EQ(dialog.ListedPaths().size(), 4);
    // Digits are ordered by their value, so a9 comes directly before a10. Comparing letter by
    // letter would put a10 first, because 1 sorts before 9.
    EXPECT_EQ(dialog.ListedPaths().indexOf(job.dir.filePath(QStringLiteral("a9.jpg"))) + 1,
              dialog.ListedPaths().indexOf(job.dir.filePath(QStringLiteral("a10.jpg"))));
    auto* list = dialog.findChild<QTableWidget*>(QStringLiteral("grid3176"));
    // Row numbers of the grid match positions in ListedPaths, which is why an index from one can
    // be used in the other.
    list->item(dialog.ListedPaths().indexOf(a), 0)->setCheckState(Qt::Unchecked);
    // Adding a listed path again makes no fifth row; it ticks the existing one, undoing the untick
    // above.
    dialog.AddFiles({a});
    EXPECT_EQ(dialog.ListedPaths().size(), 4);
    EXPECT_TRUE(dialog.IsTicked(a));
}

TEST_F(ImagesFromDiskDlgTest, TheMaskedDialogRefusesAReversedRangeAndItsRunIsListedWithNumbers)
{
    // The files hold a single letter and are no pictures. That is enough because this test lists
    // them and never starts an import.
    for (int i = 4; i <= 9; ++i)
        importfixture::Write(job.dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'))),
                             "x");
    CImagesFromDiskMaskedDlg masked;
    masked.findChild<QLineEdit*>(QStringLiteral("edit1804"))->setText(job.dir.path());
    masked.findChild<QLineEdit*>(QStringLiteral("edit1704"))->setText(QStringLiteral("IMG_"));
    masked.findChild<QLineEdit*>(QStringLiteral("edit1705"))->setText(QStringLiteral("4"));
    masked.findChild<QLineEdit*>(QStringLiteral("edit1707"))->setText(QStringLiteral("jpg"));
    // The example pads its number to the width in the box: prefix IMG_, width 4 and extension jpg
    // turn 3 into IMG_0003.jpg.
    EXPECT_EQ(masked.Example(), QStringLiteral("IMG_0003.jpg"));
    masked.findChild<QLineEdit*>(QStringLiteral("edit1806"))->setText(QStringLiteral("7"));
    // From 7 to 5 is a reversed range with neither end 0, the case that accept refuses.
    masked.findChild<QLineEdit*>(QStringLiteral("edit1807"))->setText(QStringLiteral("5"));
    masked.accept();
    EXPECT_EQ(masked.result(), 0);                        // stays open (after a beep)
    EXPECT_NE(GetImportFromDiskSettings().fromNumber, 7); // nothing stored
    // The same dialog is corrected and accepted, which shows that a refusal leaves it usable.
    masked.findChild<QLineEdit*>(QStringLiteral("edit1806"))->setText(QStringLiteral("5"));
    masked.findChild<QLineEdit*>(QStringLiteral("edit1807"))->setText(QStringLiteral("7"));
    masked.accept();
    EXPECT_EQ(masked.result(), int(QDialog::Accepted));

    CImagesFromDiskDlg dialog(*job.doc);
    // The masked run is read from the settings that accept stored, not from the dialog object.
    // Files 4 to 9 exist and the range is 5 to 7, so three are listed.
    dialog.AddMaskedFiles();
    QStringList names;
    for (const QString& p : dialog.ListedPaths())
        names << QFileInfo(p).fileName();
    EXPECT_EQ(names, QStringList({"IMG_0005.jpg", "IMG_0006.jpg", "IMG_0007.jpg"}));
    auto* list = dialog.findChild<QTableWidget*>(QStringLiteral("grid3176"));
    // The grid keeps the file's number with the row: the third row of a run starting at 5 carries
    // 5 + 2 = 7.
    EXPECT_EQ(list->item(2, 0)->data(Qt::UserRole).toInt(), 7);
    // The range lives in the global settings, so both ends go back to 0 for later tests.
    GetImportFromDiskSettings().fromNumber = GetImportFromDiskSettings().toNumber = 0;
}

// The sharpening labels lead to their controls instead of showing their ampersands.
TEST_F(ImagesFromDiskDlgTest, TheSetupsSharpeningLabelsLeadToTheirControls)
{
    CImagesFromDiskSetupDlg setup(false);
    std::map<QString, QString> buddies;
    for (QLabel* l : setup.findChildren<QLabel*>())
        if (l->text() == QStringLiteral("&Kernel") || l->text() == QStringLiteral("S&trength"))
            buddies[l->text()] = l->buddy() ? l->buddy()->objectName() : QString();
    EXPECT_EQ(buddies,
              (std::map<QString, QString>{{QStringLiteral("&Kernel"), QStringLiteral("list1825")},
                                          {QStringLiteral("S&trength"), QStringLiteral("edit1826")}}));
}

// The forced tick is a matter of display: the stored choice starts as false, the dialog shows it
// ticked and locked, and OK must leave the stored value false. The rotation and flip are changed
// as well, to prove that OK did store the rest.
TEST_F(ImagesFromDiskDlgTest, TheSetupOfADatabaseJobKeepsTheStoredReferenceChoice)
{
    ImportFromDiskSettings& s = GetImportFromDiskSettings();
    s.reference = false;
    CImagesFromDiskSetupDlg setup(true);
    auto* reference = setup.findChild<QCheckBox*>(QStringLiteral("check1827"));
    EXPECT_TRUE(reference->isChecked());
    EXPECT_FALSE(reference->isEnabled());
    setup.findChild<QRadioButton*>(QStringLiteral("radio1625"))->setChecked(true);
    setup.findChild<QCheckBox*>(QStringLiteral("check1703"))->setChecked(true);
    setup.accept();
    EXPECT_FALSE(s.reference);
    EXPECT_EQ(s.rotate, 2);
    EXPECT_TRUE(s.flipHorizontal);
    EXPECT_TRUE(s.lut.isEmpty());
    // `s` refers to the global settings, so the rotation and flip are undone here.
    s.rotate = 0;
    s.flipHorizontal = false;
}

namespace
{
POINT CentreOf(const QRect& r)
{
    return POINT{r.center().x(), r.center().y()};
}

void ClickButton(QWidget& dialog, const char* name)
{
    // A failed ASSERT leaves this helper alone; the calling test carries on, though it is marked
    // as failed.
    auto* button = dialog.findChild<QAbstractButton*>(QLatin1String(name));
    ASSERT_TRUE(button) << name;
    // A radio button or check box takes clicks on its mark and its text, not on the rest of
    // its row: click on the mark.
    const bool marked = qobject_cast<QRadioButton*>(button) || qobject_cast<QCheckBox*>(button);
    // A point 8 pixels from the left at half height falls on the mark; a push button is clicked in
    // its middle.
    Click(button, marked ? POINT{8, button->height() / 2} : CentreOf(button->rect()));
}

bool Checked(CImagesFromDiskDlg& dialog, const char* name)
{
    return dialog.findChild<QAbstractButton*>(QLatin1String(name))->isChecked();
}
} // namespace

// The order pair and the barcode-mode pair are two choices: the dialog opens with one of each
// chosen, and a click in one pair leaves the other's choice and its setting alone.
TEST_F(ImagesFromDiskDlgTest, TheOrderAndBarcodeModeRadiosAreTwoGroupsWhoseClicksAreStored)
{
    ImagesImportSwitches& s = GetImagesImportSwitches();
    // Both settings are fixed before the dialog is built, because it takes its opening choice from
    // them: 0 and 0 select radio3548 and radio4098.
    s.barcodeMode = 0;
    GetImportFromDiskSettings().order = 0;
    CImagesFromDiskDlg dialog(*job.doc);
    dialog.show();
    EXPECT_TRUE(Checked(dialog, "radio3548"));
    EXPECT_TRUE(Checked(dialog, "radio4098"));

    // Qt makes radio buttons of one parent exclude each other unless they are grouped. Were the
    // two pairs one group, the second click would clear the choice made by the first.
    ClickButton(dialog, "radio4099"); // "All images have barcode"
    ClickButton(dialog, "radio3549"); // "&alphabetic order"
    // The clicks write to the settings at once, with no Start or OK needed.
    EXPECT_EQ(GetImportFromDiskSettings().order, 1);
    EXPECT_EQ(s.barcodeMode, 1);
    EXPECT_TRUE(Checked(dialog, "radio4099"));
    EXPECT_FALSE(Checked(dialog, "radio3548"));

    ClickButton(dialog, "radio4098"); // "Only lead image has barcode"
    EXPECT_EQ(GetImportFromDiskSettings().order, 1);
    EXPECT_EQ(s.barcodeMode, 0);
    EXPECT_TRUE(Checked(dialog, "radio3549"));
    GetImportFromDiskSettings().order = 0;
    s.barcodeMode = 1;
}

// A click on a row's tick toggles it once, and the unticked file is not imported; a double
// click on the path ticks it again. "se&lected ..." lists every file chosen.
TEST_F(ImagesFromDiskDlgTest, AClickOnATickUnticksTheFileAndItIsNotImported)
{
    QStringList files;
    for (int i = 1; i <= 3; ++i)
    {
        files << job.dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i));
        importfixture::Write(files.back(), importfixture::JpegOf(40, 30, true, i));
    }
    CImagesFromDiskDlg dialog(*job.doc);
    // The rows are clicked with the mouse below, so the dialog is given a size that has room for
    // them.
    dialog.resize(700, 500);
    dialog.show();
    // The chooser opens during the click on the button, so its answer has to be registered first.
    ui.ExpectChooseFiles(true, files);
    ClickButton(dialog, "button3180");
    ASSERT_EQ(dialog.ListedPaths(), files);

    auto* list = dialog.findChild<QTableWidget*>(QStringLiteral("grid3176"));
    QWidget* cells = list->viewport();
    // visualItemRect gives positions in the table's viewport, so the click must go to the viewport
    // and not to the table. The cells are clicked in column 0, where the tick is.
    Click(cells, CentreOf(list->visualItemRect(list->item(1, 0))));
    EXPECT_FALSE(dialog.IsTicked(files[1]));
    Click(cells, CentreOf(list->visualItemRect(list->item(0, 0))));
    EXPECT_FALSE(dialog.IsTicked(files[0]));
    // Column 1 holds the path. After this double click the first and third files are ticked and
    // the second is not.
    DoubleClick(cells, CentreOf(list->visualItemRect(list->item(0, 1))));
    EXPECT_TRUE(dialog.IsTicked(files[0]));

    ClickButton(dialog, "button1801");                                                   // "&Start"
    // The controls that would change the list or the setup are locked during the run; the mask
    // button is checked again once the dialog is idle.
    EXPECT_FALSE(dialog.findChild<QWidget*>(QStringLiteral("button3179"))->isEnabled()); // using mask
    EXPECT_FALSE(dialog.findChild<QWidget*>(QStringLiteral("button1812"))->isEnabled()); // Setup
    ASSERT_TRUE(importfolder::WaitIdle(dialog));
    EXPECT_EQ(job.doc->GetImageCount(CTheDocument::IndividualImageType()), 2);
    // Imported files leave the list while the unticked one keeps its row, ready for a later run.
    EXPECT_EQ(dialog.ListedPaths(), QStringList{files[1]});
    EXPECT_TRUE(dialog.findChild<QWidget*>(QStringLiteral("button3179"))->isEnabled());
}

// "..." beside the LUT box opens the LUT editor on the import's LUT list: a LUT made there is
// listed in the box and chosen, and OK stores it as the import's LUT.
TEST_F(ImagesFromDiskDlgTest, TheSetupsLutButtonEditsTheImportsLutList)
{
    ImportFromDiskSettings& s = GetImportFromDiskSettings();
    // Starting with no LUTs makes the one created in the editor the sole entry, so front() below
    // is sure to be it.
    s.luts.luts.clear();
    s.lut.clear();
    CImagesFromDiskSetupDlg setup(false);
    setup.show();
    bool edited = false;
    // The click on button1814 does not return until the modal editor closes. This timer is set
    // beforehand and fires inside the editor's own event loop, where it can work the dialog.
    QTimer::singleShot(0, &setup,
                       [&]
                       {
                           QWidget* editor = QApplication::activeModalWidget();
                           // If another window is in front, `edited` stays false and the assertion
                           // after the click reports it.
                           if (!editor || editor->objectName() != QStringLiteral("dialog176"))
                               return;
                           auto* make = editor->findChild<QPushButton*>(QStringLiteral("button2505"));
                           Click(make, CentreOf(make->rect()));
                           // The new LUT's name is typed into whatever has the focus after the
                           // button is clicked, and Return ends the typing before OK is pressed.
                           if (QWidget* typing = QApplication::focusWidget())
                           {
                               TypeText(typing, QStringLiteral("Warm"));
                               SendKey(typing, Qt::Key_Return);
                           }
                           QPushButton* ok =
                               editor->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
                           Click(ok, CentreOf(ok->rect()));
                           edited = true;
                       });
    ClickButton(setup, "button1814");
    ASSERT_TRUE(edited);
    ASSERT_EQ(s.luts.luts.size(), 1u);
    auto* box = setup.findChild<QComboBox*>(QStringLiteral("combo1813"));
    // The box has one entry more than the LUT list, so a single LUT makes two.
    EXPECT_EQ(box->count(), 2);
    // Entries carry the LUT's key as their data, and the key, not the name shown, is what the
    // setting stores.
    EXPECT_EQ(box->currentData().toString(), s.luts.luts.front().key);
    // The editor's change is already in the settings' list, but the choice in the box reaches
    // `s.lut` through OK.
    setup.accept();
    EXPECT_EQ(s.lut, s.luts.luts.front().key);
    s.luts.luts.clear();
    s.lut.clear();
}
