// The options sheet: the view size in both units, the refused view size, the keypad lists, the
// folder-list editor, and what OK does after the sheet closes (copy-back, the restart message,
// the rescan of the template folders, OptionsChange) while Cancel changes nothing.
#include "plenwick/app/dialogs/OptionsDlg.h"
#include "plenwick/app/dialogs/PathListEditor.h"
#include "plenwick/app/dialogs/ViewSizeText.h"

#include "plenwick/document/AspectRatios.h"
#include "plenwick/document/DocumentRuntime.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "shared/window/testing/WindowTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace
{
// Names the control that was not found. EXPECT is used because a gtest ASSERT needs a function
// that returns void.
template <class T> T* Child(QWidget* dialog, const QString& name)
{
    T* child = dialog->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name.toStdString();
    return child;
}

// Saves the program-wide options and the fast-resize flag before a test changes them and puts them
// back afterwards, so tests do not depend on their order. The hooks replace what follows an OK
// with counters the tests can check.
class OptionsDlgTest : public WindowTest
{
protected:
    OptionsDlgTest() : m_saved(GetOptions()), m_fastResize(GetFastResize())
    {
        SetOptionsDialogHooks({[this](const Event& event)
                               {
                                   // Other events pass through uncounted, so optionsChanges is the
                                   // number of OptionsChange events alone.
                                   if (dynamic_cast<const OptionsChange*>(&event))
                                       ++optionsChanges;
                               },
                               [this] { ++rescans; },
                               {}});
        main = Host();
    }
    ~OptionsDlgTest() override
    {
        GetOptions() = m_saved;
        SetFastResize(m_fastResize);
        // The installed hooks capture this fixture, so they must be gone before it is destroyed.
        SetOptionsDialogHooks({});
    }

    // Runs the command; `script` answers the sheet from inside its event loop.
    bool Run(std::function<void(COptionsDlg&)> script)
    {
        // The timer has to be queued before EditOptions, which does not return until the sheet is
        // closed; it fires once the sheet's event loop runs. A script must end with PressOK or
        // PressCancel, or that loop goes on.
        QTimer::singleShot(0,
                           [script]
                           {
                               auto* sheet = dynamic_cast<COptionsDlg*>(QApplication::activeModalWidget());
                               if (!sheet)
                               {
                                   ADD_FAILURE() << "no modal options sheet";
                                   return;
                               }
                               script(*sheet);
                           });
        // True after OK and false after Cancel, which the tests check along with the options.
        return EditOptions(main);
    }

    // A sheet shown without its own loop, for looking at the pages.
    std::unique_ptr<COptionsDlg> Show(const Options& options)
    {
        // The sheet works on its own copy of the options given, so tests using Show read the
        // result from Copy() and not from GetOptions().
        auto sheet = std::make_unique<COptionsDlg>(options, main);
        sheet->show();
        ProcessEvents();
        return sheet;
    }

    QWidget* main = nullptr;
    int optionsChanges = 0;
    int rescans = 0;

private:
    Options m_saved;
    bool m_fastResize;
};

// Each switch converts the text shown, not a stored exact size, so the rounding of one decimal
// adds up: 210 mm becomes 8.27 and is shown as "8.3", and 8.3 inches come back as 210.82, shown as
// "211".
TEST_F(OptionsDlgTest, SwitchingUnitsShowsTheSizeInTheOtherUnit)
{
    Options options;
    options.units = true;
    auto sheet = Show(options);
    QLineEdit* width = Child<QLineEdit>(sheet.get(), "edit1307");
    QLineEdit* height = Child<QLineEdit>(sheet.get(), "edit1306");
    // With units true the size is shown in whole millimetres, hence "0" and not "0.0".
    EXPECT_EQ(width->text(), QStringLiteral("0"));
    width->setText(QStringLiteral("210"));
    // The unit after the number must not disturb the reading.
    height->setText(QStringLiteral("297 mm"));
    Child<QRadioButton>(sheet.get(), "radio1301")->click();
    EXPECT_EQ(width->text(), QStringLiteral("8.3"));
    EXPECT_EQ(height->text(), QStringLiteral("11.7"));
    Child<QRadioButton>(sheet.get(), "radio1302")->click();
    EXPECT_EQ(width->text(), QStringLiteral("211"));
    // Typed again because 211 would be read as 8.31 inches. The height needs no such repair: 11.7
    // inches are 297.18 mm, shown as "297", which reads as 11.69 again.
    width->setText(QStringLiteral("210"));
    ASSERT_TRUE(sheet->PressOK());
    EXPECT_FLOAT_EQ(sheet->Copy().viewWidth, 8.27f);
    EXPECT_FLOAT_EQ(sheet->Copy().viewHeight, 11.69f);
    EXPECT_TRUE(sheet->Copy().units);
}

TEST(ViewSizeTextTest, SizesAreShownAndReadInBothUnits)
{
    struct Case
    {
        const char* text;
        bool millimetres;
        float inches;
    };
    // The cases cover trailing text, text without a number, a leading blank and empty text; those
    // without a number give 0. The 25.4 case gives 100.5 before the cut and so exactly 1 inch.
    const Case reads[] = {{"210", true, 8.27f}, {"8.27", false, 8.27f}, {"12abc", false, 12.0f},
                          {"abc", true, 0.0f},  {" 25.4", true, 1.0f},  {"", false, 0.0f}};
    for (const Case& c : reads)
    {
        SCOPED_TRACE(c.text);
        EXPECT_FLOAT_EQ(ReadViewSize(QString::fromLatin1(c.text), c.millimetres), c.inches);
    }
    EXPECT_EQ(FormatViewSize(8.27f, false), QStringLiteral("8.3"));
    // 8.27 x 25.4 + 0.5 is 210.558, cut to 210, so a size read from "210" is shown as "210" again.
    EXPECT_EQ(FormatViewSize(8.27f, true), QStringLiteral("210"));
    EXPECT_EQ(FormatViewSize(0.0f, false), QStringLiteral("0.0"));
}

// The first use in a run has no view size: OK beeps and keeps the size, but the sheet closes and
// the units, the editor and the thumbnail choice are taken over.
TEST_F(OptionsDlgTest, AMissingViewSizeBeepsAndKeepsTheOtherChoices)
{
    // The start values differ from what the script chooses, so each check below shows that a
    // choice was really taken over.
    GetOptions().units = false;
    GetOptions().imageEditor.clear();
    SetFastResize(false);
    const bool ok = Run(
        [](COptionsDlg& sheet)
        {
            Child<QRadioButton>(&sheet, "radio1302")->click();
            Child<QLineEdit>(&sheet, "edit1303")->setText(QStringLiteral("/usr/bin/gimp"));
            Child<QRadioButton>(&sheet, "radio1312")->click();
            sheet.PressOK();
        });
    EXPECT_TRUE(ok);
    // Width and height are both missing, yet a single beep is expected.
    EXPECT_EQ(ui.CallsOf(QStringLiteral("Beep")).size(), 1u);
    EXPECT_TRUE(GetOptions().units);
    EXPECT_EQ(GetOptions().viewWidth, 0.0f);
    EXPECT_EQ(GetOptions().imageEditor, QStringLiteral("/usr/bin/gimp"));
    EXPECT_TRUE(GetFastResize());
    EXPECT_EQ(optionsChanges, 1);
}

TEST_F(OptionsDlgTest, TheKeypadListsFollowTheNumericKeyboardBox)
{
    Options options;
    options.numericKeyboardCorrects = true;
    auto sheet = Show(options);
    sheet->SetActivePage(3);
    QCheckBox* numeric = Child<QCheckBox>(sheet.get(), "check3662");
    // Collected in key order through KeyListId and called on the spot. The controls stay the same
    // while they are enabled and disabled, so the pointers can be kept for the whole test.
    const auto lists = [&]
    {
        std::vector<QComboBox*> all;
        for (int i = 0; i < Options::KeypadKeyCount; ++i)
            all.push_back(Child<QComboBox>(
                sheet.get(), QStringLiteral("combo%1").arg(COptionsImageCorrectPpg::KeyListId(i))));
        return all;
    }();
    for (QComboBox* list : lists)
        EXPECT_TRUE(list->isEnabled());
    numeric->click();
    for (QComboBox* list : lists)
        EXPECT_FALSE(list->isEnabled());
    // The second click ticks the box again, so the lists are enabled before entries are chosen in
    // them.
    numeric->click();
    Child<QComboBox>(sheet.get(), "combo3663")->setCurrentIndex(1);  // "/" becomes "+R"
    Child<QComboBox>(sheet.get(), "combo3674")->setCurrentIndex(12); // 9 becomes "-Sat."
    // The options start without a view size, which OK would answer with a beep, so both edits get
    // one first.
    Child<QLineEdit>(sheet.get(), "edit1307")->setText(QStringLiteral("8"));
    Child<QLineEdit>(sheet.get(), "edit1306")->setText(QStringLiteral("10"));
    ASSERT_TRUE(sheet->PressOK());
    // The values are positions in the list, and the index is the key: digit 9 is at 9 and "/" at
    // 10.
    EXPECT_EQ(sheet->Copy().keypadActions[10], 1);
    EXPECT_EQ(sheet->Copy().keypadActions[9], 12);
    // Thirteen entries make 12, chosen above for the digit 9, the last valid position.
    EXPECT_EQ(lists[0]->count(), 13);
    EXPECT_EQ(lists[0]->itemText(7), QStringLiteral("+Int."));
}

TEST_F(OptionsDlgTest, AfterOkTheRestartMessageAndTheRescanComeWhenTheirValuesChanged)
{
    struct Case
    {
        const char* name;
        std::function<void(COptionsDlg&)> change;
        bool restart;
        int rescans;
    };
    // Each case makes one change and states what must follow: the restart message, a rescan or
    // neither. "nothing" is the baseline of an OK without changes.
    const Case cases[] = {
        {"nothing", [](COptionsDlg&) {}, false, 0},
        {"job types", [](COptionsDlg& s) { Child<QRadioButton>(&s, "radio4064")->click(); }, true, 0},
        {"plus and minus buttons", [](COptionsDlg& s) { Child<QCheckBox>(&s, "check3686")->click(); }, true,
         0},
        {"removing the only template folder",
         [](COptionsDlg& s)
         {
             // Editor 2 edits paths.designs, the template folders. OnRemove works on the selected
             // row, so the row is selected first.
             COptionsPathsPpgDlg* templates = s.PathsPage().Editor(2);
             templates->SelectRow(0);
             templates->OnRemove();
         },
         false, 1},
        {"sent to SQL", [](COptionsDlg& s) { Child<QCheckBox>(&s, "check4105")->click(); }, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // OK writes into the program's options, so each round starts again from known values;
        // otherwise a change from an earlier case would hide or cause a difference in the next
        // one.
        GetOptions().jobTypes = 1;
        GetOptions().showPlusMinusButtons = false;
        GetOptions().jobSentToSQL = false;
        GetOptions().paths.designs = QStringList{QStringLiteral("/srv/templates")};
        rescans = 0;
        optionsChanges = 0;
        // The recorded calls pile up over the rounds, so only the difference belongs to this case.
        const size_t boxesBefore = ui.CallsOf(QStringLiteral("MessageBox")).size();
        // The expectation must be in place before Run, as the message comes before Run returns.
        // For the other cases the count below shows that no box appeared.
        if (c.restart)
            ui.ExpectMessageBox(IDOK,
                                QStringLiteral("You must restart the application for this to take effect."));
        EXPECT_TRUE(Run(
            [&c](COptionsDlg& sheet)
            {
                c.change(sheet);
                sheet.PressOK();
            }));
        ui.Verify();
        EXPECT_EQ(ui.CallsOf(QStringLiteral("MessageBox")).size() - boxesBefore, c.restart ? 1u : 0u);
        EXPECT_EQ(rescans, c.rescans);
        // The start value holds one folder, so the list is empty only in the case that removes it,
        // the same one that expects a rescan.
        EXPECT_EQ(GetOptions().paths.designs.isEmpty(), c.rescans == 1);
        // OptionsChange is sent once for each OK, even when nothing was changed.
        EXPECT_EQ(optionsChanges, 1);
    }
    // Holds because the SQL case is the last one; every round before it resets the flag to false.
    EXPECT_TRUE(GetOptions().jobSentToSQL);
}

// The two options of the image cells, file name extensions and solid crop frames, are ticked on
// the Image Correct page and reach the program's options with OK.
TEST_F(OptionsDlgTest, TheImageCellOptionsAreTickedAndKeptAfterOk)
{
    // Both start unticked, so a single click on each box must turn it on.
    GetOptions().showFileExtensions = false;
    GetOptions().solidCropFrames = false;
    EXPECT_TRUE(Run(
        [](COptionsDlg& sheet)
        {
            sheet.SetActivePage(3);
            // Lets the page be shown and laid out first, since the click below is aimed with the
            // box's height.
            ProcessEvents();
            for (const char* name : {"check3730", "check3731"})
            {
                QCheckBox* box = Child<QCheckBox>(&sheet, QLatin1String(name));
                // Clicks near the left edge at mid height, where the tick mark is, instead of
                // calling click(), so the box must also be reachable with the mouse.
                Click(box, POINT{8, box->height() / 2});
            }
            sheet.PressOK();
        }));
    EXPECT_TRUE(GetOptions().showFileExtensions);
    EXPECT_TRUE(GetOptions().solidCropFrames);
}

TEST_F(OptionsDlgTest, CancelChangesNothing)
{
    GetOptions().jobTypes = 1;
    GetOptions().paths.images = QStringList{QStringLiteral("/photos")};
    // A full copy, taken after the start values are set, to compare with after the sheet is
    // closed.
    const Options before = GetOptions();
    EXPECT_FALSE(Run(
        [](COptionsDlg& sheet)
        {
            // Changes a radio button, an edit and a folder list, so the check covers different
            // kinds of control before Cancel drops them all.
            Child<QRadioButton>(&sheet, "radio4060")->click();
            Child<QLineEdit>(&sheet, "edit1303")->setText(QStringLiteral("/usr/bin/gimp"));
            sheet.PathsPage().Editor(0)->OnNew();
            sheet.PressCancel();
        }));
    EXPECT_EQ(GetOptions().jobTypes, 1);
    EXPECT_EQ(GetOptions().imageEditor, before.imageEditor);
    EXPECT_EQ(GetOptions().paths.images, before.paths.images);
    EXPECT_EQ(optionsChanges, 0);
}

// A file that is no job file: the error is shown, the defaults stay and the sheet stays open.
TEST_F(OptionsDlgTest, AFailedImportReportsTheErrorAndKeepsTheDefaults)
{
    // The job file back end is registered first so that the import has one to try the file with.
    CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                  [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
    QTemporaryDir dir;
    const QString notAJob = dir.filePath(QStringLiteral("notes.zqb"));
    {
        QFile file(notAJob);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("just some text, not a job file");
    }
    const AspectRatios before = GetDefaultAspectRatios();
    auto sheet = Show(Options());
    sheet->SetActivePage(1);
    // Both answers are prepared before the click, because the chooser and the error box appear
    // while the click is being handled.
    ui.ExpectChooseFile(true, notAJob);
    ui.ExpectMessageBox(IDOK);
    Child<QPushButton>(sheet.get(), "button1309")->click();
    ui.Verify();
    EXPECT_EQ(ui.CallsOf(QStringLiteral("ChooseFile")).front().caption,
              QStringLiteral("Import aspect ratios from"));
    // Compares the number of entries, not their contents.
    EXPECT_EQ(GetDefaultAspectRatios().entries.size(), before.entries.size());
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(OptionsDlgTest, TheFolderListEditorMovesAddsRemovesAndChoosesRows)
{
    COptionsPathsPpgDlg editor({QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")}, main);
    editor.show();
    auto* up = Child<QPushButton>(&editor, "button3071");
    auto* down = Child<QPushButton>(&editor, "button3072");
    auto* remove = Child<QPushButton>(&editor, "button3074");
    auto* browse = Child<QPushButton>(&editor, "button3173");
    struct Enables
    {
        int row;
        bool up, down, remove, browse;
    };
    // Three rows: -1 selects none and disables all four buttons, the first row cannot go up, the
    // last cannot go down, and the middle one allows everything.
    for (const Enables& e : {Enables{-1, false, false, false, false}, Enables{0, false, true, true, true},
                             Enables{1, true, true, true, true}, Enables{2, true, false, true, true}})
    {
        SCOPED_TRACE(e.row);
        editor.SelectRow(e.row);
        EXPECT_EQ(up->isEnabled(), e.up);
        EXPECT_EQ(down->isEnabled(), e.down);
        EXPECT_EQ(remove->isEnabled(), e.remove);
        EXPECT_EQ(browse->isEnabled(), e.browse);
    }
    editor.SelectRow(2);
    up->click();
    EXPECT_EQ(editor.Paths(), QStringList({"/a", "/c", "/b"}));
    // The selection follows the moved folder from row 2 to row 1, so "/c" is the row that the
    // chooser replaces next.
    EXPECT_EQ(editor.SelectedRow(), 1);
    ui.ExpectBrowseForFolder(true, QStringLiteral("/chosen"));
    browse->click();
    EXPECT_EQ(editor.Paths(), QStringList({"/a", "/chosen", "/b"}));
    Child<QPushButton>(&editor, "button3073")->click();
    // A new row is empty and goes to the end, and Paths() reports it as an empty string.
    EXPECT_EQ(editor.Paths(), QStringList({"/a", "/chosen", "/b", ""}));
    EXPECT_EQ(editor.SelectedRow(), 3);
    // Removes a row that is not the last, so the rows after it must move up and keep their order.
    editor.SelectRow(0);
    remove->click();
    EXPECT_EQ(editor.Paths(), QStringList({"/chosen", "/b", ""}));
}
} // namespace
