// The preview-size dialog, the face-detection and heights panels and "Height Settings"
// offscreen.
#include "plenwick/imaging/dialogs/ImageMaskDlg.h"
#include "plenwick/imaging/dialogs/ImagePreviewDlg.h"
#include "plenwick/imaging/dialogs/ImageToolPanels.h"
#include "plenwick/imaging/dialogs/UpDownButtons.h"

#include "platform/engine/Engine.h"
#include "shared/engine/qt/BitmapImage.h"

#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/ImageRequestEvents.h"
#include "plenwick/settings/Options.h"
#include "shared/controls/SliderEdit.h"
#include "shared/foundation/EventSource.h"
#include "shared/window/testing/WindowTest.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace
{
// Drives the dialogs and panels by calling their handlers and widgets directly, then reads back
// the widget state and the settings they write. The panel tests feed document events in place of a
// running program, and an event sink answers how many images are selected. The options are shared
// global state, so the tests that change them take a copy first and put it back at the end.
// Message boxes and file choosers are announced before the call that opens them.
QStringList Entries(const CImagePreviewDlg& dialog)
{
    QStringList out;
    for (int i = 0; i < dialog.List()->count(); ++i)
        out << dialog.List()->item(i)->text();
    return out;
}

class ImageToolDialogsTest : public WindowTest
{
};

TEST_F(ImageToolDialogsTest, ThePreviewDialogOffersTheThumbnailAndTheStoredSizes)
{
    CImagePreviewDlg dialog(512, {128, 512, 1024}, Host());
    // The thumbnail entry takes row 0 and shifts the stored sizes by one: 512 is the second size
    // and sits in row 2.
    EXPECT_EQ(Entries(dialog), QStringList({"[thumbnail]", "128Kb", "512Kb", "1024Kb"}));
    EXPECT_EQ(dialog.List()->currentRow(), 2);
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    dialog.List()->setCurrentRow(0);
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The thumbnail row has no size in Kb and is reported as 0.
    EXPECT_EQ(dialog.Result(), 0);

    // A size that is not in the list: nothing selected, OK disabled until the user picks one.
    CImagePreviewDlg other(300, {128, 512}, Host());
    EXPECT_FALSE(other.OkButton()->isEnabled());
    // Calling the handler directly goes round the disabled button, so OnOK itself has to refuse
    // while no row is selected.
    other.OnOK();
    EXPECT_NE(other.result(), QDialog::Accepted);
    other.List()->setCurrentRow(1);
    EXPECT_TRUE(other.OkButton()->isEnabled());
    other.OnOK();
    EXPECT_EQ(other.Result(), 128);
}

// Answers how many images are selected by writing count into the request event itself. Other
// events fail the cast and pass by; the return value is 0 either way.
class Selection : public EventSink
{
public:
    int count = 0;
    int OnEvent(EventSource*, const Event* event) override
    {
        if (const auto* q = dynamic_cast<const ImageSelectionRequestEvent*>(event))
            q->count = count;
        return 0;
    }
};

TEST_F(ImageToolDialogsTest, TheFacesPanelEnablesByJobSelectionAndSettings)
{
    const Options saved = GetOptions();
    CTheDocument document(0, 0);
    Selection selection;
    document.Connect(&selection);
    EventSource app;
    CImageFacesDlg faces(&document, &app);
    faces.Create(Host(700, 40));
    CImageHeightsDlg heights(&document, &app);
    heights.Create(Host(700, 40));

    // No job: nothing to detect.
    EXPECT_FALSE(faces.detect->isEnabled());
    EXPECT_FALSE(faces.crop->isEnabled());
    EXPECT_FALSE(heights.detect->isEnabled());
    document.FireEvent(FileOpenEvent());
    // The count is set before the change event fires, so a panel that asks during the event is
    // answered with 1 and not 0.
    selection.count = 1;
    document.FireEvent(ImageSelectionChangeEvent());
    EXPECT_TRUE(faces.detect->isEnabled());
    EXPECT_TRUE(faces.crop->isEnabled());
    EXPECT_TRUE(heights.detect->isEnabled());

    // All three checks cleared: no crop, and the numbers are disabled.
    faces.alignX->click();
    faces.alignY->click();
    // A click toggles, so size is clicked only when it is set; otherwise it would be turned on.
    // alignX and alignY are clicked without a test, which counts on both starting checked.
    if (faces.size->isChecked())
        faces.size->click();
    EXPECT_FALSE(faces.crop->isEnabled());
    EXPECT_FALSE(faces.dx->isEnabled());
    EXPECT_FALSE(GetOptions().faceDetectAlignOnX);

    // An emptied number stores 0.
    faces.alignX->click();
    faces.dx->setText(QString());
    EXPECT_EQ(GetOptions().faceDetectAlignDX, 0);
    faces.dx->setText(QStringLiteral("60"));
    EXPECT_EQ(GetOptions().faceDetectAlignDX, 60);

    // "Detect" with the lines off turns them on first.
    faces.lines->click();
    EXPECT_FALSE(GetOptions().faceLinesOn);
    faces.OnDetect();
    EXPECT_TRUE(GetOptions().faceLinesOn);
    EXPECT_TRUE(faces.lines->isChecked());

    // The sink still reports one selected image, so it is the closed job alone that disables both
    // buttons.
    document.FireEvent(FileCloseEvent());
    EXPECT_FALSE(faces.detect->isEnabled());
    EXPECT_FALSE(heights.detect->isEnabled());
    GetOptions() = saved;
}

TEST_F(ImageToolDialogsTest, ThePlusMinusOptionGivesTheFacesNumbersArrows)
{
    const Options saved = GetOptions();
    CTheDocument document(0, 0);
    EventSource app;
    GetOptions().showPlusMinusButtons = false;
    CImageFacesDlg plain(&document, &app);
    plain.Create(Host(700, 40));
    EXPECT_TRUE(plain.findChildren<CUpDownButtons*>().isEmpty());

    GetOptions().showPlusMinusButtons = true;
    GetOptions().faceDetectAlignOnX = true;
    // 79 is one below the end of the range: the first step up reaches 80 and the second must stay
    // there. The step down then gives 79, which shows that the refused step was not counted.
    GetOptions().faceDetectAlignDX = 79;
    CImageFacesDlg faces(&document, &app);
    faces.Create(Host(700, 40));
    EXPECT_EQ(faces.findChildren<CUpDownButtons*>().size(), 3);
    auto* dx = faces.findChild<CUpDownButtons*>(QStringLiteral("updown4113"));
    ASSERT_TRUE(dx);
    EXPECT_TRUE(faces.findChild<CUpDownButtons*>(QStringLiteral("updown4116")));
    EXPECT_TRUE(faces.findChild<CUpDownButtons*>(QStringLiteral("updown4119")));
    // Up to the range's end (80) and no further; the setting follows.
    ASSERT_TRUE(faces.dx->isEnabled());
    dx->Step(1);
    dx->Step(1);
    EXPECT_EQ(GetOptions().faceDetectAlignDX, 80);
    dx->Step(-1);
    EXPECT_EQ(GetOptions().faceDetectAlignDX, 79);
    GetOptions() = saved;
}

TEST_F(ImageToolDialogsTest, HeightCodesAreOneUpperCaseCharacter)
{
    HeightSettings settings{QStringLiteral("L"), QStringLiteral("120"), QStringLiteral("H"),
                            QStringLiteral("180")};
    CHeightSettingsDlg dialog(settings, Host());
    // The dialog is shown before the focus is set, since a hidden widget does not take the
    // keyboard focus.
    dialog.show();
    dialog.code1->setFocus();
    // The old L goes first, because the field holds one character and typed keys would find no
    // room. Of "ab" the a is stored as A and the b is dropped.
    dialog.code1->clear();
    TypeText(dialog.code1, QStringLiteral("ab"));
    EXPECT_EQ(dialog.code1->text().toStdString(), "A");
    dialog.height2->setText(QStringLiteral("190"));
    dialog.OnOK();
    EXPECT_EQ(dialog.Settings().code1.toStdString(), "A");
    // Nothing touched the second code, so it comes back as it was passed in.
    EXPECT_EQ(dialog.Settings().code2.toStdString(), "H");
    EXPECT_EQ(dialog.Settings().height2.toStdString(), "190");
}
} // namespace

