// The file properties sheet: what its pages show for the values given, what OK gives back,
// the default preview size set at once, a non-numeric size refused, and the sheet behind the
// job file's properties command.
#include "plenwick/app/dialogs/PropertiesDlg.h"

#include "plenwick/document/TheDocument.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/jobfile/JobFilePropertiesUi.h"
#include "plenwick/settings/Options.h"
#include "shared/window/testing/WindowTest.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

namespace
{
template <class T> T* Child(QWidget* dialog, const char* name)
{
    T* child = dialog->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// "Set as default" changes the program-wide options, so the default preview size, in bytes, is
// saved before each test and restored after it.
class PropertiesDlgTest : public WindowTest
{
protected:
    PropertiesDlgTest() : m_oldDefault(GetOptions().defaultPreviewSize) {}
    ~PropertiesDlgTest() override { GetOptions().defaultPreviewSize = m_oldDefault; }

    std::unique_ptr<CPropertiesDlg> Open(bool indexed, int stored, int preview)
    {
        auto dialog = std::make_unique<CPropertiesDlg>(Host());
        // The members are set before show() because the pages load their controls when the sheet
        // is initialised, not when it is built.
        dialog->m_indexed = indexed;
        dialog->m_storedSize = stored;
        dialog->m_previewSize = preview;
        dialog->show();
        ProcessEvents();
        return dialog;
    }

private:
    int32_t m_oldDefault;
};

// Traces the special value 0: it checks "keep original size" and fills the disabled edit with
// 1024, and choosing "adjust to" without typing then stores that 1024.
TEST_F(PropertiesDlgTest, AStoredSizeOfZeroShowsKeepOriginalAndAdjustingStores1024)
{
    auto dialog = Open(false, 0, 512);
    dialog->SetActivePage(1);
    EXPECT_TRUE(Child<QRadioButton>(dialog.get(), "radio1403")->isChecked());
    QLineEdit* stored = Child<QLineEdit>(dialog.get(), "edit1405");
    EXPECT_EQ(stored->text(), QStringLiteral("1024"));
    EXPECT_FALSE(stored->isEnabled());
    EXPECT_EQ(Child<QLineEdit>(dialog.get(), "edit1406")->text(), QStringLiteral("512"));
    // click() emits the signal that enables the edit; setChecked() would not.
    Child<QRadioButton>(dialog.get(), "radio1404")->click();
    EXPECT_TRUE(stored->isEnabled());
    ASSERT_TRUE(dialog->PressOK());
    EXPECT_EQ(dialog->m_storedSize, 1024);
    EXPECT_EQ(dialog->m_previewSize, 512);
}

TEST_F(PropertiesDlgTest, TheNumberingAndTheSizesComeBackOnOk)
{
    struct Case
    {
        const char* name;
        bool indexed;
        int stored;
        const char* clickNumbering;
        const char* clickStored;
        const char* storedText;
        const char* previewText;
        bool indexedAfter;
        int storedAfter;
        int previewAfter;
    };
    // A null pointer leaves that control alone. Each case starts with a preview size of 64.
    // Keeping the original size turns the stored 800 into 0, although the edit still holds 800.
    const Case cases[] = {
        {"unchanged, indexed", true, 800, nullptr, nullptr, nullptr, nullptr, true, 800, 64},
        {"to sequential", true, 800, "radio1402", nullptr, nullptr, nullptr, false, 800, 64},
        {"to indexed, keep original", false, 800, "radio1401", "radio1403", nullptr, "300", true, 0, 300},
        {"new stored size", false, 800, nullptr, nullptr, "2048", nullptr, false, 2048, 64},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto dialog = Open(c.indexed, c.stored, 64);
        // Checks what the General page shows before any click, so a wrong start state is not
        // mistaken for a wrong result.
        EXPECT_TRUE(Child<QRadioButton>(dialog.get(), c.indexed ? "radio1401" : "radio1402")->isChecked());
        if (c.clickNumbering)
            Child<QRadioButton>(dialog.get(), c.clickNumbering)->click();
        dialog->SetActivePage(1);
        if (c.clickStored)
            Child<QRadioButton>(dialog.get(), c.clickStored)->click();
        if (c.storedText)
            Child<QLineEdit>(dialog.get(), "edit1405")->setText(QString::fromLatin1(c.storedText));
        if (c.previewText)
            Child<QLineEdit>(dialog.get(), "edit1406")->setText(QString::fromLatin1(c.previewText));
        // The choice made on the first page must survive the change to the second, as both pages
        // write back with this one OK.
        ASSERT_TRUE(dialog->PressOK());
        EXPECT_EQ(dialog->m_indexed, c.indexedAfter);
        EXPECT_EQ(dialog->m_storedSize, c.storedAfter);
        EXPECT_EQ(dialog->m_previewSize, c.previewAfter);
    }
}

TEST_F(PropertiesDlgTest, SetAsDefaultTakesEffectAtOnceEvenWhenCancelled)
{
    auto dialog = Open(false, 0, 512);
    dialog->SetActivePage(1);
    Child<QLineEdit>(dialog.get(), "edit1406")->setText(QStringLiteral("300"));
    Child<QPushButton>(dialog.get(), "button1407")->click();
    dialog->PressCancel();
    // The button counts in KiB and the option in bytes, so 300 is kept as 307200. The sheet's own
    // preview size stays 512 because Cancel writes nothing back from the pages.
    EXPECT_EQ(GetOptions().defaultPreviewSize, 300 * 1024);
    EXPECT_EQ(dialog->m_previewSize, 512);
}

TEST_F(PropertiesDlgTest, ASizeThatIsNoNumberKeepsTheSheetOpen)
{
    // The stored edit holds a valid 100, so the refusal can come only from the preview edit.
    auto dialog = Open(false, 100, 512);
    dialog->SetActivePage(1);
    Child<QLineEdit>(dialog.get(), "edit1406")->setText(QStringLiteral("big"));
    // Prepared before PressOK, which brings up the message while it runs.
    ui.ExpectMessageBox(IDOK, QStringLiteral("Please enter an integer."));
    EXPECT_FALSE(dialog->PressOK());
    EXPECT_TRUE(dialog->isVisible());
    // The size from before is kept, since the page writes its members only when both edits could
    // be read.
    EXPECT_EQ(dialog->m_previewSize, 512);
}

// The job file's properties command runs the installed sheet modally; here the sheet is
// answered from inside its own event loop.
TEST_F(PropertiesDlgTest, TheJobFilesPropertiesCommandRunsTheSheet)
{
    QTemporaryDir dir;
    CTheDocument owner(BackEndNone);
    CTheDocumentZQB job(&owner);
    // The file starts with sequential numbering, so HasIndexedImages is false until an accepted
    // sheet changes it.
    ASSERT_TRUE(job.NewFile(dir.filePath(QStringLiteral("job.zqb")), CTheDocumentZQB::kNewSequentialNumbering,
                            {}, false));
    InstallFilePropertiesDialog();
    QWidget* mainWindow = Host();
    // Cancel comes first on purpose: after the accepted round the file is indexed, and a cancelled
    // round could no longer show that nothing was changed.
    for (const bool ok : {false, true})
    {
        SCOPED_TRACE(ok);
        // Queued before EditProperties, which blocks in the sheet's event loop until the script
        // closes the sheet.
        QTimer::singleShot(
            0,
            [ok]
            {
                auto* sheet = dynamic_cast<CPropertiesDlg*>(QApplication::activeModalWidget());
                if (!sheet)
                {
                    ADD_FAILURE() << "no modal sheet";
                    return;
                }
                // Both rounds make the same changes, so only the closing button can explain a
                // different result.
                sheet->findChild<QRadioButton*>(QStringLiteral("radio1401"))->click();
                sheet->SetActivePage(1);
                sheet->findChild<QRadioButton*>(QStringLiteral("radio1404"))->click();
                sheet->findChild<QLineEdit*>(QStringLiteral("edit1405"))->setText(QStringLiteral("2048"));
                if (ok)
                    sheet->PressOK();
                else
                    sheet->PressCancel();
            });
        EXPECT_EQ(job.EditProperties(mainWindow), ok);
        EXPECT_EQ(job.HasIndexedImages(IndividualImageType), ok);
    }
    // The editor is set for the whole program, so it is taken out again for the tests that follow.
    SetJobFilePropertiesEditor({});
    // The job file is closed before the temporary folder is deleted at the end of the test.
    job.Close();
}
} // namespace
