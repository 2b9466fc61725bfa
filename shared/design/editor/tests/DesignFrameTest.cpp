// The design frame offscreen: a new template with a text, a hole and a barcode drawn by rubber
// band, a move by mouse with undo and redo, saved and opened again; the save and compact failures.
#include "shared/design/editor/DesignFrame.h"

#include "shared/design/editor/DesignCutMarksDlg.h"
#include "shared/design/editor/DesignEditTextDlg.h"
#include "shared/design/editor/DesignNewDlg.h"
#include "shared/design/editor/DesignToolsLogic.h"
#include "shared/design/editor/ElementCopy.h"
#include "shared/design/elements/DesignElements.h"

#include "shared/window/testing/WindowTest.h"

#include "EditorTestSupport.h"

#include "platform/engine/Engine.h"
#include "platform/engine/FrameGeometry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace
{
// One element of a layout reduced to what the tests compare: its kind and a copy of its frame. The
// frame's x and y are its centre, so the left side is x - width / 2.
struct Placed
{
    LONG kind;
    jvxImage::TJvxFrame frame;
};

// Takes a snapshot of a layout in its own order, so position i here is element i of the layout.
// The frames are copies: a later move or undo leaves an earlier snapshot as it was, which is what
// makes before and after comparisons possible.
std::vector<Placed> Contents(jvxImage::IComposite* layout)
{
    std::vector<Placed> placed;
    LONG count = 0;
    layout->GetCount(&count);
    for (LONG i = 0; i < count; ++i)
    {
        ComPtr<IUnknown> item;
        layout->GetItem(i, item.ReleaseAndGetAddressOf());
        jvxImage::TJvxFrame frame;
        layout->GetItemFrame(i, &frame);
        placed.push_back({ElementKindOf(item.Get()), frame});
    }
    return placed;
}

/// Runs `answer` on the next modal dialog once it is shown (the events of a drag may run before
/// the dialog opens).
void WhenModal(std::function<void(QWidget*)> answer)
{
    // The timer has no parent because it must outlive this call; it deletes itself once it has
    // answered. It polls until some modal window is active, so arm it just before the step that
    // opens the dialog.
    auto* timer = new QTimer;
    timer->setInterval(5);
    // Both captures are by value, as this function has returned by the time the timer fires. The
    // ticks arrive inside the dialog's own event loop, while the code that opened it is still
    // blocked.
    QObject::connect(timer, &QTimer::timeout,
                     [timer, answer]
                     {
                         if (QWidget* modal = QApplication::activeModalWidget())
                         {
                             // Stopped before the answer runs, since the answer may process events
                             // and a further tick would answer twice. The deletion is deferred
                             // because this code runs inside the timer's own signal.
                             timer->stop();
                             timer->deleteLater();
                             answer(modal);
                         }
                     });
    timer->start();
}

// Compares two snapshots element by element, in order. The doubles may differ by a few units in
// the last place, so frames that went through undo or a file still match.
void ExpectSame(const std::vector<Placed>& a, const std::vector<Placed>& b)
{
    // Equal sizes are required first, because the loop indexes both lists by the length of the
    // first. A failure here leaves this helper only; the calling test goes on.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ(a[i].kind, b[i].kind) << i;
        EXPECT_EQ(a[i].frame.units, b[i].frame.units) << i;
        EXPECT_DOUBLE_EQ(a[i].frame.x, b[i].frame.x) << i;
        EXPECT_DOUBLE_EQ(a[i].frame.y, b[i].frame.y) << i;
        EXPECT_DOUBLE_EQ(a[i].frame.width, b[i].frame.width) << i;
        EXPECT_DOUBLE_EQ(a[i].frame.height, b[i].frame.height) << i;
    }
}
} // namespace

// Gives each test a fresh designer frame for kind 2 on a 900 by 700 host, with default settings
// and the insert dialogs answered automatically. Tests drive it by command numbers and mouse
// drags, then read the layout back through Contents. What is global (settings, dialog runners) is
// reset around each test.
class DesignFrameTest : public WindowTest
{
protected:
    static void SetUpTestSuite()
    {
        jvxImage::RegisterEngineClasses();
        InstallDesignFileDialog();
        // Kind 2 designs measure 6 by 4 inches in this suite. The limits in the nudge step test
        // and the frames in the red fill test depend on this size.
        SetDesignSize(2, LayoutSize{3, 6, 4, 0});
    }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The settings are one global object, so they go back to their defaults before each test;
        // otherwise rulers or nudge steps set by one test would reach the next.
        TheDesignerSettings() = DesignerSettings{};
        // With snapping off, a drawn or moved frame follows the mouse instead of being pulled to
        // grid lines.
        TheDesignerSettings().snapToGrid = false;
        host = Host(900, 700);
        // Must be in place before anything is drawn: releasing the mouse after drawing an element
        // opens the dialog of its kind, which would otherwise wait for a user.
        AcceptInsertDialogs();
        // The last argument fixes the kind of design, so New makes one without asking. A frame
        // made with -1 asks for the kind first.
        frame = new CDesignFrame(5, 512, 2);
        ASSERT_TRUE(frame->Create(host, RECT{0, 0, 900, 700}, 0xE900));
        frame->Activate();
        ProcessEvents();
    }
    void TearDown() override
    {
        // The runners are static and outlive the test, so they are cleared here even when the test
        // left early.
        ResetInsertDialogs();
        // Deletes whatever frame the member points to by now. A test that replaces the frame must
        // store the new one here, or null, before it can fail.
        delete frame;
        WindowTest::TearDown();
    }
    CImageCompositeCtrl& Canvas() { return frame->View()->Canvas(); }
    // Asked for anew at each use, since New, Open and clearing the design change which layout is
    // current. Null while there is no design.
    ComPtr<jvxImage::IComposite> Layout() { return frame->View()->GetCurrentLayout(); }
    /// The canvas pixel of a point given in fractions of the layout.
    POINT At(double fx, double fy)
    {
        // Needs a design on show. With a layout drawn from 100 to 700 across, fx = 0.25 gives 100
        // + 0.25 * 600 = 250; fractions of a pixel are cut off.
        const RECT& r = Canvas().LayoutRect();
        return POINT{LONG(r.left + fx * (r.right - r.left)), LONG(r.top + fy * (r.bottom - r.top))};
    }
    // A null second argument makes the frame run the command; with a CCmdUI, the same call only
    // reports the command's state.
    void Command(UINT id) { frame->OnCmdMsg(id, nullptr); }
    bool Enabled(UINT id)
    {
        // The frame fills this object in instead of running the command, so asking whether New is
        // enabled creates no design.
        CCmdUI ui(id);
        frame->OnCmdMsg(id, &ui);
        return ui.m_enabled;
    }
    // Starts a new design and draws a text, a hole and a barcode, in this order. Tests rely on the
    // resulting indices 0, 1 and 2. The design is modified afterwards, so New or Open will ask
    // about saving.
    void DrawThree()
    {
        Command(33605);
        ASSERT_TRUE(Layout());
        // Each command arms the insert tool for one drag only; the tool is off again after the
        // insert, so every drag below has its own command first.
        Command(33610);
        // On the 6 by 4 inch design this makes a text of about 1.8 by 0.8 inches, give or take the
        // rounding to canvas pixels.
        Drag(&Canvas(), At(0.1, 0.1), At(0.4, 0.3));
        Command(33612);
        Drag(&Canvas(), At(0.5, 0.1), At(0.9, 0.6));
        Command(33611);
        Drag(&Canvas(), At(0.1, 0.6), At(0.45, 0.9));
        ProcessEvents();
    }

    // A folder of its own for each test, removed with its contents when the fixture goes.
    QTemporaryDir dir;
    QWidget* host = nullptr;
    // Owned by the fixture and deleted in TearDown.
    CDesignFrame* frame = nullptr;
};