namespace
{
// Reads the top left pixel only, which is enough because the pictures compared here are of one
// colour. qGray weighs the channels as (11r + 16g + 5b) / 32, so equal channels give their own
// value.
int GreyOf(jvxImage::IBitmap* bitmap)
{
    return qGray(jvxImage::BitmapImage(bitmap).pixel(0, 0));
}

TEST_F(ImageToolDialogsTest, TheMaskDialogWorksOnItsOwnCopy)
{
    jvxImage::RegisterEngineClasses();
    // Without a mask the mask buttons are disabled; 50 % makes a 1 x 1 grey 128 mask.
    CImageMaskDlg empty(nullptr, Host());
    EXPECT_FALSE(empty.Button(3248)->isEnabled());
    EXPECT_FALSE(empty.Button(3244)->isEnabled());
    empty.OnMake();
    ASSERT_TRUE(empty.GetMask());
    // The percentage counts towards black: 50 % leaves 127.5 of 255, rounded to 128, and 0 % below
    // leaves the full 255.
    EXPECT_EQ(GreyOf(empty.GetMask().Get()), 128);
    EXPECT_TRUE(empty.Button(3248)->isEnabled());
    // An empty percentage is 0 %: white; 101 is refused and the mask stays.
    empty.Percent()->setText(QString());
    empty.OnMake();
    EXPECT_EQ(GreyOf(empty.GetMask().Get()), 255);
    empty.Percent()->setText(QStringLiteral("101"));
    ui.ExpectMessageBox(IDOK, "Please enter an integer between 0 and 100.");
    empty.OnMake();
    EXPECT_EQ(GreyOf(empty.GetMask().Get()), 255);

    // The caller's mask is never changed, whatever the dialog does with its copy.
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(qRgb(30, 30, 30));
    ComPtr<jvxImage::IBitmap> callers = jvxImage::BitmapFromImage(picture);
    {
        CImageMaskDlg dialog(callers.Get(), Host());
        EXPECT_TRUE(dialog.Button(3244)->isEnabled());
        dialog.OnInvert();
        dialog.OnRotate(true);
        // Inverting turns 30 into 255 - 30 = 225, and the quarter turn makes the 4 x 2 picture 2 x
        // 4, hence the width of 2.
        EXPECT_EQ(GreyOf(dialog.GetMask().Get()), 225);
        LONG w = 0;
        dialog.GetMask()->GetWidth(&w);
        EXPECT_EQ(w, 2);
        dialog.reject();
    }
    EXPECT_EQ(GreyOf(callers.Get()), 30);
    LONG w = 0;
    callers->GetWidth(&w);
    EXPECT_EQ(w, 4);

    // A file that is no picture keeps the mask there was and says so; the next load starts in
    // the folder of the last one.
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.png"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    CImageMaskDlg dialog(callers.Get(), Host());
    ui.ExpectChooseFile(true, bad);
    ui.ExpectMessageBox(IDOK, QStringLiteral("Cannot load the mask picture %1.").arg(bad));
    dialog.OnLoad();
    ASSERT_TRUE(dialog.GetMask());
    EXPECT_EQ(GreyOf(dialog.GetMask().Get()), 30);
    // The folder is remembered even though the load failed, and it is read through the class, so
    // it does not belong to one dialog.
    EXPECT_EQ(CImageMaskDlg::LoadFolder(), dir.path());
    const QString good = dir.filePath(QStringLiteral("good.png"));
    // The grey of this colour is (2200 + 1600) / 32, cut to 118, so the last check cannot pass on
    // the old mask with its 30.
    picture.fill(qRgb(200, 100, 0));
    ASSERT_TRUE(picture.save(good));
    ui.ExpectChooseFile(true, good);
    dialog.OnLoad();
    EXPECT_EQ(GreyOf(dialog.GetMask().Get()), qGray(qRgb(200, 100, 0)));
}
} // namespace
