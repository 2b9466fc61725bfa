// The image-correction bar offscreen on a job file of ten images, with a stand-in for the images
// view that answers the selection and image-set questions as the view does.
#include "plenwick/imaging/dialogs/ImageCorrectDlg.h"
#include "plenwick/imaging/dialogs/UpDownButtons.h"

#include "platform/engine/Engine.h"
#include "platform/win/RegistryStore.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/ImageCorrectEvents.h"
#include "plenwick/document/ImageRequestEvents.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/settings/Options.h"
#include "shared/controls/SliderEdit.h"
#include "shared/engine/qt/BitmapImage.h"
#include "shared/imaging/ImageAdjustments.h"
#include "shared/imaging/ImageDefaults.h"
#include "shared/window/Commands.h"
#include "shared/window/testing/WindowTest.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>
#include <stdexcept>
#include <vector>

namespace
{
// Answers as the images view does, over a list of images in view order.
class ViewStandIn : public CTheDocumentUser
{
public:
    using CTheDocumentUser::CTheDocumentUser;
    // Kept in view order, because the position in this list decides which images count as the next
    // one and the rest.
    ObjectIDList images;
    QList<ObjectID> selected;
    // Starts as "none" because an empty ID is a real answer, the default view; a test can thus
    // tell that answer from no event at all.
    ObjectID lastViewSelected{QStringLiteral("none")};

    // The event carries no IDs, so the selection is stored first: listeners ask for it with an
    // ImageSelectionRequestEvent while the event is being fired.
    void Select(const QList<ObjectID>& ids)
    {
        selected = ids;
        GetDocument()->FireEvent(ImageSelectionChangeEvent());
    }

    int OnEvent(EventSource*, const Event* event) override
    {
        if (const auto* q = dynamic_cast<const ImageSelectionRequestEvent*>(event))
        {
            // The count has three values only: none, one, or 2 for several, so five selected
            // images also give 2.
            q->count = selected.isEmpty() ? 0 : selected.size() == 1 ? 1 : 2;
            // A single image is handed over in id alone; otherwise ids takes the list, which is
            // empty when nothing is selected.
            if (q->count == 1)
                q->id = selected.front();
            else
                q->ids = selected;
            q->answered = true;
        }
        else if (const auto* s = dynamic_cast<const ImageSetRequestEvent*>(event))
        {
            s->handled = true;
            // Is -1 without a selection, and also when the selected image is not in the list;
            // kinds 1 and 3 then add nothing.
            const int first = selected.isEmpty() ? -1 : int(images.indexOf(selected.front()));
            // Kind 0 takes the whole list, kind 1 the first selected image and those after it,
            // kind 3 the single one after it. With image 7 of 0 to 9 selected, kind 1 gives 7, 8
            // and 9 and kind 3 gives 8; with image 9 selected, kind 3 looks for position 10 and
            // adds nothing.
            for (int i = 0; i < images.size(); ++i)
                if (s->kind == 0 || (s->kind == 1 && first >= 0 && i >= first) ||
                    (s->kind == 3 && first >= 0 && i == first + 1))
                    s->ids << images[i];
        }
        else if (const auto* v = dynamic_cast<const ImageViewSelectEvent*>(event))
        {
            lastViewSelected = v->view;
        }
        return 0;
    }
};

// A job file whose storage of rotations can be made to fail, as a full disk or a lost database
// connection does.
class FailingJob : public CTheDocumentZQB
{
public:
    using CTheDocumentZQB::CTheDocumentZQB;
    // Throws before the base class is called, so a failed write leaves the stored rotation as it
    // was.
    void SetImageRotation(const ObjectID& id, int change) override
    {
        if (failRotation)
            throw std::runtime_error("the job cannot be written");
        CTheDocumentZQB::SetImageRotation(id, change);
    }
    // Static because the registered factory creates the back end and the tests hold no pointer to
    // it. It outlives a single test, so whoever sets it must clear it again.
    static inline bool failRotation = false;
};

class ImageCorrectDlgTest : public WindowTest
{
protected:
    ImageCorrectDlgTest()
    {
        // Redirected before the document and the bar exist, so that settings go to the temporary
        // folder from the start.
        RegistryStore::SetFolderForTesting(std::filesystem::path(folder.path().toStdString()) / "profile");
        jvxImage::RegisterEngineClasses();
        // The factory makes a FailingJob, so a test can switch rotation failures on at any point;
        // while the switch is off it acts as the plain job file.
        CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(FailingJob),
                                      [](CTheDocument* d) { return std::make_shared<FailingJob>(d); });
        document = std::make_unique<CTheDocument>(BackEndJobFile, 0);
        EXPECT_TRUE(document->NewFile(folder.filePath(QStringLiteral("bar.zqb")), 0, PropertyMap(), false));
        // Created before the bar, so that questions the bar asks already have someone to answer
        // them.
        view = std::make_unique<ViewStandIn>(document.get());
        for (int i = 0; i < 10; ++i)
        {
            QImage picture(40, 30, QImage::Format_RGB32);
            // Red runs from 0 to 180 in steps of 20, which makes each of the ten pictures
            // different.
            picture.fill(QColor(20 * i, 100, 50));
            ImageImportItem item;
            item.bitmap = jvxImage::BitmapFromImage(picture);
            item.name = QStringLiteral("p%1.png").arg(i);
            view->images << document->AddImage(IndividualImageType, -1, item, 0, ImageAdjustments());
        }
        bar = std::make_unique<CImageCorrectDlg>(document.get());
        bar->Create(Host(200, 500));
        // The defaults are shared by the whole process and the apply-to-new commands change them,
        // so each test starts with fresh ones.
        GetImageDefaults() = ImageDefaults();
    }
    ~ImageCorrectDlgTest() override
    {
        bar.reset();
        view.reset();
        document->Close();
        document.reset();
        CTheDocument::UnregisterBackEnds();
        RegistryStore::SetFolderForTesting({});
    }

