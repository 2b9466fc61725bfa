// Dialog data exchange in both directions with its validation messages, and property sheets
// with the page veto and OK, Cancel and Apply.
#include "shared/window/testing/WindowTest.h"

#include "shared/window/DataExchange.h"
#include "shared/window/PropertySheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

namespace
{
// The object name is how the data exchange finds a control: a prefix for the kind and then the
// control id, so "edit3469" answers to id 3469. The parent owns the new widget and deletes it.
template <class W> W* Child(QWidget* parent, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(name);
    return w;
}

class DialogTest : public WindowTest
{
protected:
    // Has to be declared before the controls, because members are initialised in this order and
    // each control takes the dialog as its parent.
    QDialog dialog;
    QLineEdit* name = Child<QLineEdit>(&dialog, "edit3469");
    QLineEdit* count = Child<QLineEdit>(&dialog, "edit3470");
    QCheckBox* check = Child<QCheckBox>(&dialog, "check1001");
    // Radio buttons with the same parent exclude each other in Qt. The exchange is given the id of
    // the first one, 1010, and its value is the position in the group, so 1 stands for `second`.
    QRadioButton* first = Child<QRadioButton>(&dialog, "radio1010");
    QRadioButton* second = Child<QRadioButton>(&dialog, "radio1011");
    QComboBox* combo = Child<QComboBox>(&dialog, "combo1020");
};

TEST_F(DialogTest, ValuesGoToTheControlsAndComeBack)
{
    combo->addItems({"a", "b", "c"});
    QString text = "Jane";
    int number = 42, checked = 1, radio = 1, index = 2;
    // With false the values go from the variables to the controls, with true they come back. The
    // same calls serve both directions, which is why the variables are captured by reference.
    ASSERT_TRUE(UpdateData(&dialog, false,
                           [&](CDataExchange* dx)
                           {
                               DDX_Text(dx, 3469, text);
                               DDX_Text(dx, 3470, number);
                               DDX_Check(dx, 1001, checked);
                               DDX_Radio(dx, 1010, radio);
                               DDX_CBIndex(dx, 1020, index);
                           }));
    EXPECT_EQ(name->text(), "Jane");
    EXPECT_EQ(count->text(), "42");
    EXPECT_TRUE(check->isChecked());
    EXPECT_TRUE(second->isChecked());
    EXPECT_EQ(combo->currentIndex(), 2);

    name->setText("John");
    // The spaces are deliberate: the number is still accepted and read as 7.
    count->setText(" 7 ");
    check->setChecked(false);
    // Checking this button clears `second` by itself, so the group reads back as 0.
    first->setChecked(true);
    combo->setCurrentIndex(0);
    ASSERT_TRUE(UpdateData(&dialog, true,
                           [&](CDataExchange* dx)
                           {
                               DDX_Text(dx, 3469, text);
                               DDX_Text(dx, 3470, number);
                               DDX_Check(dx, 1001, checked);
                               DDX_Radio(dx, 1010, radio);
                               DDX_CBIndex(dx, 1020, index);
                           }));
    EXPECT_EQ(text, "John");
    EXPECT_EQ(number, 7);
    EXPECT_EQ(checked, 0);
    EXPECT_EQ(radio, 0);
    EXPECT_EQ(index, 0);
}

TEST_F(DialogTest, AValueThatDoesNotValidateShowsItsMessageAndStopsTheExchange)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    // The two texts fail at different steps. "12x" is not a number and is stopped by DDX_Text,
    // while 150 is read correctly and is stopped by the range check.
    for (const Case& c :
         {Case{"12x", "Please enter an integer."}, Case{"150", "Please enter an integer between 1 and 99."}})
    {
        count->setText(c.text);
        int number = 5;
        bool after = false;
        // The message box opens inside UpdateData, so the expected text and the answer to give
        // have to be set up before the call.
        ui.ExpectMessageBox(IDOK, c.message);
        EXPECT_FALSE(UpdateData(&dialog, true,
                                [&](CDataExchange* dx)
                                {
                                    DDX_Text(dx, 3470, number);
                                    DDV_MinMaxInt(dx, number, 1, 99);
                                    // Reached only if both calls above return normally. A failed
                                    // value leaves the lambda from inside the failing call, so
                                    // nothing after it in an exchange function may be relied on to
                                    // run.
                                    after = true;
                                }));
        EXPECT_FALSE(after) << "the exchange stops at the bad value";
        ui.Verify();
    }
}