TEST_F(DesignFrameTest, ThreeElementsDrawnMovedUndoneRedoneSavedAndReopened)
{
    DrawThree();
    ComPtr<jvxImage::IComposite> layout = Layout();
    std::vector<Placed> drawn = Contents(layout.Get());
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].kind, kToolText);
    EXPECT_EQ(drawn[1].kind, kToolHole);
    EXPECT_EQ(drawn[2].kind, kToolBarcode);
    // Drawing the last element has ended insert mode, so the next drag moves an element instead of
    // drawing one.
    EXPECT_EQ(frame->View()->InsertTool(), 0);
    EXPECT_TRUE(frame->GetDesignInstance()->IsModified());

    // A move of the barcode by mouse is one undo step.
    const std::vector<Placed> beforeMove = Contents(layout.Get());
    // The press lands near the barcode's centre (it spans 0.1 to 0.45 by 0.6 to 0.9), so it grabs
    // the element itself. The drag moves it right by a tenth of the layout, about 0.6 inches.
    Drag(&Canvas(), At(0.27, 0.75), At(0.37, 0.8));
    ProcessEvents();
    const std::vector<Placed> moved = Contents(layout.Get());
    // Only the direction is checked, as the exact distance depends on the size of a canvas pixel.
    // The snapshot taken here is then the reference for redo and for the reopened file.
    EXPECT_GT(moved[2].frame.x, beforeMove[2].frame.x);
    ASSERT_TRUE(Enabled(57643));
    // 57643 is undo and 57644 redo. The layout is fetched again after each, as neither promises to
    // keep the same object.
    Command(57643);
    ExpectSame(Contents(Layout().Get()), beforeMove);
    Command(57644);
    ExpectSame(Contents(Layout().Get()), moved);

    const QString path = dir.filePath(QStringLiteral("three.ptd"));
    // The answer is queued before the command, which blocks in the file dialog until it gets one.
    // Verify then checks that the expected dialog really came up.
    ui.ExpectChooseFile(true, path);
    Command(33607);
    ui.Verify();
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(frame->GetDesignInstance()->IsModified());
    const QString output = QString::fromLocal8Bit(qgetenv("PW_TEST_OUTPUT"));
    if (!output.isEmpty() && QDir().mkpath(output))
        frame->grab().save(output + QStringLiteral("/designer-three.png"));

    // Drops the design first, so that what is compared below can only come from the file.
    frame->SetDesign(nullptr);
    EXPECT_FALSE(Layout());
    ui.ExpectChooseFile(true, path);
    Command(33606);
    ui.Verify();
    ASSERT_TRUE(Layout());
    ExpectSame(Contents(Layout().Get()), moved);
    // The barcode's content has to survive the file as well, not just its kind and frame.
    EXPECT_EQ(
        ElementProperty(ComPtr<IUnknown>(ItemOf(Layout().Get(), 2)).As<jvxImage::IDesignElement>().Get(),
                        QStringLiteral("text")),
        QStringLiteral("12345678"));
}

TEST_F(DesignFrameTest, InsertingRunsTheKindsDialogCancelInsertsNothingAndOkInsertsWhatWasTyped)
{
    ResetInsertDialogs(); // the real dialogs, answered as a user does
    Command(33605);
    ASSERT_TRUE(Layout());
    // The text dialog: what is typed into its text control, then OK or Cancel clicked.
    auto answerText = [&](const QString& typed, bool ok)
    {
        // Armed before the drag, because the drag does not return until the dialog it opens has
        // been closed.
        WhenModal(
            [typed, ok](QWidget* modal)
            {
                auto* dialog = dynamic_cast<CDesignEditTextDlg*>(modal);
                ASSERT_TRUE(dialog);
                // A new text starts empty; text left from the cancelled insert would show up here
                // at the second round.
                EXPECT_TRUE(dialog->TextControl()->toPlainText().isEmpty());
                TypeText(dialog->TextControl(), typed);
                auto* buttons = dialog->findChild<QDialogButtonBox*>();
                ASSERT_TRUE(buttons);
                // Clicking the real button takes the same path as a user, including whatever the
                // dialog does on OK or Cancel.
                buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
            });
    };
    Command(33610);
    answerText(QStringLiteral("Cancelled"), false);
    Drag(&Canvas(), At(0.1, 0.1), At(0.4, 0.3));
    ProcessEvents();
    EXPECT_TRUE(Contents(Layout().Get()).empty());
    EXPECT_EQ(frame->View()->InsertTool(), 0); // insert mode ends also on Cancel
    // A cancelled insert leaves no undo step either, so undo has nothing to take back.
    EXPECT_FALSE(frame->View()->Undo().CanUndo());

    Command(33610);
    answerText(QStringLiteral("Class of 2027"), true);
    Drag(&Canvas(), At(0.15, 0.12), At(0.45, 0.32)); // not where the last press was: no double click
    ProcessEvents();
    ASSERT_EQ(Contents(Layout().Get()).size(), 1u);
    ComPtr<jvxImage::IDesignElement> text = ItemOf(Layout().Get(), 0).As<jvxImage::IDesignElement>();
    EXPECT_EQ(ElementProperty(text.Get(), QStringLiteral("text")), QStringLiteral("Class of 2027"));
    // The face and scale were not typed: they are the defaults a new text gets from its dialog.
    EXPECT_EQ(ElementProperty(text.Get(), QStringLiteral("face")), QStringLiteral("Times New Roman"));
    EXPECT_EQ(ElementProperty(text.Get(), QStringLiteral("scale")), QStringLiteral("0.85"));
    // The element just inserted becomes the selection.
    EXPECT_EQ(frame->View()->SelectedIndices(), (std::vector<LONG>{0}));
    EXPECT_TRUE(frame->View()->Undo().CanUndo());

    // A hole through its dialog gets its empty "image" and starts fitted; a page area has no
    // dialog at all.
    Command(33612);
    WhenModal(
        [](QWidget* modal)
        {
            auto* dialog = qobject_cast<QDialog*>(modal);
            ASSERT_TRUE(dialog);
            dialog->accept();
        });
    Drag(&Canvas(), At(0.5, 0.1), At(0.9, 0.6));
    ProcessEvents();
    ASSERT_EQ(Contents(Layout().Get()).size(), 2u);
    ComPtr<jvxImage::IDesignElement> hole = ItemOf(Layout().Get(), 1).As<jvxImage::IDesignElement>();
    BSTR image = nullptr;
    // The return code matters here: SysStringLen gives 0 for a null string too, so the length
    // alone could not tell an empty property from one never set.
    EXPECT_EQ(hole->GetProperty(u"image", &image), S_OK); // set, and empty
    EXPECT_EQ(SysStringLen(image), 0u);
    // The string returned by GetProperty belongs to the caller.
    SysFreeString(image);
    // Placement "1" is fit; the Fill command sets "2".
    EXPECT_EQ(ElementProperty(hole.Get(), QStringLiteral("placement")), QStringLiteral("1"));
    // The tool is set directly on the view here, without a command. No answer is armed, so a
    // dialog opening for this kind would leave the test waiting.
    frame->View()->SetInsertTool(kToolPage);
    Drag(&Canvas(), At(0.1, 0.6), At(0.3, 0.9));
    ProcessEvents();
    ASSERT_EQ(Contents(Layout().Get()).size(), 3u);
    EXPECT_EQ(Contents(Layout().Get())[2].kind, kToolPage);
}

