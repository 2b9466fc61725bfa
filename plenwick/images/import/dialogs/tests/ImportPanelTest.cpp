// The import options panel: the placement of incoming images is chosen while importing is
// paused and takes the selected image when importing goes on; pausing in the panel and in the
// import dialog tick each other.
#include "plenwick/images/import/dialogs/ImagesImportPanelDlg.h"

#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/ImageImportPosition.h"
#include "plenwick/document/ImageRequestEvents.h"
#include "plenwick/images/import/ImportSettings.h"
#include "plenwick/images/import/dialogs/ImagesFromDiskDlg.h"
#include "plenwick/images/import/tests/ImportJobSupport.h"
#include "shared/window/testing/WindowTest.h"

#include <QCheckBox>
#include <QRadioButton>

namespace
{
// Answers the panel's selection question as the images view does.
class Selection : public EventSink
{
public:
    int OnEvent(EventSource*, const Event* event) override
    {
        if (const auto* request = dynamic_cast<const ImageSelectionRequestEvent*>(event))
        {
            request->count = selected.IsEmpty() ? 0 : 1;
            request->id = selected;
            request->answered = true;
        }
        return 0;
    }
    ObjectID selected;
};

class ImportPanelTest : public WindowTest
{
protected:
    ImportPanelTest()
    {
        job.doc->Connect(&selection);
        GetImageImportPosition() = ImageImportPosition();
        ImportingOn() = true;
    }
    ~ImportPanelTest() override
    {
        GetImageImportPosition() = ImageImportPosition();
        ImportingOn() = true;
    }
    importjob::JobFile job;
    Selection selection;
};
} // namespace

TEST_F(ImportPanelTest, ReplacingFromTheSelectedImageIsChosenWhilePausedAndTakenOnResuming)
{
    std::vector<ObjectID> images;
    for (int i = 1; i <= 6; ++i)
        images.push_back(job.AddImage(QStringLiteral("IMG_%1.jpg").arg(i)));
    CImagesImportPanelDlg panel(*job.doc);
    CImagesFromDiskDlg dialog(*job.doc);
    auto* pause = panel.findChild<QCheckBox*>(QStringLiteral("check3006"));
    auto* replace = panel.findChild<QRadioButton*>(QStringLiteral("radio1810"));
    EXPECT_FALSE(replace->isEnabled()); // importing runs

    pause->click();
    EXPECT_FALSE(ImportingOn());
    EXPECT_TRUE(dialog.findChild<QCheckBox*>(QStringLiteral("check3006"))->isChecked());
    EXPECT_FALSE(replace->isEnabled()); // no image selected
    selection.selected = images[4];     // image 5
    job.doc->FireEvent(ImageSelectionChangeEvent());
    ASSERT_TRUE(replace->isEnabled());
    replace->setChecked(true);
    pause->click();
    EXPECT_TRUE(ImportingOn());
    EXPECT_EQ(GetImageImportPosition().mode, 2);
    EXPECT_EQ(GetImageImportPosition().position, 4);

    // The next two pictures replace images 5 and 6; then the placement falls back to the end.
    for (int i = 0; i < 3; ++i)
        job.doc->ImportImage(0, testsupport::MakeBitmap(4, 4, uint8_t(i)), QStringLiteral("new%1.jpg").arg(i),
                             nullptr, QString(), 0, ImageAdjustments());
    EXPECT_EQ(job.doc->GetImageCount(CTheDocument::IndividualImageType()), 7);
    EXPECT_EQ(GetImageImportPosition().mode, 0);
    EXPECT_EQ(replace->isEnabled(), false);
}

TEST_F(ImportPanelTest, PausingInTheDialogTicksThePanel)
{
    CImagesImportPanelDlg panel(*job.doc);
    CImagesFromDiskDlg dialog(*job.doc);
    dialog.findChild<QCheckBox*>(QStringLiteral("check3006"))->setChecked(true);
    EXPECT_TRUE(panel.findChild<QCheckBox*>(QStringLiteral("check3006"))->isChecked());
    EXPECT_TRUE(panel.findChild<QRadioButton*>(QStringLiteral("radio1808"))->isEnabled());
    dialog.findChild<QCheckBox*>(QStringLiteral("check3006"))->setChecked(false);
    EXPECT_FALSE(panel.findChild<QCheckBox*>(QStringLiteral("check3006"))->isChecked());
}
