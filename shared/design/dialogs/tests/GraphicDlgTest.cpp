// The graphic value dialog offscreen: what a chosen file gives under the chooser's reference
// options, a file's own transparency, the transparent colour picked on a picture of known
// colours, the enabling rules, OK and Cancel, and the chooser's panel and its settings.
#include "shared/design/dialogs/GraphicDlg.h"

#include "platform/engine/Engine.h"
#include "shared/design/dialogs/FileGraphicOpenDlg.h"
#include "shared/engine/qt/BitmapImage.h"
#include "shared/imageeditor/ExternalImageEdit.h"
#include "shared/settings/ImageEditorSetting.h"
#include "shared/testsupport/TestBitmaps.h"
#include "shared/window/testing/WindowTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

namespace
{
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlue = 0xFF0000FF;

// Fixture that stands in for the file chooser, so a test sets `chosen`, calls the dialog's command
// and gets that path back without a modal window. The dialogs and settings it touches are shared
// by the whole process, so the constructor sets a known state and the destructor takes the hooks
// out.
class GraphicDlgTest : public WindowTest
{
protected:
    GraphicDlgTest()
    {
        jvxImage::RegisterEngineClasses();
        // The returned reference is to shared settings that the dialog changes as it runs, so they
        // go back to their defaults before each test.
        GetGraphicDialogSettings() = GraphicsSettings{};
        // An empty `chosen` plays the user's Cancel: the path is still written, but the result is
        // false. The folder passed in is noted, so the length of `chooserFolders` counts how often
        // the chooser opened.
        CGraphicDlg::SetFileChooser(
            [this](QWidget*, const QString& title, const QString& folder, QString& path)
            {
                EXPECT_EQ(title, QStringLiteral("Open Graphic"));
                chooserFolders << folder;
                path = chosen;
                return !chosen.isEmpty();
            });
    }
    ~GraphicDlgTest() override
    {
        // The chooser lambda holds `this` and a test's mask lambda holds references to its locals,
        // so neither may stay installed after the test ends.
        CGraphicDlg::SetFileChooser({});
        CGraphicDlg::SetMaskDialog({});
    }

    // A picture file: the left half red, the right half blue (a PNG with an alpha channel when
    // `alpha`).
    QString Picture(const QString& name, int width, int height, bool alpha = false)
    {
        QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        // With `alpha`, the top row of the right half has alpha 0 and the rest is opaque. For 20 x
        // 10 that makes the pixels x = 10 to 19 of row 0 transparent.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, x < width / 2 ? kRed : (alpha && y == 0 ? 0x000000FF : kBlue));
        const QString path = dir.filePath(name);
        // QImage takes the format from the suffix of the name, so an `alpha` picture needs a name
        // such as logo.png to keep its transparency.
        EXPECT_TRUE(image.save(path));
        return path;
    }

    bool Enabled(CGraphicDlg& dlg, int id) const { return dlg.Button(id)->isEnabled(); }

    QTemporaryDir dir;
    QString chosen;
    QStringList chooserFolders;
};
} // namespace