TEST_F(DesignFrameTest, ASaveThatFailsKeepsTheDesignOpenAndModified)
{
    DrawThree();
    // A folder that cannot take the file: its name is a plain file's.
    const QString blocked = dir.filePath(QStringLiteral("not-a-folder"));
    // With a plain file called not-a-folder, the path not-a-folder/three.ptd cannot be created, so
    // the save fails on opening its target.
    QFile plain(blocked);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    ui.ExpectChooseFile(true, blocked + QStringLiteral("/three.ptd"));
    // The failure is reported in one message box, which comes after the file dialog.
    ui.ExpectMessageBox(IDOK);
    Command(33607);
    ui.Verify();
    ASSERT_TRUE(frame->GetDesign());
    EXPECT_TRUE(frame->GetDesignInstance()->IsModified());
    // The failed save must not have closed the template or cleared the modified mark; both would
    // lose the user's work at the next close.
    EXPECT_TRUE(frame->Template()->IsOpen());
    EXPECT_EQ(Contents(Layout().Get()).size(), 3u);
    // The design is still there to be saved elsewhere.
    const QString path = dir.filePath(QStringLiteral("three.ptd"));
    ui.ExpectChooseFile(true, path);
    // This command asks for a file again, so the same design can go to another place after the
    // failure.
    Command(33608);
    ui.Verify();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(frame->GetDesignInstance()->IsModified());
}

TEST_F(DesignFrameTest, CloseAndCompactReplacesTheFileOrLeavesItUntouched)
{
    DrawThree();
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    const QString path = dir.filePath(QStringLiteral("sub/compact.ptd"));
    ui.ExpectChooseFile(true, path);
    Command(33607);
    ui.Verify();
    // Saved once, a new design has a file to compact.
    EXPECT_TRUE(Enabled(33661));
    // The design was just saved, so opening brings up the file dialog at once, without the
    // question about unsaved changes.
    ui.ExpectChooseFile(true, path);
    Command(33606);
    ui.Verify();
    EXPECT_TRUE(Enabled(33661));
    // Compacting closes the design and writes the smaller copy beside the file under the extra
    // ending .cmp. Afterwards only the file itself may remain, and it must open again with its
    // three elements.
    Command(33661);
    EXPECT_FALSE(frame->GetDesign());
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".cmp")));
    ASSERT_TRUE(QFileInfo::exists(path));
    ui.ExpectChooseFile(true, path);
    Command(33606);
    ui.Verify();
    ASSERT_EQ(Contents(Layout().Get()).size(), 3u);

    // The compacted copy cannot be made (its name is taken by a folder): the compact fails
    // with a message and the template stays as it was.
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // The bytes before the failing compact are kept, to show afterwards that the file was not
    // touched at all.
    const QByteArray bytes = original.readAll();
    original.close();
    // The folder gets a subfolder so that it is not empty: an empty one could be removed to make
    // room for the copy, and the compact would succeed.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral(".cmp/inside")));
    ui.ExpectMessageBox(IDOK);
    Command(33661);
    ui.Verify();
    // The design is closed even though the compact failed; only the file stays as it was.
    EXPECT_FALSE(frame->GetDesign());
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
}

TEST_F(DesignFrameTest, WithoutADesignEveryDesignCommandIsOff)
{
    // Save, Cut and Paste style commands and the options alike need a design; without one each of
    // them must report itself disabled.
    for (UINT id : {33607u, 33608u, 33661u, 33643u, 33610u, 33612u, 57643u, 57637u, 33658u, 33619u})
        EXPECT_FALSE(Enabled(id)) << id;
    // New is the way out of the empty state, so it stays enabled, and the commands checked next
    // come on once it has run.
    EXPECT_TRUE(Enabled(33605));
    Command(33605);
    EXPECT_TRUE(Enabled(33643));
    EXPECT_TRUE(Enabled(33610));
    EXPECT_FALSE(Enabled(33661)); // a new design has no file to compact
    EXPECT_TRUE(Enabled(33619));  // kind 2 allows orientation versions
    EXPECT_FALSE(Enabled(34901)); // and no preview version
}

