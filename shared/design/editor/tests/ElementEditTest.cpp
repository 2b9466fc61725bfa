// The bitmap mask dialog on its own and on a picture element of a template: a picked colour, a
// mask picture, Reset, the Shift rules of the double click and of "Set Mask", the image file
// chooser's filter and folder, refused files, one undo step on OK, nothing on Cancel, and the
// mask kept by the saved template; character ranges of a text element edited and saved.
#include "shared/design/editor/BitmapMaskDlg.h"
#include "shared/design/editor/DesignEditTextDlg.h"
#include "shared/design/editor/DesignFrame.h"
#include "shared/design/editor/ElementCopy.h"
#include "shared/design/elements/DesignElements.h"

#include "shared/window/Keys.h"
#include "shared/window/testing/WindowTest.h"

#include "EditorTestSupport.h"

#include "platform/engine/Engine.h"
#include "shared/engine/qt/BitmapImage.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace
{
/// A picture whose left half is pure red and right half pure blue.
QImage RedBlue(int width, int height)
{
    // RGB32 has no alpha of its own, so a pixel that AlphaAt later reports as transparent got that
    // from a mask.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // At a width of 40 the columns 0 to 19 turn red and 20 to 39 stay blue, which is why the tests
    // probe x = 5 for red and x = 35 for blue.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

/// The alpha with which the bitmap's pixel is drawn (255 opaque).
int AlphaAt(jvxImage::IBitmap* bitmap, int x, int y)
{
    // The conversion to ARGB32 gives the pixel an alpha channel whichever format BitmapImage
    // returns.
    return qAlpha(jvxImage::BitmapImage(bitmap).convertToFormat(QImage::Format_ARGB32).pixel(x, y));
}

/// The bitmap a picture element shows.
ComPtr<jvxImage::IBitmap> BitmapOf(IUnknown* element)
{
    ComPtr<jvxImage::IImage> image = ComPtr<IUnknown>(element).As<jvxImage::IImage>();
    if (!image)
        return {};
    ComPtr<IUnknown> content;
    image->GetContent(content.ReleaseAndGetAddressOf());
    // Null when the content is something other than a bitmap, such as the vector graphic of an SVG
    // file.
    return content.As<jvxImage::IBitmap>();
}

/// A click in the middle of the left (red) half of the display rectangle.
POINT RedPoint(const CBitmapMaskDlg& dialog)
{
    const RECT r = dialog.DisplayRect();
    // A quarter of the width is the middle of the left half: a rectangle from 55 to 145 across and
    // 5 to 95 down gives the point 77, 50.
    return POINT{r.left + (r.right - r.left) / 4, (r.top + r.bottom) / 2};
}
} // namespace

// Runs the mask dialog without an editor around it. Each test gets a fresh 40 by 20 bitmap,
// because OK writes the mask into the very bitmap the dialog was given. The tests compare that
// bitmap with the dialog's working copy to tell what is only previewed from what is committed.
class BitmapMaskDlgTest : public WindowTest
{
protected:
    // Runs once before the first fixture object is built, so the engine's classes are registered
    // by the time the bitmap member is initialised.
    static void SetUpTestSuite() { jvxImage::RegisterEngineClasses(); }
    ComPtr<jvxImage::IBitmap> bitmap = jvxImage::BitmapFromImage(RedBlue(40, 20));
    QTemporaryDir dir;
};

// A square in a preview twice as wide as high is limited by the height, so both the fitting and
// the centring across show in the numbers.
TEST_F(BitmapMaskDlgTest, TheDisplayRectangleIsTheBitmapFittedInsideTheShrunkenPreview)
{
    ComPtr<jvxImage::IBitmap> square = jvxImage::BitmapFromImage(RedBlue(400, 400));
    CBitmapMaskDlg dialog(square.Get(), nullptr);
    dialog.Preview()->setFixedSize(200, 100);
    const RECT r = dialog.DisplayRect();
    // 180 by 90 after a twentieth off each side; the square fitted and centred in it.
    EXPECT_EQ(r.right - r.left, 90);
    EXPECT_EQ(r.bottom - r.top, 90);
    // The margin of 10 plus half of the 90 pixels left over across, 10 + 45; down there is nothing
    // left over, so the top is the margin of 5 alone.
    EXPECT_EQ(r.left, 55);
    EXPECT_EQ(r.top, 5);
}

// A pick has to change the working copy at once and the caller's bitmap only on OK, so both are
// probed at the same pixel before and after OnOK.
TEST_F(BitmapMaskDlgTest, APickedColourIsShownAtOnceAndReachesTheBitmapOnOkOnly)
{
    CBitmapMaskDlg dialog(bitmap.Get(), nullptr);
    ASSERT_TRUE(dialog.OnInitDialog());
    dialog.OnCtlLButtonDown(dialog.Preview(), 0, POINT{0, 0}); // outside the picture: ignored
    EXPECT_EQ(dialog.LastAction(), CBitmapMaskDlg::kNone);

    dialog.OnCtlLButtonDown(dialog.Preview(), 0, RedPoint(dialog));
    EXPECT_EQ(dialog.LastAction(), CBitmapMaskDlg::kMaskColour);
    EXPECT_EQ(dialog.MaskColour(), 255); // pure red: red in the low byte
    EXPECT_EQ(AlphaAt(dialog.Working().Get(), 5, 5), 0);
    EXPECT_EQ(AlphaAt(bitmap.Get(), 5, 5), 255); // the element's bitmap waits for OK
    // The screenshot is taken only when PW_TEST_OUTPUT names a folder; no check depends on it.
    const QString output = QString::fromLocal8Bit(qgetenv("PW_TEST_OUTPUT"));
    if (!output.isEmpty() && QDir().mkpath(output))
        dialog.grab().save(output + QStringLiteral("/bitmap-mask-dialog.png"));
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(AlphaAt(bitmap.Get(), 5, 5), 0);
    EXPECT_EQ(AlphaAt(bitmap.Get(), 35, 5), 255); // blue stays opaque
}

// Covers a bitmap that already carries a mask: OK with no action must keep it, while Reset
// followed by OK must remove it together with the colour just picked.
TEST_F(BitmapMaskDlgTest, ResetAfterAPickRemovesTheMaskAndOkWithoutActionChangesNothing)
{
    // The colour has red in its low byte, so 0xFF0000 is blue here, the reverse of Qt's own order.
    ASSERT_EQ(bitmap->SetMaskColor(0xFF0000), S_OK); // blue transparent
    {
        CBitmapMaskDlg dialog(bitmap.Get(), nullptr);
        ASSERT_TRUE(dialog.OnInitDialog());
        dialog.OnOK();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(AlphaAt(bitmap.Get(), 35, 5), 0);
    }
    // The bitmap still has its blue mask at this point, so the two final checks show that Reset
    // dropped the old mask as well as the red pick.
    CBitmapMaskDlg dialog(bitmap.Get(), nullptr);
    ASSERT_TRUE(dialog.OnInitDialog());
    dialog.OnCtlLButtonDown(dialog.Preview(), 0, RedPoint(dialog));
    dialog.Button(CBitmapMaskDlg::IDC_RESET)->click();
    EXPECT_EQ(dialog.LastAction(), CBitmapMaskDlg::kRemoveMask);
    EXPECT_EQ(AlphaAt(dialog.Working().Get(), 5, 5), 255);
    dialog.Button(IDOK)->click();
    EXPECT_EQ(AlphaAt(bitmap.Get(), 35, 5), 255);
    EXPECT_EQ(AlphaAt(bitmap.Get(), 5, 5), 255);

    CBitmapMaskDlg none(nullptr, nullptr);
    EXPECT_EQ(none.DoModal(), IDCANCEL); // no bitmap: ends at once
}

// A refusal has to leave the dialog as if no file had been chosen, which is why the same dialog
// then goes on to take a valid mask.
TEST_F(BitmapMaskDlgTest, AMaskFileThatIsNoPictureOrMissingIsRefusedAndAPictureIsTaken)
{
    const QString text = dir.filePath(QStringLiteral("notes.png"));
    // The name ends in .png but the content is text, so it is the loading that has to refuse the
    // file, not a look at the suffix.
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    const QString grey = dir.filePath(QStringLiteral("mask.png"));
    QImage half(40, 20, QImage::Format_Grayscale8);
    // Black on the left and white on the right: black makes the pixel transparent and white keeps
    // it opaque, as the checks at x = 5 and x = 35 show.
    half.fill(0);
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            half.setPixel(x, y, qRgb(255, 255, 255));
    ASSERT_TRUE(half.save(grey));

    CBitmapMaskDlg dialog(bitmap.Get(), nullptr);
    ASSERT_TRUE(dialog.OnInitDialog());
    for (const QString& refused : {text, dir.filePath(QStringLiteral("missing.png"))})
    {
        // The answers are queued before the click, because the chooser and the message box both
        // open and close while click() is running.
        ui.ExpectChooseFile(true, refused);
        ui.ExpectMessageBox(IDOK, QStringLiteral("Cannot load the mask picture"));
        dialog.Button(CBitmapMaskDlg::IDC_FROM_FILE)->click();
        ui.Verify();
        EXPECT_EQ(dialog.LastAction(), CBitmapMaskDlg::kNone) << refused.toStdString();
        EXPECT_EQ(AlphaAt(dialog.Working().Get(), 5, 5), 255);
    }
    ui.ExpectChooseFile(true, grey);
    dialog.Button(CBitmapMaskDlg::IDC_FROM_FILE)->click();
    ui.Verify();
    EXPECT_EQ(dialog.LastAction(), CBitmapMaskDlg::kMaskBitmap);
    EXPECT_EQ(AlphaAt(dialog.Working().Get(), 5, 5), 0);
    EXPECT_EQ(AlphaAt(bitmap.Get(), 5, 5), 255);
    dialog.OnOK();
    EXPECT_EQ(AlphaAt(bitmap.Get(), 5, 5), 0);
    EXPECT_EQ(AlphaAt(bitmap.Get(), 35, 5), 255);
}

// Drives a whole design frame through command numbers, mouse drags on the canvas and dialog
// runners that take the user's place. SetUp builds the frame and a red and blue picture file; a
// test then inserts one element, edits it, and looks at element 0 and at the position in the undo
// history. The runners are shared by all views, so TearDown has to clear them before the fixture
// they refer to is gone.
class ElementEditTest : public WindowTest
{
protected:
    static void SetUpTestSuite()
    {
        jvxImage::RegisterEngineClasses();
        InstallDesignFileDialog();
        SetDesignSize(2, LayoutSize{3, 6, 4, 0});
    }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The settings are global and may carry changes from an earlier test, so they start from
        // their defaults; with the grid off, a drag ends where the test put it.
        TheDesignerSettings() = DesignerSettings{};
        TheDesignerSettings().snapToGrid = false;
        host = Host(900, 700);
        AcceptInsertDialogs();
        frame = new CDesignFrame(5, 512, 2);
        ASSERT_TRUE(frame->Create(host, RECT{0, 0, 900, 700}, 0xE900));
        frame->Activate();
        ProcessEvents();
        picture = dir.filePath(QStringLiteral("logo.png"));
        ASSERT_TRUE(RedBlue(40, 20).save(picture));
    }
    void TearDown() override
    {
        ResetInsertDialogs();
        // The runner made by Answer holds a pointer to this fixture and would outlive it if it
        // stayed installed.
        CDesignImageView::SetBitmapMaskDialogRunner({});
        // Releases the Shift key that a test may have left held down.
        SetInputState(Qt::NoModifier, Qt::NoButton);
        delete frame;
        WindowTest::TearDown();
    }
    CImageCompositeCtrl& Canvas() { return frame->View()->Canvas(); }
    CDesignImageView& View() { return *frame->View(); }
    ComPtr<jvxImage::IComposite> Layout() { return View().GetCurrentLayout(); }
    // Looks the element up on each call, because an accepted edit puts a new object at index 0.
    ComPtr<jvxImage::IBitmap> Placed() { return BitmapOf(ItemOf(Layout().Get(), 0).Get()); }
    POINT At(double fx, double fy)
    {
        // The fractions run over the layout as it stands on the canvas: with a left edge of 100
        // and a right edge of 700, fx = 0.1 gives x = 160.
        const RECT& r = Canvas().LayoutRect();
        return POINT{LONG(r.left + fx * (r.right - r.left)), LONG(r.top + fy * (r.bottom - r.top))};
    }
    void Command(UINT id) { frame->OnCmdMsg(id, nullptr); }
    /// The real dialog on the bitmap: `pick` clicks the red half, `reset` presses Reset; OK
    /// when `ok`.
    void Answer(bool ok, bool pick, bool reset = false)
    {
        // The flags are captured by value because the runner is called long after Answer has
        // returned, when a later command or drag opens the dialog.
        CDesignImageView::SetBitmapMaskDialogRunner(
            [=, this](QWidget* parent, jvxImage::IBitmap* shown)
            {
                // Counted before anything can end the dialog, so a cancelled run counts too and 0
                // means that the dialog was not asked for at all.
                ++runs;
                CBitmapMaskDlg dialog(shown, parent);
                if (!dialog.OnInitDialog())
                    return false;
                if (pick)
                    dialog.OnCtlLButtonDown(dialog.Preview(), 0, RedPoint(dialog));
                if (reset)
                    dialog.OnReset();
                // Cancel comes after the pick on purpose: the dialog has a changed working copy by
                // then and still must not touch the bitmap it was shown.
                if (!ok)
                    return false;
                dialog.OnOK();
                return true;
            });
    }

    QTemporaryDir dir;
    QString picture;
    QWidget* host = nullptr;
    CDesignFrame* frame = nullptr;
    int runs = 0;
};