    ObjectID Image(int i) const { return view->images[i]; }
    // Changing the text is enough to make the bar apply the value: the tests read the images
    // straight afterwards, with no Enter or change of focus.
    void Type(CImageCorrectDlg::Value v, int value) { bar->Edit(v)->setText(QString::number(value)); }
    // Reads the crop of the view chosen in the bar; an empty view ID stands for the default view.
    CropScale Crop(int i) const { return document->GetImageCropScale(Image(i), bar->ViewId()); }
    ColorCorrect Colour(int i) const { return document->GetImageColorCorrection(Image(i)); }
    // The stored rotation is -5 times the bar's Q value, so Q = 10 is stored as -50.
    int Rotation(int i) const { return document->GetImageRotation(Image(i)); }

    // Declared first and therefore destroyed last, after the members that work on the job file
    // inside it.
    QTemporaryDir folder;
    std::unique_ptr<CTheDocument> document;
    std::unique_ptr<ViewStandIn> view;
    std::unique_ptr<CImageCorrectDlg> bar;
};

using V = CImageCorrectDlg;

// With one image selected the bar shows what the image has and writes typed values as they are,
// without offsets.
TEST_F(ImageCorrectDlgTest, OneImageShowsAndEditsItsAbsoluteValues)
{
    // X and scale are shown times 100, Y also with its sign turned, giving 29, 12 and 150. As a
    // double, 0.29 * 100 falls just below 29, so cutting off instead of rounding would show 28.
    CropScale crop = MakeCropScale(0.29, -0.12, 1.5);
    document->SetImageViewCropScale(Image(2), ObjectID(), crop);
    // Deliberately no multiple of 5: it is shown as Q = 1, and writing that back would store -5.
    // The check for -7 below therefore notices an unwanted write.
    document->SetImageRotation(Image(2), -7);
    ColorCorrect colour;
    // The order is red, green, blue, intensity, contrast and then the value shown as U.
    colour.Set(3, -4, 5, 6, -7, 8);
    document->SetImageColorCorrection(Image(2), colour);

    EXPECT_EQ(bar->SelectionMode(), 0);
    EXPECT_FALSE(bar->Edit(V::I)->isEnabled());
    view->Select({Image(2)});
    ASSERT_EQ(bar->SelectionMode(), 1);
    EXPECT_TRUE(bar->Edit(V::I)->isEnabled());
    struct Shown
    {
        V::Value value;
        int wanted;
        const char* text;
    } shown[] = {{V::W, 150, "150%"}, {V::X, 29, "29%"}, {V::Y, 12, "12%"}, {V::Q, 1, "1"},   {V::R, 3, "3"},
                 {V::G, -4, "-4"},    {V::B, 5, "5"},    {V::I, 6, "6"},    {V::C, -7, "-7"}, {V::U, 8, "8"}};
    for (const Shown& s : shown)
    {
        EXPECT_EQ(bar->GetValue(s.value), s.wanted) << s.value;
        EXPECT_EQ(bar->Edit(s.value)->text().toStdString(), std::string(s.text)) << s.value;
    }
    // Showing the values wrote nothing back.
    EXPECT_EQ(Rotation(2), -7);

    Type(V::Q, 179);
    // 179 * -5 = -895.
    EXPECT_EQ(Rotation(2), -895);
    Type(V::W, 80);
    Type(V::X, -10);
    EXPECT_DOUBLE_EQ(Crop(2).scale, 0.8);
    EXPECT_DOUBLE_EQ(Crop(2).x, -0.1);
    EXPECT_DOUBLE_EQ(Crop(2).y, -0.12); // kept through the round trip of Y = 12
    Type(V::I, 20);
    EXPECT_EQ(Colour(2).intensity, 20);
    // Typing one colour value must leave the others of the same record alone.
    EXPECT_EQ(Colour(2).red, 3);
    // Out of range: nothing written.
    Type(V::W, 600);
    EXPECT_DOUBLE_EQ(Crop(2).scale, 0.8);
    // The other images are untouched.
    EXPECT_TRUE(Colour(3).IsNeutral());
}

