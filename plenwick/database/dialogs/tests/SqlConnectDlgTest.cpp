// The connect dialog under the offscreen platform: the OK rule and what OK and Cancel store.
#include "plenwick/database/dialogs/SqlConnectDlg.h"

#include "plenwick/settings/Options.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace
{
// Drives the connect dialog through its child widgets, found by object name, and checks the result
// in the process-wide settings that GetOptions() returns by reference. Each test starts from blank
// connection settings, so a text in a new dialog comes from what that test stored. Several tests
// build a second dialog after closing the first, to show that the stored values are read back.
// Since the settings are shared, the fixture keeps a copy and puts it back after each test.
class SqlConnectDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = GetOptions();
        Options& options = GetOptions();
        options.sqlHost.clear();
        options.sqlUsername.clear();
        options.sqlPassword.clear();
        options.sqlDbName.clear();
        options.rememberPassword = false;
    }
    // Restores the whole object, so fields that SetUp does not clear, such as the TLS ones, are
    // put back too.
    void TearDown() override { GetOptions() = m_saved; }

    template <class W> static W* Child(QDialog& dialog, const char* name)
    {
        W* w = dialog.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static void Type(QDialog& dialog, const char* edit, const QString& text)
    {
        QLineEdit* field = Child<QLineEdit>(dialog, edit);
        // A dialog may open with a stored text, and typed keys are inserted beside it: without the
        // clear, "new" typed after "old" would give "oldnew".
        field->clear();
        QTest::keyClicks(field, text);
    }
    static bool OkEnabled(QDialog& dialog) { return Child<QPushButton>(dialog, "button1")->isEnabled(); }

    Options m_saved;
};

TEST_F(SqlConnectDialog, OkNeedsAllFourTexts)
{
    const char* edits[] = {"edit4016", "edit4017", "edit4018", "edit4023"};
    {
        CSqlConnectDlg dialog;
        EXPECT_FALSE(OkEnabled(dialog)); // empty settings
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("MySQL Connect"));
        EXPECT_EQ(Child<QLineEdit>(dialog, "edit4018")->echoMode(), QLineEdit::Password);
    }
    // Each pass fills all four fields and then empties one: with empty = 2, only "edit4018" is
    // blank. No dialog is accepted here, so the settings stay blank for the next pass.
    for (int empty = 0; empty < 4; ++empty)
    {
        CSqlConnectDlg dialog;
        for (int i = 0; i < 4; ++i)
            Type(dialog, edits[i], QStringLiteral("x"));
        // Checked before the clear, so that the disabled button below can only come from the one
        // emptied field.
        EXPECT_TRUE(OkEnabled(dialog));
        Child<QLineEdit>(dialog, edits[empty])->clear();
        EXPECT_FALSE(OkEnabled(dialog)) << edits[empty];
    }
}

TEST_F(SqlConnectDialog, OkStoresTheTextsAndTheRememberFlagEitherWay)
{
    CSqlConnectDlg dialog;
    Type(dialog, "edit4016", QStringLiteral("dbserver:3307")); // the port is checked when connecting
    Type(dialog, "edit4017", QStringLiteral("anna"));
    Type(dialog, "edit4018", QStringLiteral("s3cret"));
    Type(dialog, "edit4023", QStringLiteral("jobs"));
    Child<QCheckBox>(dialog, "check4020")->setChecked(true);
    QTest::mouseClick(Child<QPushButton>(dialog, "button1"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const Options& options = GetOptions();
    EXPECT_EQ(options.sqlHost, QStringLiteral("dbserver:3307"));
    EXPECT_EQ(options.sqlUsername, QStringLiteral("anna"));
    EXPECT_EQ(options.sqlPassword, QStringLiteral("s3cret"));
    EXPECT_EQ(options.sqlDbName, QStringLiteral("jobs"));
    EXPECT_TRUE(options.rememberPassword);

    // The next time the dialog starts from them; clearing the box forgets the password.
    CSqlConnectDlg again;
    EXPECT_EQ(Child<QLineEdit>(again, "edit4016")->text(), QStringLiteral("dbserver:3307"));
    EXPECT_TRUE(Child<QCheckBox>(again, "check4020")->isChecked());
    // OK needs all four texts, so this also shows that the password was filled in again.
    EXPECT_TRUE(OkEnabled(again));
    Child<QCheckBox>(again, "check4020")->setChecked(false);
    again.accept();
    EXPECT_FALSE(GetOptions().rememberPassword);
}

TEST_F(SqlConnectDialog, OkStoresWhetherTlsIsRequiredAndItsCertificateFile)
{
    // SetUp leaves the two TLS settings alone, so the test sets its own starting values.
    GetOptions().sqlRequireTls = false;
    GetOptions().sqlTlsCaFile.clear();
    CSqlConnectDlg dialog;
    EXPECT_FALSE(Child<QLineEdit>(dialog, "edit4025")->isEnabled()) << "a file without TLS required";
    Child<QCheckBox>(dialog, "check4024")->setChecked(true);
    EXPECT_TRUE(Child<QLineEdit>(dialog, "edit4025")->isEnabled());
    // A disabled line edit ignores key events, so the box has to be checked before this typing.
    Type(dialog, "edit4025", QStringLiteral("/etc/plenwick/db-ca.pem"));
    for (const char* edit : {"edit4016", "edit4017", "edit4018", "edit4023"})
        Type(dialog, edit, QStringLiteral("x"));
    dialog.accept();
    EXPECT_TRUE(GetOptions().sqlRequireTls);
    EXPECT_EQ(GetOptions().sqlTlsCaFile, QStringLiteral("/etc/plenwick/db-ca.pem"));
    CSqlConnectDlg again;
    EXPECT_TRUE(Child<QCheckBox>(again, "check4024")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(again, "edit4025")->text(), QStringLiteral("/etc/plenwick/db-ca.pem"));
}

TEST_F(SqlConnectDialog, CancelLeavesTheSettings)
{
    // Set before the dialog is built, because its fields are filled from the settings at
    // construction.
    GetOptions().sqlHost = QStringLiteral("old");
    CSqlConnectDlg dialog;
    Type(dialog, "edit4016", QStringLiteral("new"));
    Type(dialog, "edit4017", QStringLiteral("u"));
    QTest::mouseClick(Child<QPushButton>(dialog, "button2"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(GetOptions().sqlHost, QStringLiteral("old"));
    EXPECT_TRUE(GetOptions().sqlUsername.isEmpty());
    CSqlConnectDlg next;
    EXPECT_EQ(Child<QLineEdit>(next, "edit4016")->text(), QStringLiteral("old"));
}

} // namespace