TEST_F(DesignFrameTest, UnsavedChangesAreAskedAboutBeforeTheDesignIsReplaced)
{
    DrawThree();
    // Kept only to compare identity: the same pointer after a command means that the design was
    // not replaced.
    CDesign* drawn = frame->GetDesign();
    ui.ExpectMessageBox(IDCANCEL, QStringLiteral("Template design has not been saved. Save?"));
    Command(33605);
    ui.Verify();
    EXPECT_EQ(frame->GetDesign(), drawn);

    // Yes on a design never saved asks for a file; cancelling that keeps the design.
    ui.ExpectMessageBox(IDYES);
    // Cancelling the file dialog counts as cancelling the whole command, so New must not go on to
    // throw the unsaved design away.
    ui.ExpectChooseFile(false);
    Command(33605);
    ui.Verify();
    EXPECT_EQ(frame->GetDesign(), drawn);

    ui.ExpectMessageBox(IDNO);
    Command(33605);
    ui.Verify();
    EXPECT_NE(frame->GetDesign(), drawn);
    // The three drawn elements are gone, which shows that the layout now on view is the new
    // design's.
    EXPECT_EQ(Contents(Layout().Get()).size(), 0u);
    EXPECT_TRUE(frame->CanCloseDesign()); // nothing changed in the new one
}

TEST_F(DesignFrameTest, OpeningAFileThatIsNoTemplateSaysSoAndKeepsTheDesign)
{
    DrawThree();
    CDesign* drawn = frame->GetDesign();
    const QString path = dir.filePath(QStringLiteral("junk.ptd"));
    QFile junk(path);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a template at all");
    junk.close();
    // The expectations follow the order of the dialogs: the question about unsaved changes, the
    // file choice, then the error. Answering No gives up the changes only if the open succeeds, so
    // after the error the old design is still there.
    ui.ExpectMessageBox(IDNO);
    ui.ExpectChooseFile(true, path);
    ui.ExpectMessageBox(IDOK, QStringLiteral("Cannot open template file!"));
    Command(33606);
    ui.Verify();
    EXPECT_EQ(frame->GetDesign(), drawn);
}

TEST_F(DesignFrameTest, CutPasteAndAlignOfSeveralElementsAreOneUndoStepEach)
{
    DrawThree();
    CDesignImageView& view = *frame->View();
    // The undo position runs in a ring of 32, so the tests compare it modulo 32. From a start of
    // 31, for example, the first step leaves it at 0.
    const int start = view.Undo().Current();
    // The text and the barcode, two elements apart in the order, so a cut that handled them singly
    // would take two steps.
    view.SelectIndices({0, 2});
    ASSERT_TRUE(Enabled(57635));
    Command(57635); // Cut
    EXPECT_EQ(Contents(Layout().Get()).size(), 1u);
    EXPECT_EQ(view.Undo().Current(), (start + 1) % 32);
    ASSERT_TRUE(Enabled(57637));
    Command(57637); // Paste
    Command(57637); // and again: two more independent copies
    ASSERT_EQ(Contents(Layout().Get()).size(), 5u);
    EXPECT_EQ(view.Undo().Current(), (start + 3) % 32);
    LONG distinct = 0;
    // Compares every pair of the four pasted elements, 4 * 3 / 2 = 6 pairs. All six must be
    // different objects; pasting twice from shared objects would make an edit of one copy change
    // another.
    for (LONG i = 1; i < 5; ++i)
        for (LONG j = i + 1; j < 5; ++j)
            distinct +=
                CompareComIdentity(ItemOf(Layout().Get(), i).Get(), ItemOf(Layout().Get(), j).Get()) != 0;
    EXPECT_EQ(distinct, 6);

    // After the cut the hole is element 0. It is named last, and it is the one that the others
    // line up with.
    view.SelectIndices({1, 2, 0});
    ASSERT_TRUE(Enabled(33664));
    Command(33664); // Align left on the hole
    EXPECT_EQ(view.Undo().Current(), (start + 4) % 32);
    const std::vector<Placed> aligned = Contents(Layout().Get());
    // Frames hold their centres, so the left sides are worked out before they are compared; the
    // centres differ when the widths do.
    EXPECT_DOUBLE_EQ(aligned[1].frame.x - aligned[1].frame.width / 2,
                     aligned[0].frame.x - aligned[0].frame.width / 2);
    // Selecting without changing anything records nothing.
    view.SelectIndices({3});
    EXPECT_EQ(view.Undo().Current(), (start + 4) % 32);
    // Two undos take back the alignment and the second paste: 5 elements become 3, and the
    // position goes from start + 4 to start + 2.
    Command(57643);
    Command(57643);
    EXPECT_EQ(Contents(Layout().Get()).size(), 3u);
    EXPECT_EQ(view.Undo().Current(), (start + 2) % 32);
}

TEST_F(DesignFrameTest, TheDeleteKeyDeletesTheSelection)
{
    DrawThree();
    frame->View()->SelectIndices({1});
    // Sent to the canvas as a key press, so this covers the keyboard path and not just the command
    // behind it.
    SendKey(&Canvas(), Qt::Key_Delete);
    ProcessEvents();
    const std::vector<Placed> left = Contents(Layout().Get());
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].kind, kToolText);
    // The barcode has moved up from index 2 to 1, keeping the order of what is left.
    EXPECT_EQ(left[1].kind, kToolBarcode);
}

TEST_F(DesignFrameTest, TheToolsBarShowsTheSelectedFrameAndAppliesATypedSizeAsOneStep)
{
    DrawThree();
    CDesignToolsDlg& tools = *frame->ToolsBar();
    CDesignImageView& view = *frame->View();
    view.SelectIndices({1});
    // Mode 1 means that the fields show the one selected element; with two selected the mode is 0.
    ASSERT_EQ(tools.Mode(), 1);
    const jvxImage::TJvxFrame hole = Contents(Layout().Get())[1].frame;
    // Field 0 is the left side, not the centre that the frame stores, and field 2 is the width.
    // Both are shown with at most three decimals.
    EXPECT_EQ(tools.Field(0)->text(), FormatLength(hole.x - hole.width / 2, 3));
    EXPECT_EQ(tools.Field(2)->text(), FormatLength(hole.width, 3));
    EXPECT_EQ(tools.NudgeField(0)->text(), QStringLiteral("0.1"));
    EXPECT_FALSE(tools.ApplyButton()->isEnabled());

    const int before = view.Undo().Current();
    tools.Field(0)->setFocus();
    // Selects the old text so that typing replaces it instead of adding to it.
    tools.Field(0)->selectAll();
    TypeText(tools.Field(0), QStringLiteral("1.5"));
    tools.Field(2)->selectAll();
    TypeText(tools.Field(2), QStringLiteral("2"));
    EXPECT_TRUE(tools.ApplyButton()->isEnabled());
    // Return applies all edited fields together, so a new left side and a new width make one undo
    // step.
    SendKey(tools.Field(2), Qt::Key_Return);
    ProcessEvents();
    const jvxImage::TJvxFrame applied = Contents(Layout().Get())[1].frame;
    // The new centre follows from both typed values: left 1.5 plus half of the width 2 gives 2.5.
    EXPECT_DOUBLE_EQ(applied.width, 2);
    EXPECT_DOUBLE_EQ(applied.x, 2.5); // the left side at 1.5
    EXPECT_EQ(view.Undo().Current(), (before + 1) % 32);

    // Millimetres: the texts are converted, nothing is applied.
    tools.Units()->setCurrentIndex(1);
    // Qt sends activated only when a user picks an entry, not for setCurrentIndex, so the signal
    // is raised by hand.
    QMetaObject::invokeMethod(tools.Units(), "activated", Q_ARG(int, 1));
    // 2 inches are 50.8 mm. The nudge step of 0.1 inch is 2.54 mm and is shown as 2.5. The layout
    // itself keeps its inches.
    EXPECT_EQ(tools.Field(2)->text(), QStringLiteral("50.8"));
    EXPECT_EQ(tools.NudgeField(0)->text(), QStringLiteral("2.5"));
    EXPECT_DOUBLE_EQ(Contents(Layout().Get())[1].frame.width, 2);

    // Two selected elements leave the fields empty and the bar disabled.
    view.SelectIndices({0, 1});
    EXPECT_EQ(tools.Mode(), 0);
    EXPECT_TRUE(tools.Field(2)->text().isEmpty());
    EXPECT_FALSE(tools.Units()->isEnabled());
}