// With several images selected the scale acts as a factor and the other values as addends, each
// applied to what the image had when it was selected.
TEST_F(ImageCorrectDlgTest, ManyImagesTakeTheValuesAsOffsetsOfWhatTheyHad)
{
    // Placed 0.05 below the limit of 1.5, so that the later offset of 0.1 runs into it.
    document->SetImageViewCropScale(Image(0), ObjectID(), MakeCropScale(1.45, 0, 1.0));
    document->SetImageViewCropScale(Image(1), ObjectID(), MakeCropScale(0, 0, 2.0));
    ColorCorrect a, b;
    a.Set(0, 0, 0, 35, 0, 0);
    b.Set(0, 0, 0, -5, 0, 0);
    document->SetImageColorCorrection(Image(0), a);
    document->SetImageColorCorrection(Image(1), b);
    document->SetImageRotation(Image(1), 100);

    view->Select({Image(0), Image(1)});
    ASSERT_EQ(bar->SelectionMode(), 2);
    // The neutral entries for several images are 100 for the scale, a factor of 1, and 0 for the
    // addends.
    EXPECT_EQ(bar->GetValue(V::W), 100);
    EXPECT_EQ(bar->GetValue(V::I), 0);

    Type(V::W, 150);
    EXPECT_DOUBLE_EQ(Crop(0).scale, 1.5);
    // A factor gives 2.0 * 1.5 = 3.0; adding the 50 percent would give 2.5.
    EXPECT_DOUBLE_EQ(Crop(1).scale, 3.0);
    Type(V::X, 10);
    EXPECT_DOUBLE_EQ(Crop(0).x, 1.5); // 1.45 + 0.1, clamped
    EXPECT_DOUBLE_EQ(Crop(1).x, 0.1);
    // Each step starts from the captured values, not from the last write.
    Type(V::I, 5);
    Type(V::I, 10);
    EXPECT_EQ(Colour(0).intensity, 40); // 35 + 10, clamped
    // This image tells the two ways apart: adding to the last write would give -5 + 5 + 10 = 10.
    // Image 0 ends at the limit of 40 either way.
    EXPECT_EQ(Colour(1).intensity, 5);
    Type(V::Q, 2);
    // Q = 2 is an offset of -10: 0 becomes -10 and 100 becomes 90.
    EXPECT_EQ(Rotation(0), -10);
    EXPECT_EQ(Rotation(1), 90);
}