// Writes each notification from the sheet to a shared log together with the page's title, so the
// order of calls across several pages can be compared in one list.
struct Page : CPropertyPage
{
    std::vector<std::string>* log;
    bool refuseLeave = false;
    Page(const char* caption, std::vector<std::string>* l) : CPropertyPage(caption), log(l) {}
    BOOL OnSetActive() override
    {
        log->push_back("set " + windowTitle().toStdString());
        return TRUE;
    }
    BOOL OnKillActive() override
    {
        log->push_back("kill " + windowTitle().toStdString());
        // FALSE is the veto: the sheet must stay on this page, and OK must not close it.
        return refuseLeave ? FALSE : TRUE;
    }
    BOOL OnApply() override
    {
        log->push_back("apply " + windowTitle().toStdString());
        // Takes back the page's changed mark once its values are applied, so that the Apply button
        // can go grey again.
        SetModified(FALSE);
        return TRUE;
    }
};

TEST_F(DialogTest, APageCanRefuseToBeLeftAndOKAsksItFirst)
{
    std::vector<std::string> log;
    CPropertySheet sheet("Options");
    Page general("General", &log), paths("Paths", &log);
    sheet.AddPage(&general);
    sheet.AddPage(&paths);
    general.refuseLeave = true;
    EXPECT_FALSE(sheet.SetActivePage(1));
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_FALSE(sheet.PressOK());
    EXPECT_EQ(sheet.result(), 0) << "the sheet stays open";
    general.refuseLeave = false;
    EXPECT_TRUE(sheet.SetActivePage(1));
    EXPECT_TRUE(sheet.PressOK());
    EXPECT_EQ(sheet.result(), int(QDialog::Accepted));
    // General is asked three times: for the refused page change, for the refused OK and for the
    // change that succeeds. The final OK asks only the active page, Paths, and then applies both
    // pages although neither was marked as changed.
    EXPECT_EQ(log, (std::vector<std::string>{"set General", "kill General", "kill General", "kill General",
                                             "set Paths", "kill Paths", "apply General", "apply Paths"}));
}

TEST_F(DialogTest, ApplyIsEnabledByAChangedPageAndAppliesOnlyThose)
{
    std::vector<std::string> log;
    CPropertySheet sheet("Options");
    Page general("General", &log), paths("Paths", &log);
    sheet.AddPage(&general);
    sheet.AddPage(&paths);
    ASSERT_NE(sheet.ApplyButton(), nullptr);
    EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
    paths.SetModified();
    EXPECT_TRUE(sheet.ApplyButton()->isEnabled());
    // Drops what was logged while the sheet was being set up, so the list below holds only what
    // Apply causes.
    log.clear();
    EXPECT_TRUE(sheet.PressApply());
    // The active page is asked first even though it is unchanged. Only Paths was marked as
    // changed, so General is not applied.
    EXPECT_EQ(log, (std::vector<std::string>{"kill General", "apply Paths"}));
    EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
}
// A sheet shows every page's name in full, however many pages it has, rather than "Job/f...".
TEST_F(DialogTest, ASheetShowsEveryPagesNameInFull)
{
    std::vector<std::string> log;
    CPropertySheet sheet("Options");
    Page general("General", &log), defaults("ZQB Default", &log), paths("ZQB Paths", &log),
        correct("Image Correct", &log), types("Job/file types", &log);
    for (Page* page : {&general, &defaults, &paths, &correct, &types})
        sheet.AddPage(page);
    sheet.resize(200, 200); // narrower than the names: the sheet takes the width they need
    // The tabs are measured only after the sheet has been shown and its events handled, because
    // the layout is not settled before that.
    sheet.show();
    ProcessEvents();
    auto* bar = sheet.findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    // A tab narrower than its text would have to shorten it. The check after the loop covers the
    // other way to lose a name, a last tab pushed out of the visible bar.
    for (int i = 0; i < bar->count(); ++i)
        EXPECT_GE(bar->tabRect(i).width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i)))
            << bar->tabText(i).toStdString();
    EXPECT_TRUE(bar->rect().contains(bar->tabRect(bar->count() - 1))) << "the last tab is in view";
}
} // namespace