TEST_F(DesignFrameTest, FillFitAndStretchSetTheHolesModeAsOneStep)
{
    DrawThree();
    CDesignImageView& view = *frame->View();
    view.SelectIndices({0});
    EXPECT_FALSE(Enabled(33628)); // a text shows no image
    view.SelectIndices({1});
    // Queried directly instead of through Enabled, because the check mark is needed as well.
    CCmdUI fit(33629);
    frame->OnCmdMsg(33629, &fit);
    EXPECT_TRUE(fit.m_enabled);
    EXPECT_EQ(fit.m_check, 1); // a new hole fits its image
    const int before = view.Undo().Current();
    Command(33628);
    EXPECT_EQ(ElementProperty(ItemOf(Layout().Get(), 1).As<jvxImage::IDesignElement>().Get(),
                              QStringLiteral("placement")),
              QStringLiteral("2"));
    EXPECT_EQ(view.Undo().Current(), (before + 1) % 32);
    // Changing the mode keeps the hole selected, so the menu goes on showing the state of the same
    // element.
    EXPECT_EQ(view.SelectedIndices(), (std::vector<LONG>{1}));
    CCmdUI fill(33628);
    frame->OnCmdMsg(33628, &fill);
    EXPECT_EQ(fill.m_check, 1);
}

TEST_F(DesignFrameTest, AGraphicIsInsertedFromAChosenPictureFile)
{
    Command(33605);
    const QString picture = dir.filePath(QStringLiteral("logo.png"));
    // An uneven size of 40 by 20, so that swapped width and height would be noticed at the end.
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(picture));
    // Cancelling the file dialog inserts nothing and ends insert mode.
    Command(33609);
    ui.ExpectChooseFile(false);
    Drag(&Canvas(), At(0.1, 0.1), At(0.3, 0.3));
    ui.Verify();
    EXPECT_EQ(Contents(Layout().Get()).size(), 0u);
    EXPECT_EQ(frame->View()->InsertTool(), 0);

    Command(33609);
    ui.ExpectChooseFile(true, picture);
    // Stands in for the mask dialog that follows the choice of a picture and accepts it. An empty
    // runner afterwards restores the normal behaviour for later inserts.
    CDesignImageView::SetBitmapMaskDialogRunner([](QWidget*, jvxImage::IBitmap*) { return true; });
    Drag(&Canvas(), At(0.5, 0.5), At(0.7, 0.7)); // elsewhere, or the press counts as a double click
    CDesignImageView::SetBitmapMaskDialogRunner({});
    ui.Verify();
    ASSERT_EQ(Contents(Layout().Get()).size(), 1u);
    ComPtr<jvxImage::IImage> image = ItemOf(Layout().Get(), 0).As<jvxImage::IImage>();
    ASSERT_TRUE(image);
    LONG width = 0, height = 0;
    // The size in pixels must be that of the chosen file, which shows that the picture itself was
    // loaded.
    image->GetPixelSize(&width, &height);
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 20);
}

// While the dialog of a fresh insert is open, the dragged area shows the layout, not the
// inverted rubber band.
TEST_F(DesignFrameTest, TheLayoutShowsBehindTheDialogOfAFreshInsert)
{
    Command(33605);
    ASSERT_TRUE(Layout());
    ProcessEvents();
    // The centre of the area dragged below (0.1 to 0.5 by 0.3 to 0.7), so the rubber band covers
    // this pixel.
    const POINT middle = At(0.3, 0.5);
    const COLORREF before = PixelOf(&Canvas(), middle.x, middle.y);
    COLORREF during = 0;
    bool asked = false;
    // Runs in place of the dialog, at the moment when a real one would be open, and samples the
    // canvas there. It refers to locals of this test, so it has to be cleared before they go.
    // Returning false cancels the insert.
    CDesignImageView::SetElementDialogRunner(
        [&](QWidget*, jvxImage::IDesignElement*, LONG kind)
        {
            asked = kind == kToolBarcode;
            during = PixelOf(&Canvas(), middle.x, middle.y);
            return false;
        });
    Command(33611);
    Drag(&Canvas(), At(0.1, 0.3), At(0.5, 0.7));
    ProcessEvents();
    CDesignImageView::SetElementDialogRunner({});
    // Without this, a runner that was never called would be reported as a wrong colour.
    ASSERT_TRUE(asked);
    EXPECT_EQ(during, before);
    EXPECT_EQ(PixelOf(&Canvas(), middle.x, middle.y), before);
}