TEST_F(ImageCorrectDlgTest, ResetsAskFirstForManyImages)
{
    ColorCorrect c;
    c.Set(5, 5, 5, 5, 5, 5);
    for (int i : {0, 1})
    {
        document->SetImageColorCorrection(Image(i), c);
        document->SetImageViewCropScale(Image(i), ObjectID(), MakeCropScale(0.2, 0.2, 1.2));
        document->SetImageRotation(Image(i), 30);
    }
    view->Select({Image(0), Image(1)});
    // An offset, so both images go from 5 to 15.
    Type(V::I, 10);
    // The answer has to be queued before the call that opens the box.
    ui.ExpectMessageBox(IDNO,
                        "Are you sure you want to reset the color corrections for the selected images?");
    bar->OnResetColor();
    EXPECT_EQ(bar->GetValue(V::I), 0);  // the bar is reset
    EXPECT_EQ(Colour(0).intensity, 15); // the images are not
    ui.ExpectMessageBox(IDYES,
                        "Are you sure you want to reset the color corrections for the selected images?");
    bar->OnResetColor();
    EXPECT_TRUE(Colour(0).IsNeutral());
    EXPECT_TRUE(Colour(1).IsNeutral());
    // The captured values became 0: a new step starts from there.
    Type(V::R, 4);
    // 0 + 4; a captured red of 5 left over from before the reset would give 9.
    EXPECT_EQ(Colour(1).red, 4);

    ui.ExpectMessageBox(IDYES, "Are you sure you want to reset the crop/scale for the selected images?");
    bar->OnResetCropScale();
    EXPECT_DOUBLE_EQ(Crop(1).scale, 1.0);
    EXPECT_DOUBLE_EQ(Crop(1).x, 0.0);
    ui.ExpectMessageBox(IDYES, "Are you sure you want to reset the rotation for the selected images?");
    bar->OnResetRotation();
    EXPECT_EQ(Rotation(0), 0);
    EXPECT_EQ(Rotation(1), 0);

    // One image: no question.
    document->SetImageRotation(Image(5), 40);
    view->Select({Image(5)});
    // No answer is queued here, because with a single image no box may open.
    bar->OnResetRotation();
    EXPECT_EQ(Rotation(5), 0);
}

// The apply commands copy the bar's values to a set of images obtained through
// ImageSetRequestEvent, or to the defaults for new images.
TEST_F(ImageCorrectDlgTest, TheApplyCommandsCopyTheBarsValues)
{
    view->Select({Image(7)});
    Type(V::I, 12);
    Type(V::W, 120);
    Type(V::Q, 10);

    bar->OnCommand(35442); // colour to the next image
    EXPECT_EQ(Colour(8).intensity, 12);
    EXPECT_TRUE(Colour(9).IsNeutral());
    bar->OnCommand(35276); // colour to the rest: the selected one and those after it
    EXPECT_EQ(Colour(9).intensity, 12);
    EXPECT_TRUE(Colour(6).IsNeutral());
    bar->OnCommand(35273); // crop to all
    // All includes the images before the selected one, unlike the rest.
    for (int i = 0; i < 10; ++i)
        EXPECT_DOUBLE_EQ(Crop(i).scale, 1.2) << i;
    bar->OnCommand(35427); // rotation to the rest
    // Q = 10 is stored as -50. Image 6 lies before the selected one and keeps 0.
    EXPECT_EQ(Rotation(7), -50);
    EXPECT_EQ(Rotation(9), -50);
    EXPECT_EQ(Rotation(6), 0);

    // The next of the last image is none.
    view->Select({Image(9)});
    Type(V::C, 3);
    bar->OnCommand(35442);
    // Contrast was typed for image 9 only, so a non-zero value here would mean that the command
    // had picked a wrong target.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(Colour(i).contrast, 0) << i;

    // New images: the defaults change, no image does.
    Type(V::X, 20);
    bar->OnCommand(35274);
    bar->OnCommand(35278);
    EXPECT_DOUBLE_EQ(GetImageDefaults().cropScale.x, 0.2);
    EXPECT_EQ(GetImageDefaults().colorCorrect.contrast, 3);
    EXPECT_FALSE(GetImageDefaults().cropScale.fit);
    // The X of 20 went to image 9 and the defaults; image 0 still has the position from the
    // earlier apply to all.
    EXPECT_DOUBLE_EQ(Crop(0).x, 0.0);
}

