// The Poses mode's frame with its three views on a real job file: giving poses and the primary
// image, undo and the history of objects shown, "Get next" and the automatic move, auto assign,
// the folders tree's checks, selections made while the mode is hidden, the barcode, and what a
// read-only job or a pose the strip does not offer leaves unchanged.
#include "plenwick/match/poses/PosesFrame.h"
#include "platform/win/RegistryStore.h"
#include "plenwick/document/BarcodeEvents.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/match/poses/PosesAssignCtl.h"
#include "plenwick/match/poses/PosesFoldersView.h"
#include "plenwick/match/poses/PosesImagesView.h"
#include "plenwick/match/poses/PosesItemsView.h"
#include "plenwick/match/poses/PosesToolsDlg.h"
#include "plenwick/match/poses/tests/PosesTestJob.h"
#include "shared/controls/GridCtrl.h"
#include "shared/controls/MySplitterWnd.h"
#include "shared/foundation/EventSource.h"
#include "shared/foundation/UiServices.h"
#include "shared/settings/ImageEditorSetting.h"
#include "shared/window/testing/WindowTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

namespace
{
const CPoses::PoseSet kStudio{QStringLiteral("studio"),
                              QStringLiteral("Studio"),
                              {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}};

class PosesFrameTest : public WindowTest
{
protected:
    PosesFrameTest()
    {
        ResetPoses({kStudio});
        CPoses::Instance().CurrentSet = kStudio.key;
        classA = job.AddFolder(QStringLiteral("Class A"));
        group = job.AddFolder(QStringLiteral("Group 1"), classA);
        classB = job.AddFolder(QStringLiteral("Class B"));
        smith = job.AddSubject(QStringLiteral("Smith"), classA, 3);
        jones = job.AddSubject(QStringLiteral("Jones"), classB, 2);
        brown = job.AddSubject(QStringLiteral("Brown"), group, 1);
        young = job.AddSubject(QStringLiteral("Young"));
        frame = std::make_unique<CPosesFrame>(job.Doc(), &application);
        frame->SetDelayedBeep([this] { ++beeps; });
        EXPECT_TRUE(frame->Create(Host(900, 600), RECT{0, 0, 900, 600}, 3));
        frame->setGeometry(0, 0, 900, 600);
        Images().SetGetNextPoster([this] { ++getNextPosted; });
        frame->Activate();
        ProcessEvents();
    }
    ~PosesFrameTest() override { ResetPoses(); }

    CPosesImagesView& Images() { return *frame->ImagesView(); }
    CPosesItemsView& Items() { return *frame->ItemsView(); }
    CPosesFoldersView& Folders() { return *frame->FoldersView(); }

    void Show(const ObjectID& subject) { Items().SelectObject(ObjectRef{ObjectKindSubject, subject}, true); }
    std::vector<ObjectID> ListedSubjects()
    {
        std::vector<ObjectID> ids;
        for (const ObjectRef& object : Items().RowObjects(ObjectKindSubject))
            ids.push_back(object.id);
        return ids;
    }
    bool Enabled(UINT id)
    {
        CCmdUI update(id);
        EXPECT_TRUE(frame->OnCmdMsg(id, &update)) << id;
        return update.m_enabled;
    }
    ObjectID Primary(const ObjectID& subject) { return job.Doc().GetSubjectPrimaryImage(subject); }