TEST_F(DesignFrameTest, ADoubleClickEditsTheElementInItsDialogAsOneStepAndCancelChangesNothing)
{
    DrawThree();
    CDesignImageView& view = *frame->View();
    bool accept = false;
    LONG seenKind = 0;
    // Builds the real dialog on the copy handed in and edits it without showing it. The return
    // value decides whether the copy takes the element's place or is dropped.
    CDesignImageView::SetElementDialogRunner(
        [&](QWidget*, jvxImage::IDesignElement* copy, LONG kind)
        {
            seenKind = kind;
            // The real dialog on the copy: a refused size, then a size and a colour.
            CDesignEditTextDlg dialog;
            dialog.SetTextImage(copy, 0);
            // setText does not emit textEdited, which Qt keeps for typing, so the signal is sent
            // by hand after each change. The refused "abc" must not stop the valid 2.5 that
            // follows.
            dialog.SizeEdit()->setText(QStringLiteral("abc"));
            emit dialog.SizeEdit()->textEdited(QStringLiteral("abc"));
            dialog.SizeEdit()->setText(QStringLiteral("2.5"));
            emit dialog.SizeEdit()->textEdited(QStringLiteral("2.5"));
            CharFormat colour;
            colour.mask = TextFormatMask::Colour;
            colour.colour = 0xFF0000;
            dialog.ApplyFormat(colour);
            if (!accept)
                return false;
            dialog.accept();
            return true;
        });
    // Fetches the element at index 0 each time, since an accepted edit puts another object there.
    auto text = [&] { return ItemOf(Layout().Get(), 0).As<jvxImage::IDesignElement>(); };
    // Holding a reference keeps the old text alive, so its address cannot be reused and a
    // differing pointer below really means a different element.
    const ComPtr<jvxImage::IDesignElement> placed = text();

    view.SelectIndices({0, 1});
    view.OnDblClick();
    EXPECT_EQ(seenKind, 0); // two selected: nothing

    view.SelectIndices({0});
    const int before = view.Undo().Current();
    view.OnDblClick();
    EXPECT_EQ(seenKind, kToolText);
    // The dialog had already changed its copy by the time it was cancelled, so the placed element
    // staying without a size proves that the edits went to the copy.
    EXPECT_EQ(text().Get(), placed.Get()); // cancelled: the same element, untouched
    EXPECT_TRUE(ElementProperty(placed.Get(), QStringLiteral("size")).isEmpty());
    EXPECT_EQ(view.Undo().Current(), before);

    accept = true;
    Command(33636); // "Object Attributes" does what the double click does
    EXPECT_NE(text().Get(), placed.Get());
    EXPECT_EQ(ElementProperty(text().Get(), QStringLiteral("size")), QStringLiteral("2.5"));
    EXPECT_EQ(ElementProperty(text().Get(), QStringLiteral("colour")), QString::number(0xFF0000));
    // A property that the dialog was not asked to change is carried over to the replacement.
    EXPECT_EQ(ElementProperty(text().Get(), QStringLiteral("scale")), QStringLiteral("0.85"));
    EXPECT_EQ(view.Undo().Current(), (before + 1) % 32);
    EXPECT_EQ(view.SelectedIndices(), (std::vector<LONG>{0}));

    Command(57643); // undo brings the old text back
    EXPECT_TRUE(ElementProperty(text().Get(), QStringLiteral("size")).isEmpty());
    CDesignImageView::SetElementDialogRunner({});
}

TEST_F(DesignFrameTest, SetEffectsPreviewsEachChangeAndCancelPutsTheOldEffectsBack)
{
    DrawThree();
    CDesignImageView& view = *frame->View();
    // Reads the effects from the current layout at each call, so it can be used from inside the
    // dialog runner and after undo.
    auto effectCount = [&](LONG index)
    {
        ComPtr<jvxImage::IEffects> list;
        Layout()->GetItemEffects(index, list.ReleaseAndGetAddressOf());
        LONG count = 0;
        list->GetCount(&count);
        return count;
    };
    bool accept = false;
    LONG previewed = -1;
    LayoutSize madeFor;
    // Plays the part of the dialog: it switches the shadow on, calls the change callback as the
    // dialog does on each edit, and counts the effects on the layout before answering.
    SetEffectsDialogRunner(
        [&](CDesignEffects& effects, void*, void (*changed)(void*), void* context)
        {
            madeFor = effects.Size();
            effects.dropShadow.on = true;
            changed(context);
            previewed = effectCount(1); // the change is on the layout at once
            return accept;
        });
    view.SelectIndices({1});
    Command(34720);
    // The effects are made for the hole's frame, not for the whole layout.
    const jvxImage::TJvxFrame hole = FrameAt(Layout().Get(), 1);
    EXPECT_EQ(madeFor.unit, hole.units);
    EXPECT_DOUBLE_EQ(madeFor.width, hole.width);
    EXPECT_DOUBLE_EQ(madeFor.height, hole.height);
    EXPECT_EQ(previewed, 1);
    // The preview had put the shadow on the layout, so cancelling has to take it off again and not
    // merely skip the last step.
    EXPECT_EQ(effectCount(1), 0); // cancelled: the old effects (none)

    accept = true;
    const int before = view.Undo().Current();
    Command(34720);
    EXPECT_EQ(effectCount(1), 1);
    // Previews record nothing: however often the callback ran, accepting adds a single undo step.
    EXPECT_EQ(view.Undo().Current(), (before + 1) % 32);
    Command(57643); // undo: the element without its shadow
    EXPECT_EQ(effectCount(1), 0);
    Command(57644);
    EXPECT_EQ(effectCount(1), 1);

    // Copy Effects from the hole, Paste Effects onto the text and the barcode.
    view.SelectIndices({1});
    Command(34721);
    view.SelectIndices({0, 2});
    // The selection is changed between copy and paste, so the copied effects must not depend on
    // the hole staying selected.
    Command(34722);
    EXPECT_EQ(effectCount(0), 1);
    EXPECT_EQ(effectCount(2), 1);
    SetEffectsDialogRunner({});
}

TEST_F(DesignFrameTest, DesignPropertiesWriteTheHeaderTextsOnOkOnly)
{
    Command(33605);
    CDesignTemplate* design = frame->Template();
    ASSERT_TRUE(design);
    design->key = QStringLiteral("K1");
    // Cleared so that the modified mark checked below can only come from the dialog.
    frame->GetDesignInstance()->SetModified(false);
    auto answer = [&](bool ok)
    {
        // Command blocks inside the dialog, so the answer is scheduled first and runs in the
        // dialog's own event loop. A single shot is enough here, as no drag processes events
        // before the dialog opens.
        QTimer::singleShot(
            0,
            [ok]
            {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                ASSERT_TRUE(dialog);
                dialog->findChild<QLineEdit*>(QStringLiteral("3413"))->setText(QStringLiteral("A;B"));
                dialog->findChild<QLineEdit*>(QStringLiteral("3092"))->clear();
                dialog->findChild<QCheckBox*>(QStringLiteral("3402"))->setChecked(true);
                ok ? dialog->accept() : dialog->reject();
            });
        Command(33623);
    };
    // All three controls were changed before the cancel, so every header value must still be the
    // old one.
    answer(false);
    EXPECT_EQ(design->key, QStringLiteral("K1"));
    EXPECT_TRUE(design->itemTags.isEmpty());
    EXPECT_FALSE(design->component);
    EXPECT_FALSE(frame->GetDesignInstance()->IsModified());
    answer(true);
    EXPECT_EQ(design->itemTags, QStringLiteral("A;B")); // as typed, not split
    EXPECT_TRUE(design->key.isEmpty());
    EXPECT_TRUE(design->component);
    EXPECT_TRUE(frame->GetDesignInstance()->IsModified());
}