TEST_F(ImageCorrectDlgTest, EachApplyButtonListsItsGroupsCommandsWhichTheBarRoutesAsItsOwn)
{
    view->Select({Image(1)});
    // Each menu is written as command number and text joined by bars. The rotation menu has no
    // entry for new images.
    const struct
    {
        UINT button;
        const char* menu;
    } cases[] = {
        {1628, "35441 Apply to &next|35272 Apply to &rest|35273 Apply to &all|35274 Apply to ne&w"},
        {1629, "35442 Apply to &next|35276 Apply to &rest|35277 Apply to &all|35278 Apply to ne&w"},
        {1633, "35426 Apply to &next|35427 Apply to &rest|35428 Apply to &all"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.button);
        // The popup must be announced before the click, since the menu opens inside it.
        ui.ExpectPopupMenu(0);
        bar->Button(c.button)->click();
        const auto popups = ui.CallsOf(QStringLiteral("PopupMenu"));
        ASSERT_FALSE(popups.empty());
        QStringList items;
        for (const MenuItem& item : popups.back().menu)
        {
            items << QStringLiteral("%1 %2").arg(item.id).arg(item.text);
            CCmdUI update(item.id);
            // Disabled beforehand, so that finding it enabled afterwards proves that the bar's own
            // update handler did it.
            update.Enable(FALSE);
            EXPECT_TRUE(bar->OnCmdMsg(item.id, &update)) << item.id;
            EXPECT_TRUE(update.IsEnabled()) << item.id;
        }
        EXPECT_EQ(items.join(QLatin1Char('|')), QString::fromLatin1(c.menu));
    }
    // A number between the crop and colour commands that is in none of the menus: the bar must
    // report both the update and the command as not handled.
    CCmdUI update(35275);
    EXPECT_FALSE(bar->OnCmdMsg(35275, &update));
    EXPECT_FALSE(bar->OnCommand(35275));
}

TEST_F(ImageCorrectDlgTest, ItFollowsTheCurrentImagesChangesAndTheViewKeys)
{
    view->Select({Image(3)});
    ColorCorrect c;
    c.Set(0, 0, 9, 0, 0, 0);
    document->SetImageColorCorrection(Image(3), c);
    EXPECT_EQ(bar->GetValue(V::B), 9);
    document->SetImageColorCorrection(Image(4), ColorCorrect()); // another image: no change
    EXPECT_EQ(bar->GetValue(V::B), 9);

    // The view's keys step a value and apply it; the range holds.
    document->FireEvent(ImageDoColorCorrectEvent(3, -1));
    // The event's first number picks the value, 3 for blue and 5 for contrast, and the second is
    // the step: 9 - 1 = 8.
    EXPECT_EQ(bar->GetValue(V::B), 8);
    EXPECT_EQ(Colour(3).blue, 8);
    // Contrast starts at its upper limit of 20, so the step of +1 must leave it there.
    c.Set(0, 0, 0, 0, 20, 0);
    document->SetImageColorCorrection(Image(3), c);
    document->FireEvent(ImageDoColorCorrectEvent(5, 1));
    EXPECT_EQ(Colour(3).contrast, 20);

    // An empty selection disables the bar.
    view->Select({});
    EXPECT_EQ(bar->SelectionMode(), 0);
    EXPECT_FALSE(bar->Edit(V::W)->isEnabled());
}

