// The purge dialog preselects the last choice made with OK; Cancel keeps it.
#include "plenwick/images/ImagesPurgeDlg.h"

#include "shared/window/testing/WindowTest.h"

#include <gtest/gtest.h>

#include <QRadioButton>

class ImagesPurgeDlgTest : public WindowTest
{
};

TEST_F(ImagesPurgeDlgTest, TheLastChoiceMadeWithOkIsPreselected)
{
    PurgeImagesChoice = 0;
    {
        CImagesPurgeDlg first(nullptr);
        EXPECT_TRUE(first.Button(0)->isChecked()); // "Un&matched images only" at first
        first.Button(1)->setChecked(true);
        first.accept();
        EXPECT_EQ(PurgeImagesChoice, 1);
    }
    {
        CImagesPurgeDlg second(nullptr);
        EXPECT_TRUE(second.Button(1)->isChecked());
        second.Button(0)->setChecked(true);
        second.reject();
        EXPECT_EQ(PurgeImagesChoice, 1);
    }
    CImagesPurgeDlg third(nullptr);
    EXPECT_TRUE(third.Button(1)->isChecked());
    PurgeImagesChoice = 0;
}