TEST(DesignNewDlgTest, EachButtonChoosesItsKind)
{
    const std::pair<const char*, int> buttons[] = {
        {"3078", 0}, {"3080", 2}, {"3105", 5}, {"3081", 10}, {"4226", 13}};
    // A new dialog for each button, so that the result and kind of one round cannot pass for those
    // of the next.
    for (auto [id, kind] : buttons)
    {
        CDesignNewDlg dialog;
        dialog.findChild<QPushButton*>(QString::fromLatin1(id))->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << id;
        EXPECT_EQ(dialog.Kind(), kind) << id;
    }
}

TEST_F(DesignFrameTest, AFrameWithoutAFixedKindAsksForTheKindAndCancelMakesNothing)
{
    // A second frame on the same host, with its own window number beside the fixture's. The kind
    // of -1 leaves the choice to the user.
    auto* free = new CDesignFrame(5, 512, -1);
    ASSERT_TRUE(free->Create(host, RECT{0, 0, 900, 700}, 0xE901));
    auto answer = [&](const char* id)
    {
        QTimer::singleShot(0,
                           [id]
                           {
                               auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                               ASSERT_TRUE(dialog);
                               if (id)
                                   dialog->findChild<QPushButton*>(QString::fromLatin1(id))->click();
                               else
                                   dialog->reject();
                           });
        // Goes to this frame directly, because Command sends to the fixture's own frame, which has
        // a fixed kind.
        free->OnCmdMsg(33605, nullptr);
    };
    answer(nullptr);
    EXPECT_FALSE(free->GetDesign());
    answer("3078");
    ASSERT_TRUE(free->GetDesign());
    EXPECT_EQ(free->GetDesign()->GetKind(), 0);
    // TearDown knows only the fixture's frame, so this one is deleted here.
    delete free;
}

TEST_F(DesignFrameTest, ToolBarButtonsFollowTheUpdateRulesOfTheirCommands)
{
    QAction* rulers = frame->BarAction(33643);
    QAction* alignLeft = frame->BarAction(33664);
    QAction* text = frame->BarAction(33610);
    QAction* fit = frame->BarAction(33629);
    ASSERT_TRUE(rulers && alignLeft && text && fit);
    // Switched on while no design is open, so that the unchecked button below comes from the
    // missing design and not from the option.
    TheDesignerSettings().showRulers = true;
    frame->UpdateToolBars();
    // No design: the option is disabled and shown unchecked whatever its value.
    EXPECT_FALSE(rulers->isEnabled());
    EXPECT_FALSE(rulers->isChecked());
    EXPECT_FALSE(text->isEnabled());

    Command(33605);
    // Brings the buttons up to date by hand after a command sent straight to the frame; a click on
    // a button does this by itself.
    frame->UpdateToolBars();
    EXPECT_TRUE(rulers->isEnabled());
    EXPECT_TRUE(rulers->isChecked());
    EXPECT_TRUE(text->isEnabled());
    EXPECT_FALSE(text->isChecked());
    EXPECT_FALSE(alignLeft->isEnabled()); // nothing selected
    EXPECT_FALSE(fit->isEnabled());

    // A click on a button runs its command and shows the state it leaves.
    rulers->trigger();
    EXPECT_FALSE(TheDesignerSettings().showRulers);
    EXPECT_FALSE(rulers->isChecked());
    rulers->trigger();
    EXPECT_TRUE(TheDesignerSettings().showRulers);
    EXPECT_TRUE(rulers->isChecked());
    text->trigger();
    EXPECT_EQ(frame->View()->InsertTool(), kToolText);
    EXPECT_TRUE(text->isChecked());
    // The button works as a switch: a second click while its tool is armed turns insert mode off
    // without drawing.
    text->trigger();
    EXPECT_EQ(frame->View()->InsertTool(), 0);
    EXPECT_FALSE(text->isChecked());

    // A hole selected: Fit is enabled and checked, its fill mode.
    Command(33612);
    Drag(&Canvas(), At(0.2, 0.2), At(0.6, 0.7));
    ProcessEvents();
    frame->UpdateToolBars();
    EXPECT_TRUE(fit->isEnabled());
    EXPECT_TRUE(fit->isChecked());
    // Fit and Fill exclude each other for the selected hole, so only one of them is checked.
    EXPECT_FALSE(frame->BarAction(33628)->isChecked());
    EXPECT_EQ(rulers->toolTip(), QStringLiteral("Show Rulers"));
}

TEST_F(DesignFrameTest, TheBarsFitAWindowOf1200PixelsAndTheirLayoutIsKept)
{
    delete frame;
    // Null until the replacement exists, so that a failing check in between does not make TearDown
    // delete the old frame again.
    frame = nullptr;
    QWidget* wide = Host(1200, 800);
    auto* shown = new CDesignFrame(5, 512, 2);
    ASSERT_TRUE(shown->Create(wide, RECT{0, 0, 1200, 800}, 0xE900));
    shown->Activate();
    // Needed for the check below: a button inside a hidden window is never visible, so every bar
    // would seem to fit.
    wide->show();
    ProcessEvents();
    for (QToolBar* bar : shown->findChildren<QToolBar*>())
    {
        // Qt shows this extension button only when a bar is too narrow for its contents. A bar
        // that has none, or has it hidden, fits.
        auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        EXPECT_TRUE(!more || !more->isVisible()) << bar->objectName().toStdString() << " overflows";
    }
    const QString output = QString::fromLocal8Bit(qgetenv("PW_TEST_OUTPUT"));
    if (!output.isEmpty() && QDir().mkpath(output))
        shown->grab().save(output + QStringLiteral("/designer-bars-1200.png"));

    // The user moves the Layout bar to the left; the next frame shows it there.
    QToolBar* layoutBar = shown->findChild<QToolBar*>(QStringLiteral("toolbar619"));
    ASSERT_TRUE(layoutBar);
    // Moves the bar as dragging it would. The second frame is built only after this one is
    // deleted, as the layout is written then.
    shown->addToolBar(Qt::LeftToolBarArea, layoutBar);
    delete shown; // saves the bars' layout
    // Stored in the fixture's member, so TearDown deletes it.
    frame = new CDesignFrame(5, 512, 2);
    ASSERT_TRUE(frame->Create(host, RECT{0, 0, 900, 700}, 0xE900));
    QToolBar* again = frame->findChild<QToolBar*>(QStringLiteral("toolbar619"));
    ASSERT_TRUE(again);
    EXPECT_EQ(frame->toolBarArea(again), Qt::LeftToolBarArea);
    frame->addToolBar(Qt::TopToolBarArea, again); // the next tests start from the usual layout
}