// Covers both paths that write rotations, apply and reset. After an exception the bar must still
// take over changes made to the current image from elsewhere.
TEST_F(ImageCorrectDlgTest, AnApplyThatFailsLeavesTheBarFollowingTheCurrentImage)
{
    view->Select({Image(3)});
    Type(V::Q, 10);
    FailingJob::failRotation = true;
    EXPECT_ANY_THROW(bar->OnCommand(35427)); // rotation to the rest
    // Cleared at once, because the switch is shared by all FailingJob objects.
    FailingJob::failRotation = false;
    ColorCorrect c;
    c.Set(0, 0, 6, 0, 0, 0);
    document->SetImageColorCorrection(Image(3), c);
    // If the failed command left the bar ignoring document changes, B would still show 0 here.
    EXPECT_EQ(bar->GetValue(V::B), 6);
    ui.ExpectMessageBox(IDYES, "Are you sure you want to reset the rotation for the selected images?");
    // Two images, so that the reset goes through its question before it reaches the failing write.
    view->Select({Image(3), Image(4)});
    FailingJob::failRotation = true;
    EXPECT_ANY_THROW(bar->OnResetRotation());
    FailingJob::failRotation = false;
    // Back to one image, where the bar shows absolute values again and B can be compared directly.
    view->Select({Image(3)});
    c.Set(0, 0, 2, 0, 0, 0);
    document->SetImageColorCorrection(Image(3), c);
    EXPECT_EQ(bar->GetValue(V::B), 2);
}

TEST_F(ImageCorrectDlgTest, TheViewListChoosesWhichCropIsEdited)
{
    const ObjectID portrait = document->AddImageView(QStringLiteral("Portrait"));
    // The view was added after the bar had been created; this event makes the bar fill its list
    // again.
    document->FireEvent(FileOpenEvent());
    QComboBox* list = bar->ViewList();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0).toStdString(), "[default]");
    EXPECT_TRUE(list->isEnabled());

    view->Select({Image(1)});
    bar->SelectViewEntry(1);
    EXPECT_EQ(view->lastViewSelected, portrait);
    Type(V::W, 70);
    EXPECT_DOUBLE_EQ(document->GetImageCropScale(Image(1), portrait).scale, 0.7);
    // The default view's crop is stored separately and must not take the 70 percent typed for the
    // other view.
    EXPECT_DOUBLE_EQ(document->GetImageCropScale(Image(1), ObjectID()).scale, 1.0);

    // Removing the selected view selects "[default]" and says so.
    CImageCorrectDlg::AskYesNo() = [](const QString&, const QString& text)
    { return text == QStringLiteral("Do you want to remove 'Portrait'?"); };
    bar->OnCommand(33029);
    // Only the default entry remains. The event checked below must carry an empty ID, which
    // differs from the initial "none".
    EXPECT_EQ(list->count(), 1);
    EXPECT_TRUE(bar->ViewId().IsEmpty());
    EXPECT_TRUE(view->lastViewSelected.IsEmpty());
}
} // namespace

TEST_F(ImageCorrectDlgTest, AKeyPressInAnEditIsOfferedAsTheWindowSystemsKeyDown)
{
    // Records the offered keys and takes the arrows, as the images view does when the arrow
    // keys always select images.
    struct Listener : EventSink
    {
        std::vector<std::pair<UINT, WPARAM>> keys;
        int OnEvent(EventSource*, const Event* event) override
        {
            if (const auto* offered = dynamic_cast<const MessageEvent*>(event))
            {
                // Recorded before deciding whether to take the key, so keys that are passed on
                // appear in the list too.
                keys.emplace_back(offered->msg->message, offered->msg->wParam);
                offered->handled = offered->msg->wParam == VK_RIGHT;
            }
            return 0;
        }
    } listener;
    // The bar offers its keys as document events, so listening at the document is enough.
    document->Connect(&listener);
    view->Select({Image(3)});
    QWidget* edit = bar->Edit(V::B);
    SendKey(edit, Qt::Key_Right);
    SendKey(edit, Qt::Key_R);
    SendKey(edit, Qt::Key_5, Qt::KeypadModifier);
    SendKey(edit, Qt::Key_PageDown, Qt::AltModifier);
    // The keypad's 5 must arrive as the numpad key and not as the digit, and Alt turns the message
    // into WM_SYSKEYDOWN. VK_NEXT is the Page Down key.
    const std::vector<std::pair<UINT, WPARAM>> expected{
        {WM_KEYDOWN, VK_RIGHT}, {WM_KEYDOWN, 'R'}, {WM_KEYDOWN, VK_NUMPAD0 + 5}, {WM_SYSKEYDOWN, VK_NEXT}};
    EXPECT_EQ(listener.keys, expected);
    // The listener is a local object and must be disconnected before it goes out of scope.
    document->Disconnect(&listener);
}