TEST_F(ElementEditTest, AnInsertedPictureGoesThroughTheMaskDialogAndTheTemplateKeepsItsMask)
{
    Command(33605);
    // The mask dialog cancelled: no element.
    Answer(false, true);
    // The command only chooses the tool; the drag that follows opens the file chooser and then the
    // mask dialog, so both answers have to be in place before it.
    Command(33609);
    ui.ExpectChooseFile(true, picture);
    Drag(&Canvas(), At(0.1, 0.1), At(0.3, 0.3));
    ui.Verify();
    // Starting at -1 makes the check for 0 fail if GetCount leaves the variable alone.
    LONG count = -1;
    Layout()->GetCount(&count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(ui.CallsOf(QStringLiteral("ChooseFile")).size(), 1u);
    EXPECT_EQ(ui.CallsOf(QStringLiteral("ChooseFile")).front().text, CDesignImageView::ImageFileFilter());
    EXPECT_TRUE(ui.CallsOf(QStringLiteral("ChooseFile"))
                    .front()
                    .text.startsWith(QStringLiteral("Graphic Files (*.bmp;*.png;*.jpg;*.tif;*.wmf;*.emf")));
    // The folder of the chosen file is remembered even though the insertion itself was cancelled.
    EXPECT_EQ(CDesignImageView::DesignGraphicsFolder(), dir.path() + QLatin1Char('/'));

    // Red made transparent.
    Answer(true, true);
    Command(33609);
    ui.ExpectChooseFile(true, picture);
    Drag(&Canvas(), At(0.5, 0.5), At(0.7, 0.7));
    ui.Verify();
    Layout()->GetCount(&count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(AlphaAt(Placed().Get(), 5, 5), 0);
    EXPECT_EQ(AlphaAt(Placed().Get(), 35, 5), 255);

    // The design is saved, dropped from the frame and read back, so the last checks see the mask
    // from the file and not from the element still in memory.
    const QString path = dir.filePath(QStringLiteral("masked.ptd"));
    ui.ExpectChooseFile(true, path);
    Command(33607);
    ui.Verify();
    frame->SetDesign(nullptr);
    ui.ExpectChooseFile(true, path);
    Command(33606);
    ui.Verify();
    ASSERT_TRUE(Layout());
    ASSERT_TRUE(Placed());
    EXPECT_EQ(AlphaAt(Placed().Get(), 5, 5), 0);
    EXPECT_EQ(AlphaAt(Placed().Get(), 35, 5), 255);
}

// Walks one opaque picture through the ways to its mask and compares the object, its alpha and the
// undo position after each. The order matters, as each part starts from the state the last one
// left.
TEST_F(ElementEditTest, SetMaskAndTheShiftDoubleClickCommitOneStepOnOkAndNothingOnCancel)
{
    Command(33605);
    // OK without a pick, so the picture is inserted with no mask.
    Answer(true, false);
    Command(33609);
    ui.ExpectChooseFile(true, picture);
    Drag(&Canvas(), At(0.5, 0.5), At(0.7, 0.7));
    ui.Verify();
    View().SelectIndices({0});
    // Holding a reference keeps the old object alive, so a new element cannot get the same address
    // and the pointer comparisons below are reliable.
    const ComPtr<IUnknown> placed = ItemOf(Layout().Get(), 0);
    const int before = View().Undo().Current();

    // "Set Mask" without Shift: the bitmap mask dialog; Cancel changes nothing.
    runs = 0;
    // Red is picked before the cancel, so an edit that leaked from the dialog would show as a
    // changed alpha.
    Answer(false, true);
    Command(33633);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ItemOf(Layout().Get(), 0).Get(), placed.Get());
    EXPECT_EQ(AlphaAt(Placed().Get(), 5, 5), 255);
    EXPECT_EQ(View().Undo().Current(), before);

    // OK: the copy with the mask takes the element's place as one undo step.
    Answer(true, true);
    Command(33633);
    EXPECT_NE(ItemOf(Layout().Get(), 0).Get(), placed.Get());
    EXPECT_EQ(AlphaAt(Placed().Get(), 5, 5), 0);
    // The position wraps round at 32, so a step taken from 31 ends at 0.
    EXPECT_EQ(View().Undo().Current(), (before + 1) % 32);
    EXPECT_EQ(View().SelectedIndices(), (std::vector<LONG>{0}));

    // "Set Mask" with Shift: a picture element has no mask object, so nothing happens.
    runs = 0;
    SetInputState(Qt::ShiftModifier, Qt::NoButton);
    Command(33633);
    EXPECT_EQ(runs, 0);

    // The double click with Shift opens the bitmap mask dialog: Reset, OK.
    Answer(true, false, true);
    // The element is red transparent at this moment, so an alpha of 255 afterwards can only come
    // from the Reset.
    View().OnDblClick();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(AlphaAt(Placed().Get(), 5, 5), 255);
    EXPECT_EQ(View().Undo().Current(), (before + 2) % 32);
    Command(57643); // undo: red transparent again
    EXPECT_EQ(AlphaAt(Placed().Get(), 5, 5), 0);

    // Without Shift the double click chooses a new file: refused files leave the element.
    SetInputState(Qt::NoModifier, Qt::NoButton);
    const QString text = dir.filePath(QStringLiteral("notes.png"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    View().SelectIndices({0});
    const ComPtr<IUnknown> kept = ItemOf(Layout().Get(), 0);
    // Read again after the undo, which has moved the position back; the value in before no longer
    // fits the checks that follow.
    const int undone = View().Undo().Current();
    runs = 0;
    for (const QString& refused : {text, dir.filePath(QStringLiteral("missing.png"))})
    {
        ui.ExpectChooseFile(true, refused);
        View().OnDblClick();
        ui.Verify();
        EXPECT_EQ(ItemOf(Layout().Get(), 0).Get(), kept.Get()) << refused.toStdString();
    }
    // The chooser itself is cancelled this time, which has to leave the same element and undo
    // position as a refused file.
    ui.ExpectChooseFile(false);
    View().OnDblClick();
    ui.Verify();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(ItemOf(Layout().Get(), 0).Get(), kept.Get());
    EXPECT_EQ(View().Undo().Current(), undone);
}

// An SVG file goes in through the same command and drag as a bitmap, and what the file holds
// decides the kind of content the element gets.
TEST_F(ElementEditTest, AVectorFileBecomesAGraphicElementWithoutTheMaskDialog)
{
    Command(33605);
    const QString svg = dir.filePath(QStringLiteral("mark.svg"));
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
               "<rect width=\"40\" height=\"20\" fill=\"red\"/></svg>");
    file.close();
    // Would accept the mask dialog if it came up, so the element is there either way and only runs
    // tells that the dialog stayed closed.
    Answer(true, false);
    Command(33609);
    ui.ExpectChooseFile(true, svg);
    Drag(&Canvas(), At(0.5, 0.5), At(0.7, 0.7));
    ui.Verify();
    EXPECT_EQ(runs, 0);
    ComPtr<jvxImage::IImage> image = ItemOf(Layout().Get(), 0).As<jvxImage::IImage>();
    ASSERT_TRUE(image);
    ComPtr<IUnknown> content;
    image->GetContent(content.ReleaseAndGetAddressOf());
    EXPECT_TRUE(content.As<jvxImage::IGraphic>());
    EXPECT_FALSE(content.As<jvxImage::IBitmap>());
}

// The same edit is made twice, first cancelled and then accepted, and the accepted one is followed
// through a save and a reopen.
TEST_F(ElementEditTest, TextRangesEditedInTheTextDialogAreOneStepAndTheTemplateKeepsThem)
{
    Command(33605);
    Command(33610);
    Drag(&Canvas(), At(0.1, 0.1), At(0.5, 0.3));
    ProcessEvents();
    // The runner below captures this by reference, so one runner serves both rounds; it is cleared
    // at the end of the test, before the variable goes out of scope.
    bool accept = false;
    CDesignImageView::SetElementDialogRunner(
        [&](QWidget*, jvxImage::IDesignElement* copy, LONG)
        {
            CDesignEditTextDlg dialog;
            dialog.SetTextImage(copy, 0);
            // The two numbers are a start and an end, so 1 and 3 come back from ReadTextRuns as
            // start 1 and length 2.
            dialog.Select(1, 3); // "ex" of "Text"
            dialog.Button(33304)->click();
            dialog.SizeEdit()->setText(QStringLiteral("2"));
            // QLineEdit emits textEdited only for typing and not for setText, so the signal is
            // sent by hand to make the dialog take the new size.
            emit dialog.SizeEdit()->textEdited(QStringLiteral("2"));
            if (!accept)
                return false;
            dialog.accept();
            return true;
        });
    // Fetches element 0 afresh on each call, as both OK and reopening the file replace the object.
    auto text = [&] { return ItemOf(Layout().Get(), 0).As<jvxImage::IDesignElement>(); };
    const ComPtr<jvxImage::IDesignElement> placed = text();
    View().SelectIndices({0});
    const int before = View().Undo().Current();
    View().OnDblClick();
    EXPECT_EQ(text().Get(), placed.Get()); // cancelled
    EXPECT_TRUE(ElementProperty(placed.Get(), QStringLiteral("runs")).isEmpty());
    EXPECT_EQ(View().Undo().Current(), before);

    accept = true;
    View().OnDblClick();
    EXPECT_EQ(View().Undo().Current(), (before + 1) % 32);
    // Bold and size were set one after the other on the same characters and must end up in one
    // run, not two.
    const std::vector<TextRun> edited = ReadTextRuns(text().Get());
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(edited[0].start, 1);
    EXPECT_EQ(edited[0].length, 2);
    EXPECT_EQ(edited[0].format.size, 2.0);
    // Bit 1 of the effects is bold, the same bit DrawDesignElementText tests.
    EXPECT_EQ(edited[0].format.effects, 1u);

    const QString path = dir.filePath(QStringLiteral("ranges.ptd"));
    ui.ExpectChooseFile(true, path);
    Command(33607);
    ui.Verify();
    frame->SetDesign(nullptr);
    ui.ExpectChooseFile(true, path);
    Command(33606);
    ui.Verify();
    ASSERT_TRUE(Layout());
    const std::vector<TextRun> reopened = ReadTextRuns(text().Get());
    ASSERT_EQ(reopened.size(), 1u);
    EXPECT_EQ(reopened[0].start, 1);
    EXPECT_EQ(reopened[0].length, 2);
    EXPECT_EQ(reopened[0].format.size, 2.0);
    // The mask names just the two attributes that were set for the range, so the others still
    // follow the text as a whole.
    EXPECT_EQ(reopened[0].format.mask, TextFormatMask::Size | TextFormatMask::Bold);
    CDesignImageView::SetElementDialogRunner({});
}

// Two paragraphs get different alignments in one visit to the dialog, and both have to come back
// from the file.
TEST_F(ElementEditTest, ParagraphsAlignedApartSurviveOkSaveAndReopen)
{
    Command(33605);
    Command(33610);
    Drag(&Canvas(), At(0.1, 0.1), At(0.9, 0.5));
    ProcessEvents();
    CDesignImageView::SetElementDialogRunner(
        [&](QWidget*, jvxImage::IDesignElement* copy, LONG)
        {
            CDesignEditTextDlg dialog;
            dialog.SetTextImage(copy, 0);
            // The first line fills positions 0 to 12, the line break is 13, and "Spring" runs from
            // 14 to the end at 20.
            dialog.TextControl()->setPlainText(QStringLiteral("Class of 2027\nSpring"));
            // An empty selection is enough, since an alignment applies to the whole paragraph the
            // caret stands in.
            dialog.Select(0, 0);
            dialog.Button(33301)->click();
            dialog.Select(14, 20);
            dialog.Button(33302)->click();
            dialog.accept();
            return true;
        });
    auto text = [&] { return ItemOf(Layout().Get(), 0).As<jvxImage::IDesignElement>(); };
    View().SelectIndices({0});
    const int before = View().Undo().Current();
    View().OnDblClick();
    // The new text and both alignments count as one step together.
    EXPECT_EQ(View().Undo().Current(), (before + 1) % 32);
    CDesignImageView::SetElementDialogRunner({});

    const QString path = dir.filePath(QStringLiteral("paragraphs.ptd"));
    ui.ExpectChooseFile(true, path);
    Command(33607);
    ui.Verify();
    frame->SetDesign(nullptr);
    ui.ExpectChooseFile(true, path);
    Command(33606);
    ui.Verify();
    ASSERT_TRUE(Layout());
    ASSERT_TRUE(text());
    // A new dialog on the reloaded element, so what it shows comes from the stored properties
    // alone.
    CDesignEditTextDlg reopened;
    reopened.SetTextImage(text().Get(), 0);
    ASSERT_EQ(reopened.Paragraphs().Count(), 2);
    EXPECT_EQ(reopened.Paragraphs().At(0), 0u);
    EXPECT_EQ(reopened.Paragraphs().At(1), 2u);
    // From 3 to 17 the selection crosses the line break, so it covers both alignments and the
    // button cannot show a single state.
    reopened.Select(3, 17);
    EXPECT_TRUE(reopened.Indeterminate(33303));
    // With only the caret at 16, inside the second paragraph, there is one alignment again and its
    // button is pressed.
    reopened.Select(16, 16);
    EXPECT_TRUE(reopened.Button(33302)->isChecked());
}