TEST_F(DesignFrameTest, EditedCutMarksAreDrawnAtOnce)
{
    // A pack layout, which has cut marks.
    delete frame;
    // The size is set before the frame makes its design, since a new design takes the size stored
    // for its kind.
    SetDesignSize(0, LayoutSize{3, 8, 10, 0});
    frame = new CDesignFrame(5, 512, 0);
    ASSERT_TRUE(frame->Create(host, RECT{0, 0, 900, 700}, 0xE900));
    frame->Activate();
    Command(33605);
    ASSERT_TRUE(frame->GetDesign() && frame->GetDesign()->AllowsCutMarks());
    EXPECT_TRUE(Canvas().GetCutMarks().Marks().empty());
    // Armed before the command, which returns only after the dialog is closed.
    WhenModal(
        [](QWidget* modal)
        {
            auto* dialog = dynamic_cast<CDesignCutMarksDlg*>(modal);
            ASSERT_TRUE(dialog);
            dialog->OnNew();
            // The first cell of the row just added holds the mark's offset, as the check on the
            // canvas shows.
            dialog->Grid()->item(0, 0)->setText(QStringLiteral("2.5"));
            dialog->accept();
        });
    Command(33631);
    // One mark in the design and one on the canvas are checked apart, because the canvas holds a
    // list of its own that has to be refreshed after the edit.
    ASSERT_EQ(frame->GetDesign()->GetCutMarks()->Marks().size(), 1u);
    // The canvas draws the new marks, not the list it had before.
    ASSERT_EQ(Canvas().GetCutMarks().Marks().size(), 1u);
    EXPECT_NEAR(Canvas().GetCutMarks().Marks()[0].offset, 2.5, 1e-6);
    EXPECT_TRUE(frame->GetDesignInstance()->IsModified());
}

TEST_F(DesignFrameTest, ANewlyShownLayoutShowsItsNudgeStepsLimitedToItsSize)
{
    // Stored steps of 5 by 10 inches on a design of 6 by 4 inches, and of 5 by 1.
    const struct
    {
        double x, y;
        const char* shownX;
        const char* shownY;
    } cases[] = {{5, 10, "5", "4"}, {8, 1, "6", "1"}, {0.25, 0.5, "0.25", "0.5"}};
    // Each step is limited on its own axis: 5 by 10 on the 6 by 4 inch design becomes 5 by 4, and
    // 8 by 1 becomes 6 by 1. Smaller steps pass unchanged.
    for (const auto& c : cases)
    {
        // The stored steps are set before New, because the bar takes them over when the layout is
        // shown. No round modifies its design, so the next New asks nothing.
        TheDesignerSettings().nudgeAbsoluteUnits = 0;
        TheDesignerSettings().nudgeAbsoluteX = c.x;
        TheDesignerSettings().nudgeAbsoluteY = c.y;
        Command(33605);
        EXPECT_EQ(frame->ToolsBar()->NudgeField(0)->text(), QString::fromLatin1(c.shownX)) << c.x;
        EXPECT_EQ(frame->ToolsBar()->NudgeField(1)->text(), QString::fromLatin1(c.shownY)) << c.y;
    }
}

TEST_F(DesignFrameTest, ATextOverARedFillLeavesTheFillRedBesideItsGlyphsOnTheCanvas)
{
    Command(33605);
    ComPtr<jvxImage::IComposite> layout = Layout();
    ComPtr<jvxImage::IDesignElement> fill = MakeDesignElement(kToolFill);
    SetElementProperty(fill.Get(), QStringLiteral("color1"), QString::number(0x0000FF)); // red
    // Centre 3, 2 with a size of 6 by 4 covers the whole design.
    const jvxImage::TJvxFrame whole{kUnitInch, 3, 2, 6, 4, 0};
    ASSERT_EQ(layout->Insert(-1, fill.Get(), &whole), S_OK);
    ComPtr<jvxImage::IDesignElement> text = MakeDesignElement(kToolText);
    SetElementProperty(text.Get(), QStringLiteral("text"), QStringLiteral("MI"));
    const jvxImage::TJvxFrame middle{kUnitInch, 3, 2, 3, 1, 0}; // fractions 0.25-0.75 x 0.375-0.625
    ASSERT_EQ(layout->Insert(-1, text.Get(), &middle), S_OK);
    // The elements went straight into the layout, past the view and its tools, so the view has to
    // be told to show them.
    frame->View()->ShowCurrentLayout();
    ProcessEvents();
    const QImage shot = Canvas().grab().toImage();
    const QString output = QString::fromLocal8Bit(qgetenv("PW_TEST_OUTPUT"));
    if (!output.isEmpty() && QDir().mkpath(output))
        shot.save(output + QStringLiteral("/designer-text-over-red.png"));
    // Leaves a little room for colour rounding, but a shadow or a pale box behind the text would
    // fail it.
    auto red = [](QRgb p) { return qRed(p) > 230 && qGreen(p) < 25 && qBlue(p) < 25; };
    // Four points just inside the corners of the text's frame, 0.27 against its side at 0.25 for
    // instance, where the glyphs do not reach.
    for (auto [fx, fy] : {std::pair{0.27, 0.39}, {0.73, 0.39}, {0.27, 0.61}, {0.73, 0.61}})
    {
        const POINT p = At(fx, fy);
        EXPECT_TRUE(red(shot.pixel(int(p.x), int(p.y)))) << fx << ", " << fy;
    }
    int dark = 0;
    // The pixels of the text's frame. Pure red has a grey value of 87 in Qt's weighting (255 * 11
    // / 32), so with the limit of 60 the fill is not counted as dark.
    const POINT from = At(0.25, 0.375), to = At(0.75, 0.625);
    for (LONG y = from.y; y < to.y; ++y)
        for (LONG x = from.x; x < to.x; ++x)
            dark += qGray(shot.pixel(int(x), int(y))) < 60 ? 1 : 0;
    EXPECT_GT(dark, 200) << "the glyphs are drawn";
}