    PosesTestJob job;
    EventSource application;
    ObjectID classA, group, classB;
    ObjectID smith, jones, brown, young;
    std::unique_ptr<CPosesFrame> frame;
    int getNextPosted = 0;
    int beeps = 0;
};

TEST_F(PosesFrameTest, ShiftClickGivesTheCurrentPoseAndCtrlClickMakesThePrimaryImage)
{
    CPoses::Instance().AutoFindNext = false;
    Show(smith);
    const ObjectIDList images = job.Images(smith);
    ASSERT_EQ(Images().CellImages(), images); // in image number order
    EXPECT_EQ(Images().PoseStrip()->GetCurrentPose(), QStringLiteral("A"));
    COwnerCellCtl* cells = Images().Cells();
    auto centre = [cells](int i)
    {
        const RECT r = cells->CellRect(i);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    Click(cells, centre(0), Qt::LeftButton, Qt::ShiftModifier);
    Click(cells, centre(1), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(job.Poses(images[0]), QStringLiteral("A"));
    EXPECT_EQ(job.Poses(images[1]), QStringLiteral("B"));
    EXPECT_EQ(Images().PoseStrip()->GetCurrentPose(), QStringLiteral("C"));
    EXPECT_EQ(cells->GetSelCount(), 0); // Shift and Ctrl clicks leave the selection alone
    Click(cells, centre(2), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Primary(smith), images[2]);
    Click(cells, centre(0), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Primary(smith), images[0]);
    EXPECT_FALSE(job.Doc().IsMatchPrimary(job.Doc().GetImageMatchRow(images[2])));
    EXPECT_TRUE(Images().Current().changed);
    // A plain click selects; removing poses then works on the one selected image.
    Click(cells, centre(1));
    EXPECT_EQ(Images().GetSelectedImage(), images[1]);
    ASSERT_TRUE(Enabled(PosesCommandId::RemoveImagePoses));
    frame->OnCmdMsg(PosesCommandId::RemoveImagePoses, nullptr);
    EXPECT_EQ(job.Poses(images[1]), QString());
    EXPECT_EQ(job.Poses(images[0]), QStringLiteral("A"));
}

TEST_F(PosesFrameTest, UndoRestoresThePosesAndThePrimaryImageOfWhenTheObjectWasShown)
{
    CPoses::Instance().AutoFindNext = false;
    const ObjectIDList images = job.Images(smith);
    job.Doc().SetImagePose(images[2], QStringLiteral("C"));
    job.Doc().SetMatchPrimary(job.Doc().GetImageMatchRow(images[1]), true);
    Show(smith);
    EXPECT_FALSE(Enabled(PosesCommandId::Undo));
    Images().AssignPose(images[0]); // A
    Images().AssignPose(images[2]); // B (C is in use): the image then has B and C
    Images().MakePrimary(images[0]);
    ASSERT_EQ(job.Poses(images[2]), QStringLiteral("B,C"));
    ASSERT_TRUE(Enabled(PosesCommandId::Undo));
    frame->OnCmdMsg(PosesCommandId::Undo, nullptr);
    EXPECT_EQ(job.Poses(images[0]), QString());
    EXPECT_EQ(job.Poses(images[1]), QString());
    EXPECT_EQ(job.Poses(images[2]), QStringLiteral("C"));
    EXPECT_EQ(Primary(smith), images[1]);
    EXPECT_TRUE(Enabled(PosesCommandId::Undo)); // the record stays changed
    EXPECT_EQ(Images().PoseStrip()->GetCurrentPose(), QStringLiteral("A"));
}

TEST_F(PosesFrameTest, PreviousAndNextSubjectGoBackToTheLastChangedObjectAndReturn)
{
    CPoses::Instance().AutoFindNext = false;
    Show(smith);
    Images().AssignPose(job.Images(smith)[0]);
    Show(jones);
    EXPECT_EQ(Images().Previous().object.id, smith);
    ASSERT_TRUE(Enabled(PosesCommandId::PreviousSubject));
    EXPECT_FALSE(Enabled(PosesCommandId::NextSubject));
    frame->OnCmdMsg(PosesCommandId::PreviousSubject, nullptr);
    EXPECT_EQ(Images().ShownObject().id, smith);
    EXPECT_EQ(Items().GetCurrentObject().id, smith); // selected in the subjects view too
    EXPECT_EQ(Images().CellImages(), job.Images(smith));
    ASSERT_TRUE(Enabled(PosesCommandId::NextSubject));
    frame->OnCmdMsg(PosesCommandId::NextSubject, nullptr);
    EXPECT_EQ(Images().ShownObject().id, jones);
    EXPECT_EQ(Items().GetCurrentObject().id, jones);
    // An object removed from the job leaves the history.
    job.Doc().DeleteSubject(smith);
    EXPECT_FALSE(Images().Previous().HasObject());
}

TEST_F(PosesFrameTest, TheLastMissingPoseMovesOnToTheNextSubjectThatNeedsWork)
{
    CPoses& poses = CPoses::Instance();
    poses.FindRequiresPrimary = false;
    Show(jones);
    const ObjectIDList images = job.Images(jones);
    Images().AssignPose(images[0]);
    Images().AssignPose(images[1]);
    EXPECT_EQ(getNextPosted, 0); // C is still missing
    Images().AssignPose(images[1]);
    EXPECT_EQ(getNextPosted, 1);
    // The posted command reaches the subjects view through the frame: the rows stand by name
    // (Brown, Jones, Smith, Young) and the search starts after Jones and wraps.
    frame->OnCmdMsg(PosesCommandId::GetNext, nullptr);
    EXPECT_EQ(Items().GetCurrentObject().id, smith);
    EXPECT_EQ(Images().ShownObject().id, smith);
    // With the primary requirement, a subject with several images and no primary holds the
    // automatic move back even when no pose is missing.
    poses.FindRequiresPrimary = true;
    for (const ObjectID& image : job.Images(smith))
        Images().AssignPose(image);
    EXPECT_EQ(getNextPosted, 1);
    Images().MakePrimary(job.Images(smith)[0]);
    EXPECT_EQ(getNextPosted, 2);
}

TEST_F(PosesFrameTest, GetNextExaminesTheRowsAfterTheCurrentOneAndBeepsWhenNoneNeedsWork)
{
    CPoses& poses = CPoses::Instance();
    const struct
    {
        bool primary;
        bool pose;
        int assign;
        ObjectID expected;
    } cases[] = {
        // Primary only: Brown has one image, so Jones (two, no primary) is next.
        {true, false, 1, jones},
        // Poses 1 to 3: Brown's image lacks them; Young has no images and is skipped.
        {false, true, 2, brown},
    };
    for (const auto& c : cases)
    {
        poses.FindRequiresPrimary = c.primary;
        poses.FindRequiresPose = c.pose;
        poses.Assign = c.assign;
        poses.AssignToNumber = 3;
        Items().SelectObject(ObjectRef{ObjectKindSubject, young}, false);
        EXPECT_TRUE(Items().FindNext()) << c.primary;
        EXPECT_EQ(Items().GetCurrentObject().id, c.expected) << c.primary;
    }
    // Nothing needs work: a beep, and the row stays.
    poses.FindRequiresPose = false;
    poses.FindRequiresPrimary = true;
    for (const ObjectID& subject : {smith, jones})
        job.Doc().SetMatchPrimary(job.Doc().GetSubjectMatches(subject).front(), true);
    const ObjectRef before = Items().GetCurrentObject();
    EXPECT_FALSE(Items().FindNext());
    EXPECT_EQ(Items().GetCurrentObject().id, before.id);
    EXPECT_EQ(ui.CallsOf("Beep").size(), 1u);
}

TEST_F(PosesFrameTest, AutoAssignNumbersTheImagesWithoutAPoseSkippingNumbersInUse)
{
    const ObjectIDList images = job.Images(smith);
    job.Doc().SetImagePose(images[0], QStringLiteral("02")); // the pose 2
    ui.ExpectMessageBox(IDNO, QStringLiteral("assign a pose to all images"));
    frame->OnCmdMsg(PosesCommandId::AutoAssign, nullptr);
    EXPECT_EQ(job.Poses(images[1]), QString()); // No changes nothing
    ui.ExpectMessageBox(IDYES, QStringLiteral("assign a pose to all images"));
    frame->OnCmdMsg(PosesCommandId::AutoAssign, nullptr);
    EXPECT_EQ(job.Poses(images[0]), QStringLiteral("02"));
    EXPECT_EQ(job.Poses(images[1]), QStringLiteral("1"));
    EXPECT_EQ(job.Poses(images[2]), QStringLiteral("3"));
    // Every subject of the job, also those outside the checked folders.
    EXPECT_EQ(job.Poses(job.Images(brown)[0]), QStringLiteral("1"));
    EXPECT_EQ(job.Poses(job.Images(jones)[1]), QStringLiteral("2"));
}

TEST_F(PosesFrameTest, TheFoldersTreeTogglesChecksOnlyAndKeepsItsChecksWhenRebuilt)
{
    ASSERT_TRUE(Folders().IsAllChecked());
    EXPECT_EQ(ListedSubjects(), (std::vector<ObjectID>{brown, jones, smith, young}));
    QTreeWidgetItem* a = Folders().ItemOf(classA);
    QTreeWidgetItem* g = Folders().ItemOf(group);
    Folders().CheckOnly(a);
    EXPECT_FALSE(Folders().IsAllChecked());
    EXPECT_TRUE(Folders().IsChecked(a) && Folders().IsChecked(g));
    EXPECT_FALSE(Folders().IsChecked(Folders().ItemOf(classB)));
    EXPECT_EQ(ListedSubjects(), (std::vector<ObjectID>{brown, smith}));
    // Unchecking a folder leaves its descendants checked.
    Folders().Toggle(a, true);
    EXPECT_TRUE(Folders().IsChecked(g));
    EXPECT_EQ(ListedSubjects(), (std::vector<ObjectID>{brown}));
    // Unchecking one folder under a checked root unchecks the root.
    Folders().Toggle(Folders().Root(), true);
    EXPECT_EQ(ListedSubjects(), (std::vector<ObjectID>{brown, jones, smith, young}));
    Folders().Toggle(Folders().ItemOf(classB), true);
    EXPECT_FALSE(Folders().IsAllChecked());
    // A folder renamed elsewhere while the mode is hidden: the tree is rebuilt on showing,
    // with the same folders checked.
    Folders().CheckOnly(Folders().ItemOf(classB));
    frame->Deactivate();
    job.Doc().RenameFolder(classB, QStringLiteral("Class Z"));
    EXPECT_TRUE(Folders().IsStale());
    frame->Activate();
    EXPECT_FALSE(Folders().IsStale());
    EXPECT_EQ(Folders().ItemOf(classB)->text(0), QStringLiteral("Class Z"));
    EXPECT_TRUE(Folders().IsChecked(Folders().ItemOf(classB)));
    EXPECT_FALSE(Folders().IsChecked(Folders().ItemOf(classA)));
    EXPECT_EQ(ListedSubjects(), (std::vector<ObjectID>{jones}));
}

TEST_F(PosesFrameTest, AClickOnACheckBoxTogglesAndOnANameChecksOnlyThatFolder)
{
    QTreeWidget* tree = Folders().Tree();
    QTreeWidgetItem* a = Folders().ItemOf(classA);
    tree->expandAll();
    ProcessEvents();
    const QRect rect = tree->visualItemRect(a);
    // The name, well right of the check box.
    Click(tree->viewport(), POINT{rect.left() + 60, rect.center().y()});
    EXPECT_TRUE(Folders().IsChecked(a));
    EXPECT_FALSE(Folders().IsAllChecked());
    EXPECT_FALSE(Folders().IsChecked(Folders().ItemOf(classB)));
    // The check box at the item's left edge toggles it alone.
    Click(tree->viewport(), POINT{rect.left() + 8, rect.center().y()});
    EXPECT_FALSE(Folders().IsChecked(a));
    EXPECT_TRUE(Folders().IsChecked(Folders().ItemOf(group)));
}

TEST_F(PosesFrameTest, ASelectionMadeWhileHiddenIsShownWhenTheModeIsShown)
{
    frame->Deactivate();
    ItemSelectEvent select(0, brown, {}, 3);
    job.Doc().FireEvent(select);
    const ObjectID image = job.Images(brown)[0];
    ImageSelectEvent selectImage(0, image, {}, 2);
    job.Doc().FireEvent(selectImage);
    EXPECT_EQ(frame->PendingObject().id, brown);
    EXPECT_EQ(frame->PendingImage(), image);
    frame->Activate();
    EXPECT_EQ(Items().GetCurrentObject().id, brown);
    EXPECT_EQ(Images().ShownObject().id, brown);
    EXPECT_EQ(Images().GetSelectedImage(), image);
    EXPECT_TRUE(frame->PendingObject().id.IsEmpty());
    // A subject removed while it waits is not shown.
    frame->Deactivate();
    ItemSelectEvent other(0, jones, {}, 3);
    job.Doc().FireEvent(other);
    job.Doc().DeleteSubject(jones);
    frame->Activate();
    EXPECT_EQ(Items().GetCurrentObject().id, brown);
    EXPECT_EQ(ListedSubjects(), (std::vector<ObjectID>{brown, smith, young}));
}

TEST_F(PosesFrameTest, ASubjectBarcodeSelectsOneSubjectAndBeepsForNoneOrSeveral)
{
    const ObjectID first = job.Doc().AddSubjectWithID(classA, QStringLiteral("S100"), QString());
    job.Doc().AddSubjectWithID(classB, QStringLiteral("S200"), QString());
    job.Doc().AddSubjectWithID(classB, QStringLiteral("S200"), QString());
    ASSERT_FALSE(first.IsEmpty());
    const BCSubjectEvent one(QStringLiteral("S100"));
    application.Notify(&one);
    EXPECT_EQ(Items().GetCurrentObject().id, first);
    EXPECT_EQ(beeps, 0);
    const BCSubjectEvent two(QStringLiteral("S200"));
    application.Notify(&two);
    const BCSubjectEvent none(QStringLiteral("S999"));
    application.Notify(&none);
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(Items().GetCurrentObject().id, first);
    // Only while the mode is shown.
    frame->Deactivate();
    application.Notify(&none);
    EXPECT_EQ(beeps, 2);
}

TEST_F(PosesFrameTest, NoPoseOnOfferOrAssignOffChangesNothing)
{
    CPoses& poses = CPoses::Instance();
    poses.AutoFindNext = false;
    Show(jones);
    const ObjectIDList images = job.Images(jones);
    // Every pose of the set given: the strip has no current pose, and a Shift-click gives none.
    for (const QString& pose : kStudio.poses)
        job.Doc().SetImagePose(images[0], pose);
    Images().PoseStrip()->Reset();
    ASSERT_FALSE(Images().PoseStrip()->HasCurrentPose());
    Images().AssignPose(images[1]);
    EXPECT_EQ(job.Poses(images[1]), QString());
    EXPECT_FALSE(Images().Current().changed);
    // Assign off: nothing on offer, nothing given.
    poses.SetAssign(0);
    EXPECT_TRUE(Images().PosesOnOffer().isEmpty());
    Images().AssignPose(images[1]);
    EXPECT_EQ(job.Poses(images[1]), QString());
}

TEST_F(PosesFrameTest, EditImageIsOffForAReadOnlyJob)
{
    SetImageEditorSource([] { return QStringLiteral("/usr/bin/true"); });
    Show(brown); // one cell: the image to edit
    EXPECT_TRUE(Enabled(PosesCommandId::EditImage));
    ASSERT_TRUE(job.Doc().Save());
    ASSERT_TRUE(job.Doc().Close());
    ASSERT_TRUE(job.Doc().OpenFile(job.path, CTheDocumentZQB::kOpenReadOnly));
    ASSERT_TRUE(job.Doc().IsReadOnly());
    frame->Activate();
    Show(brown); // one cell: the image to edit
    ASSERT_EQ(Images().CellImages().size(), 1u);
    EXPECT_FALSE(Enabled(PosesCommandId::EditImage));
    SetImageEditorSource(nullptr);
}
TEST_F(PosesFrameTest, TheToolsBarSetsHowPosesAreOfferedAndWhatGetNextLooksFor)
{
    CPosesToolsDlg& tools = *frame->ToolsBar();
    CPoses& poses = CPoses::Instance();
    EXPECT_TRUE(tools.Radio(1)->isChecked());
    EXPECT_EQ(tools.SetList()->currentIndex(), 0); // the current set is chosen
    EXPECT_FALSE(tools.NumberEdit()->isEnabled());
    tools.Radio(2)->click();
    EXPECT_EQ(poses.Assign, 2);
    EXPECT_TRUE(tools.NumberEdit()->isEnabled());
    EXPECT_FALSE(tools.SetList()->isEnabled());
    tools.NumberEdit()->setText(QStringLiteral("4"));
    EXPECT_EQ(poses.AssignToNumber, 4);
    EXPECT_EQ(Images().PosesOnOffer(), (QStringList{"1", "2", "3", "4"}));
    tools.NumberEdit()->setText(QStringLiteral("0")); // ignored
    EXPECT_EQ(poses.AssignToNumber, 4);
    tools.Check(3494)->click();
    EXPECT_FALSE(poses.FindRequiresPose);
    EXPECT_TRUE(poses.FindRequiresPrimary);
    tools.Check(3500)->click();
    EXPECT_FALSE(poses.AutoFindNext);
    tools.Radio(0)->click();
    EXPECT_EQ(poses.Assign, 0);
    EXPECT_TRUE(Images().PosesOnOffer().isEmpty());
}
TEST_F(PosesFrameTest, CellsStandByImageNumberInAStrictOrderAndNoObjectDisablesTheStrips)
{
    // Two keys the job does not know both have the number 0: the order still tells them apart
    // one way only, and a cell equals only itself.
    ObjectID a(QStringLiteral("x-1"));
    ObjectID b(QStringLiteral("x-2"));
    const int ab = Images().CompareCells(nullptr, 0, &a, 1, &b);
    EXPECT_NE(ab, 0);
    EXPECT_EQ(Images().CompareCells(nullptr, 1, &b, 0, &a), -ab);
    EXPECT_EQ(Images().CompareCells(nullptr, 0, &a, 0, &a), 0);
    const ObjectIDList images = job.Images(smith);
    ObjectID first = images[0];
    ObjectID third = images[2];
    EXPECT_EQ(Images().CompareCells(nullptr, 0, &third, 1, &first), 1);
    // Nothing shown: the status and pose strips are off.
    EXPECT_FALSE(Images().ShownObject().kind != 0);
    EXPECT_FALSE(Images().StatusStrip()->isEnabled());
    EXPECT_FALSE(Images().PoseStrip()->isEnabled());
    Show(smith);
    EXPECT_TRUE(Images().StatusStrip()->isEnabled());
    EXPECT_TRUE(Images().PoseStrip()->isEnabled());
    // Smith has three images and no primary one: the red corner, and poses missing.
    EXPECT_EQ(Images().StatusStrip()->Icons(), (std::vector<int>{2, 4, 0}));
    Images().MakePrimary(images[1]);
    EXPECT_EQ(Images().StatusStrip()->Icons(), (std::vector<int>{1, 4, 0}));
}
TEST_F(PosesFrameTest, WithoutStoredSizesTheLeftColumnTakesAThirdAndTheTreeTwoThirdsOfIt)
{
    frame.reset(); // the sizes it leaves are stored
    RegistryStore& store = RegistryStore::ForApplication(ApplicationName().toStdU16String());
    ASSERT_TRUE(store.KeyExists(u"Poses Frame\\Split 1"));
    store.DeleteKey(u"Poses Frame");
    ASSERT_FALSE(store.KeyExists(u"Poses Frame\\Split 1"));
    auto make = [this]
    {
        auto made = std::make_unique<CPosesFrame>(job.Doc(), &application);
        EXPECT_TRUE(made->Create(Host(900, 600), RECT{0, 0, 900, 600}, 3));
        made->setGeometry(0, 0, 900, 600);
        made->Activate();
        ProcessEvents();
        return made;
    };
    auto sizes = [](CPosesFrame& f, UINT id)
    {
        for (CMySplitterWnd* splitter : f.findChildren<CMySplitterWnd*>())
            if (splitter->GetDlgCtrlID() == id)
                return std::make_pair(splitter->sizes(), splitter->orientation() == Qt::Horizontal
                                                             ? splitter->width()
                                                             : splitter->height());
        return std::make_pair(QList<int>(), 0);
    };
    frame = make();
    const auto [columns, width] = sizes(*frame, 0xE900);
    const auto [rows, height] = sizes(*frame, 0xE901);
    ASSERT_EQ(columns.size(), 2);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_NEAR(columns[0], width / 3, 2);
    EXPECT_NEAR(rows[0], height * 2 / 3, 2);
    // Sizes the user chose are stored and come back with the next frame.
    for (CMySplitterWnd* splitter : frame->findChildren<CMySplitterWnd*>())
        if (splitter->GetDlgCtrlID() == 0xE900)
            splitter->setSizes({200, width - 200});
    frame.reset();
    frame = make();
    EXPECT_NEAR(sizes(*frame, 0xE900).first.value(0), 200, 2);
    // So does the state of the bars (the tools bar hidden here).
    QDockWidget* tools = frame->findChild<QDockWidget*>(QStringLiteral("dialogbar544"));
    ASSERT_TRUE(tools && tools->isVisible());
    tools->hide();
    frame.reset();
    frame = make();
    EXPECT_FALSE(frame->findChild<QDockWidget*>(QStringLiteral("dialogbar544"))->isVisible());
    frame->findChild<QDockWidget*>(QStringLiteral("dialogbar544"))->show(); // for the tests after this one
    EXPECT_GT(width / 3, 210); // far enough from the first sizes to tell them apart
}
} // namespace