TEST_F(ImageCorrectDlgTest, ThePlusMinusOptionGivesEveryEditArrowsThatStepItsValue)
{
    // Off (the fixture's bar): no arrows, the edits keep their drop buttons.
    EXPECT_TRUE(bar->findChildren<CUpDownButtons*>().isEmpty());
    const RECT dropButton = bar->Edit(V::W)->ButtonRect();
    EXPECT_FALSE(IsRectEmpty(&dropButton));

    // The options are shared by the process. The bar reads this one while it is being created, so
    // it can be put back right after Create.
    const Options saved = GetOptions();
    GetOptions().showPlusMinusButtons = true;
    CImageCorrectDlg withArrows(document.get());
    withArrows.Create(Host(200, 500));
    GetOptions() = saved;
    EXPECT_EQ(withArrows.findChildren<CUpDownButtons*>().size(), 10);
    // The arrows' object names are built from these numbers, one for each of the ten values.
    for (UINT id : {1604u, 1606u, 1608u, 1631u, 1610u, 1612u, 1627u, 1614u, 1616u, 1618u})
        EXPECT_TRUE(withArrows.findChild<CUpDownButtons*>(QStringLiteral("updown%1").arg(id))) << id;
    const RECT noButton = withArrows.Edit(V::W)->ButtonRect();
    EXPECT_TRUE(IsRectEmpty(&noButton));

    // They follow their edits: disabled without a selection.
    auto* size = withArrows.findChild<CUpDownButtons*>(QStringLiteral("updown1604"));
    auto* red = withArrows.findChild<CUpDownButtons*>(QStringLiteral("updown1614"));
    EXPECT_FALSE(size->isEnabled());
    view->Select({Image(4)});
    ASSERT_TRUE(size->isEnabled());

    // A click steps the value by one and the image takes it; the range's end stops it.
    Click(size->UpButton(), POINT{8, 5});
    // One step up from the image's 100 percent, which the image stores as 1.01.
    EXPECT_EQ(withArrows.Edit(V::W)->text(), QStringLiteral("101%"));
    EXPECT_DOUBLE_EQ(Crop(4).scale, 1.01);
    // One above the lower limit: the first click reaches -40 and the second has to stay there.
    withArrows.Edit(V::R)->setText(QStringLiteral("-39"));
    Click(red->DownButton(), POINT{8, 5});
    Click(red->DownButton(), POINT{8, 5});
    EXPECT_EQ(Colour(4).red, -40);
    EXPECT_EQ(withArrows.Edit(V::R)->text(), QStringLiteral("-40"));
}

// Each value's key letter has its picture beside it, and no two pictures are alike.
TEST_F(ImageCorrectDlgTest, EveryKeyLetterStandsWithItsPicture)
{
    std::vector<QImage> pictures;
    for (const char key : {'W', 'X', 'Y', 'Q', 'I', 'C', 'U', 'R', 'G', 'B'})
    {
        // The labels are found by object name, "picture" followed by the key letter.
        auto* picture = bar->findChild<QLabel*>(QStringLiteral("picture%1").arg(QLatin1Char(key)));
        ASSERT_TRUE(picture) << key;
        const QImage image = picture->pixmap(Qt::ReturnByValue).toImage();
        ASSERT_FALSE(image.isNull()) << key;
        // Counts the pixels that are not fully transparent, so a picture that loads but is empty
        // fails too.
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                drawn += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(drawn, 10) << key;
        // Compares with the pictures gathered so far; over the whole loop each pair is compared
        // once.
        for (const QImage& other : pictures)
            EXPECT_NE(image, other) << key;
        pictures.push_back(image);
    }
}