// Runs the same file through three settings of the chooser's options. Path and reference are
// separate results: without the kept path the reference shrinks to the bare file name while Path()
// stays full, and without a reference both are empty although the bitmap is loaded.
TEST_F(GraphicDlgTest, AChosenBitmapKeepsThePathAndReferenceTheOptionsSay)
{
    const QString bmp = Picture(QStringLiteral("logo.bmp"), 40, 20);
    struct Case
    {
        bool reference;
        bool keepPath;
        QString path;
        QString ref;
    } cases[] = {
        {true, true, bmp, bmp},
        {true, false, bmp, QStringLiteral("logo.bmp")},
        {false, true, QString(), QString()},
    };
    for (const Case& c : cases)
    {
        // The options are set before the dialog is built, and each case gets a new dialog, so the
        // checks for "nothing changed yet" start from an empty value every time.
        GetGraphicDialogSettings().reference = c.reference;
        GetGraphicDialogSettings().keepPath = c.keepPath;
        CGraphicDlg dlg(NamedGraphicValue(), Host());
        EXPECT_FALSE(Enabled(dlg, IDOK)) << "nothing changed yet";
        EXPECT_FALSE(Enabled(dlg, CGraphicDlg::IDC_EMPTY));
        chosen = bmp;
        dlg.OnSelectFile();
        EXPECT_EQ(dlg.Kind(), 1);
        EXPECT_EQ(dlg.Path(), c.path);
        EXPECT_EQ(dlg.GetReference(), c.ref);
        EXPECT_EQ(dlg.ReferenceText()->text(), c.ref);
        // The remembered folder ends in a slash, which QTemporaryDir::path() does not supply.
        EXPECT_EQ(GetGraphicDialogSettings().path, dir.path() + u'/') << "the chooser opens there next";
        EXPECT_TRUE(Enabled(dlg, IDOK));
        EXPECT_TRUE(Enabled(dlg, CGraphicDlg::IDC_EMPTY));
        EXPECT_TRUE(dlg.Hint()->isEnabled());
        EXPECT_FALSE(Enabled(dlg, CGraphicDlg::IDC_NO_MASK)) << "a file without transparency";
        EXPECT_EQ(testsupport::SizeOf(dlg.Bitmap()), std::make_pair(LONG(40), LONG(20)));
    }

    // A file that is no picture changes nothing.
    CGraphicDlg dlg(NamedGraphicValue(), Host());
    // The name has a picture's suffix and the chooser reports success, so it is the content that
    // makes the load fail. Kind and the changed flag must then both stay as they were.
    QFile text(dir.filePath(QStringLiteral("notes.bmp")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    chosen = text.fileName();
    dlg.OnSelectFile();
    EXPECT_EQ(dlg.Kind(), 0);
    EXPECT_FALSE(dlg.IsChanged());
    chosen.clear();
    dlg.OnSelectFile();
    EXPECT_FALSE(dlg.IsChanged()) << "cancelled";
}

// The chooser's button keeps the focus once its chooser has closed: Return is still OK.
TEST_F(GraphicDlgTest, ReturnAfterAFileWasChosenIsOk)
{
    chosen = Picture(QStringLiteral("logo.png"), 40, 20);
    CGraphicDlg dlg(NamedGraphicValue(), Host());
    // The dialog has to be shown here, since the test relies on real keyboard focus and on
    // isVisible() to tell whether Return closed it.
    dlg.show();
    ProcessEvents();
    QPushButton* select = dlg.Button(CGraphicDlg::IDC_SELECT_FILE);
    select->setFocus();
    Click(select, POINT{select->width() / 2, select->height() / 2});
    ProcessEvents();
    ASSERT_EQ(chooserFolders.size(), 1);
    ASSERT_EQ(dlg.Kind(), 1);
    // In a QDialog a push button is auto-default unless told otherwise, so Return would press the
    // focused button: the chooser would open again, or the graphic would be emptied. Both buttons
    // are tried, and the loop stops as soon as the dialog has closed, as there is then nothing to
    // focus.
    for (int id : {int(CGraphicDlg::IDC_SELECT_FILE), int(CGraphicDlg::IDC_EMPTY)})
    {
        if (!dlg.isVisible())
            break;
        dlg.Button(id)->setFocus();
        SendKey(QApplication::focusWidget(), Qt::Key_Return);
        ProcessEvents();
    }
    EXPECT_EQ(chooserFolders.size(), 1) << "the chooser opened again";
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
}

// Transparency from the file comes in as a mask bitmap, not as a mask colour, so MaskColor() stays
// at -1, its value for "none". Removing the mask must clear both the stored mask and the one
// applied to the dialog's bitmap, or the preview would go on showing transparency.
TEST_F(GraphicDlgTest, AFilesOwnTransparencyArrivesAsItsMask)
{
    CGraphicDlg dlg(NamedGraphicValue(), Host());
    chosen = Picture(QStringLiteral("logo.png"), 20, 10, true);
    dlg.OnSelectFile();
    ASSERT_EQ(dlg.Kind(), 1);
    ASSERT_TRUE(dlg.Mask());
    EXPECT_EQ(dlg.MaskColor(), -1);
    EXPECT_TRUE(Enabled(dlg, CGraphicDlg::IDC_NO_MASK));
    EXPECT_TRUE(testsupport::HasMask(dlg.Bitmap().Get())) << "the preview shows the transparency";
    dlg.OnNoMask();
    EXPECT_FALSE(dlg.Mask());
    EXPECT_FALSE(testsupport::HasMask(dlg.Bitmap().Get()));
    EXPECT_FALSE(Enabled(dlg, CGraphicDlg::IDC_NO_MASK));
}

// Follows a click from preview coordinates to the colour in the result. The dialog is not shown;
// the preview gets a fixed size by hand, so the positions below can be worked out exactly.
TEST_F(GraphicDlgTest, AClickOnThePicturePicksItsColourForTransparency)
{
    // The caller's value, a picture of known colours.
    const ComPtr<jvxImage::IBitmap> original = testsupport::LoadBitmap(
        [&]
        {
            // The lambda runs at once and returns the bytes, so the file is closed again before
            // the bitmap is used.
            QFile f(Picture(QStringLiteral("known.bmp"), 60, 30));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }());
    ASSERT_TRUE(original);
    NamedGraphicValue value(GraphicValue(original.Get(), GraphicContentKey{}), QString(), QString());
    CGraphicDlg dlg(value, Host());
    dlg.Preview()->resize(240, 180);
    EXPECT_TRUE(Enabled(dlg, CGraphicDlg::IDC_EDIT)) << "a bitmap without a reference can be edited";
    EXPECT_FALSE(Enabled(dlg, CGraphicDlg::IDC_NO_MASK));

    // 240 x 180 less a twentieth each side is (12, 9) to (228, 171); 60 x 30 fits as 216 x 108.
    const RECT picture = dlg.PictureRect();
    EXPECT_EQ(picture.left, 12);
    EXPECT_EQ(picture.right, 228);
    // The width limits the fit: 216 / 60 = 3.6 is less than 162 / 30 = 5.4, and 30 * 3.6 = 108.
    EXPECT_EQ(picture.bottom - picture.top, 108);

    const QImage painted = SurfaceOf(dlg.Preview());
    EXPECT_EQ(painted.pixel(2, 2) & 0xFFFFFF, 0xCCCCCCu) << "light grey around the picture";
    // The halves meet at x = 12 + 108 = 120. Sampling 10 pixels in from the left and right edges,
    // at 22 and 218, stays well clear of any blending there. The mask 0xFFFFFF drops the alpha
    // byte from the comparison.
    EXPECT_EQ(painted.pixel(picture.left + 10, picture.top + 10) & 0xFFFFFF, kRed & 0xFFFFFF);
    EXPECT_EQ(painted.pixel(picture.right - 10, picture.top + 10) & 0xFFFFFF, kBlue & 0xFFFFFF);

    // Outside the picture nothing happens.
    dlg.OnCtlLButtonDown(dlg.Preview(), 0, POINT{5, 5});
    EXPECT_EQ(dlg.MaskColor(), -1);
    EXPECT_FALSE(dlg.IsChanged());

    // x = 208 is (208 - 12) / 3.6, about column 54 of 60, in the blue half. The next click, at x =
    // 32, falls in column 5, in the red half, and its colour replaces the first.
    Click(dlg.Preview(), POINT{picture.right - 20, picture.top + 40});
    // A COLORREF is laid out as 0x00BBGGRR and a QRgb as 0xAARRGGBB, so red and blue change
    // places: kBlue, 0xFF0000FF, is expected as 0xFF0000.
    EXPECT_EQ(dlg.MaskColor(), 0xFF0000) << "blue as a COLORREF";
    Click(dlg.Preview(), POINT{picture.left + 20, picture.top + 40});
    EXPECT_EQ(dlg.MaskColor(), 0x0000FF) << "red as a COLORREF";
    EXPECT_TRUE(dlg.IsChanged());
    EXPECT_TRUE(Enabled(dlg, IDOK));
    EXPECT_TRUE(Enabled(dlg, CGraphicDlg::IDC_NO_MASK));
    EXPECT_TRUE(testsupport::HasMask(dlg.Bitmap().Get()));
    EXPECT_FALSE(testsupport::HasMask(original.Get())) << "the dialog works on its own copy";
    // The red half now shows the hatch through it.
    const QImage after = SurfaceOf(dlg.Preview());
    // What shows through depends on the hatch at that pixel, so the check is just that the red has
    // gone.
    EXPECT_NE(after.pixel(picture.left + 10, picture.top + 10) & 0xFFFFFF, kRed & 0xFFFFFF);
    EXPECT_EQ(after.pixel(picture.right - 10, picture.top + 10) & 0xFFFFFF, kBlue & 0xFFFFFF);

    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const GraphicValue result = dlg.GetValue();
    EXPECT_EQ(result.GetKind(), GraphicValue::kBitmap);
    EXPECT_EQ(result.MaskColor(), 0x0000FF);
    EXPECT_TRUE(IsZeroKey(result.StoredKey()));
}

// Checks which buttons a value allows, first with a mask colour and a bare reference, then with a
// full path and a mask from the mask dialog, and last after the graphic has been emptied.
TEST_F(GraphicDlgTest, EnablingFollowsTheValueAndEmptyClearsIt)
{
    // The block must come before SetMaskDialog below, because it checks that "Mask file" is
    // disabled while no mask dialog is installed.
    const ComPtr<jvxImage::IBitmap> bitmap = testsupport::MakeBitmap(8, 8);
    {
        NamedGraphicValue value(GraphicValue(bitmap.Get(), LONG(0x00FF00), GraphicContentKey{}),
                                QStringLiteral("logo.png"), QString());
        CGraphicDlg dlg(value, Host());
        EXPECT_EQ(dlg.MaskColor(), 0x00FF00);
        EXPECT_TRUE(Enabled(dlg, CGraphicDlg::IDC_NO_MASK));
        EXPECT_FALSE(Enabled(dlg, CGraphicDlg::IDC_EDIT)) << "a reference without a known path";
        EXPECT_FALSE(Enabled(dlg, CGraphicDlg::IDC_MASK_FILE)) << "no mask dialog in this program";
        EXPECT_EQ(dlg.ReferenceText()->text(), QStringLiteral("logo.png"));
    }
    NamedGraphicValue value(GraphicValue(bitmap.Get(), GraphicContentKey{}), QStringLiteral("/pics/logo.png"),
                            QStringLiteral("/pics/logo.png"));
    ComPtr<jvxImage::IBitmap> fromMaskDialog = testsupport::MakeGreyBitmap(8, 8);
    CGraphicDlg::SetMaskDialog(
        [&](const ComPtr<jvxImage::IBitmap>& current, QWidget*, ComPtr<jvxImage::IBitmap>& result)
        {
            // The value was built without a mask, so the mask dialog is handed null as the current
            // one.
            EXPECT_FALSE(current);
            result = fromMaskDialog;
            return true;
        });
    CGraphicDlg dlg(value, Host());
    EXPECT_TRUE(Enabled(dlg, CGraphicDlg::IDC_EDIT));
    EXPECT_TRUE(Enabled(dlg, CGraphicDlg::IDC_MASK_FILE));
    dlg.OnMaskFile();
    EXPECT_EQ(dlg.Mask(), fromMaskDialog);
    EXPECT_TRUE(Enabled(dlg, CGraphicDlg::IDC_NO_MASK));
    EXPECT_EQ(dlg.GetValue().Mask(), fromMaskDialog);

    dlg.OnEmpty();
    EXPECT_TRUE(dlg.IsEmpty());
    EXPECT_EQ(dlg.Path(), QString());
    EXPECT_EQ(dlg.ReferenceText()->text(), QString());
    // Emptying counts as a change, so OK stays available to hand back the empty value, while the
    // commands that need a bitmap are disabled.
    EXPECT_TRUE(Enabled(dlg, IDOK));
    EXPECT_FALSE(Enabled(dlg, CGraphicDlg::IDC_EMPTY));
    EXPECT_FALSE(Enabled(dlg, CGraphicDlg::IDC_MASK_FILE));
    EXPECT_TRUE(dlg.GetValue().IsEmpty());
    dlg.Button(IDCANCEL)->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

// Both settings start opposite to what the clicks leave behind, so a chooser that failed to store
// either one would be noticed.
TEST_F(GraphicDlgTest, TheChoosersPanelFollowsAndKeepsItsSettings)
{
    GetGraphicDialogSettings().reference = false;
    GetGraphicDialogSettings().keepPath = true;
    {
        CFileGraphicOpenDlg chooser(QStringLiteral("Open Graphic"), dir.path(), Host());
        EXPECT_EQ(chooser.nameFilters(), CFileGraphicOpenDlg::Filters());
        EXPECT_FALSE(chooser.ReferenceBox()->isChecked());
        EXPECT_TRUE(chooser.KeepPathButton()->isChecked());
        // The path choice matters just for a reference, so it is disabled while the box is clear
        // but still shows the stored setting.
        EXPECT_FALSE(chooser.KeepPathButton()->isEnabled());
        EXPECT_FALSE(chooser.SearchHint()->isEnabled());
        // The box has to be ticked first: click() does nothing on a disabled button, and the path
        // buttons are disabled until then.
        chooser.ReferenceBox()->click();
        EXPECT_TRUE(chooser.DiscardPathButton()->isEnabled());
        chooser.DiscardPathButton()->click();
        chooser.reject();
    }
    // Read after the chooser has been destroyed, so the test does not depend on whether closing or
    // destruction stores the settings.
    EXPECT_TRUE(GetGraphicDialogSettings().reference) << "kept also when the chooser is cancelled";
    EXPECT_FALSE(GetGraphicDialogSettings().keepPath);
}

// Runs OnEdit with a real child process, a shell script, once for a bitmap without a file and once
// for a linked file. The results are checked straight after each call, so OnEdit must have waited
// for the editor and taken the picture by the time it returns.
TEST_F(GraphicDlgTest, EditRunsTheEditorOnTheFileOrACopyAndTakesTheChangedPicture)
{
    // The stand-in editor notes its arguments and writes another picture over each file.
    QFile edited(dir.filePath(QStringLiteral("edited.tif")));
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
    // 7 x 2 differs from the 8 x 8 bitmap and the 6 x 6 file below, so the size alone shows that
    // the edited picture was taken.
    edited.write(EncodeBitmapAsTiff(testsupport::MakeBitmap(7, 2)));
    edited.close();
    const QString script = dir.filePath(QStringLiteral("editor.sh"));
    QFile editor(script);
    ASSERT_TRUE(editor.open(QIODevice::WriteOnly));
    // For each argument the script adds the path to args.txt beside itself, then overwrites that
    // file with the TIFF. logo.png therefore ends up holding TIFF data, and reading it back must
    // go by content and not by suffix.
    editor.write("#!/bin/sh\n"
                 "here=$(dirname \"$0\")\n"
                 "for f in \"$@\"; do printf '%s\\n' \"$f\" >> \"$here/args.txt\"; cat \"$here/edited.tif\" "
                 "> \"$f\"; done\n");
    editor.close();
    // A file created by QFile is not executable, and the script could not be started without the
    // owner's execute bit.
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    SetImageEditorSource([script] { return script; });

    // A bitmap held only in the job goes to the editor as a temporary copy.
    const ComPtr<jvxImage::IBitmap> bitmap = testsupport::MakeBitmap(8, 8);
    CGraphicDlg held(NamedGraphicValue(GraphicValue(bitmap.Get(), LONG(0x00FF00), GraphicContentKey{})),
                     Host());
    ASSERT_TRUE(Enabled(held, CGraphicDlg::IDC_EDIT));
    held.OnEdit();
    EXPECT_EQ(testsupport::SizeOf(held.Bitmap()), std::make_pair(LONG(7), LONG(2)));
    EXPECT_EQ(held.MaskColor(), 0x00FF00) << "the transparency stays";
    EXPECT_TRUE(testsupport::HasMask(held.Bitmap().Get()));
    EXPECT_TRUE(held.IsChanged());
    EXPECT_EQ(testsupport::SizeOf(bitmap), std::make_pair(LONG(8), LONG(8)))
        << "the caller's picture is untouched";

    // A graphic with its file is edited in place.
    const QString file = Picture(QStringLiteral("logo.png"), 6, 6);
    CGraphicDlg linked(NamedGraphicValue(GraphicValue(bitmap.Get(), GraphicContentKey{}), file, file),
                       Host());
    linked.OnEdit();
    EXPECT_EQ(testsupport::SizeOf(linked.Bitmap()), std::make_pair(LONG(7), LONG(2)));
    QFile args(dir.filePath(QStringLiteral("args.txt")));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // Each run adds one line, so two lines mean one file per run. The first must be some other
    // path, the temporary copy, and the second the linked file itself.
    const QStringList lines = QString::fromUtf8(args.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_NE(lines[0], file);
    EXPECT_EQ(lines[1], file);
    // The source is shared by the process and names a script in this test's temporary folder, so
    // it is cleared before the folder goes.
    SetImageEditorSource({});
}

// An SVG file gives kind 2, the vector graphic, where a bitmap gives 1. The test then checks that
// the preview fits and draws it like any picture.
TEST_F(GraphicDlgTest, AnSvgFileIsOfferedAndPreviewedAsItsPicture)
{
    const QString svg = dir.filePath(QStringLiteral("crest.svg"));
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20' viewBox='0 0 40 20'>"
               "<rect width='40' height='20' fill='#ff0000'/></svg>");
    file.close();
    // The chooser's graphic filter offers the SVG document and no metafile the engine cannot read.
    const QString graphics = CFileGraphicOpenDlg::Filters().front();
    EXPECT_TRUE(graphics.contains(QStringLiteral("*.svg"))) << graphics.toStdString();
    EXPECT_FALSE(graphics.contains(QStringLiteral("*.wmf")) || graphics.contains(QStringLiteral("*.emf")));

    CGraphicDlg dlg(NamedGraphicValue(), Host());
    dlg.show();
    chosen = svg;
    dlg.OnSelectFile();
    ASSERT_EQ(dlg.Kind(), 2);
    const RECT picture = dlg.PictureRect();
    // Compares the proportions by cross-multiplying, which avoids division: the rectangle must be
    // exactly twice as wide as it is high, as 40 x 20 is.
    EXPECT_EQ((picture.right - picture.left) * 20, (picture.bottom - picture.top) * 40);
    const QImage shown = dlg.Preview()->grab().toImage();
    const QPoint centre((picture.left + picture.right) / 2, (picture.top + picture.bottom) / 2);
    // The red rectangle fills the whole view box, so the centre must be red if the graphic was
    // drawn at all.
    EXPECT_EQ(shown.pixel(centre) & 0xFFFFFF, 0xFF0000u) << "not the empty hatch";
}
