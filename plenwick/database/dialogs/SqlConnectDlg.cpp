/*
 * Lets the user edit the database connection settings kept in Options. The constructor copies the
 * options into members and from there into the widgets; after each keystroke OnTextChanged copies
 * the four texts back and decides whether OK is enabled. The options stay untouched until accept
 * writes them and closes the dialog, so code that sees Accepted finds the new settings there.
 * InstallSqlConnectDialog registers the function that runs the dialog modally.
 */
#include "plenwick/database/dialogs/SqlConnectDlg.h"

#include "plenwick/database/MySql.h"
#include "plenwick/settings/Options.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CSqlConnectDlg::CSqlConnectDlg(QWidget* parent) : QDialog(parent)
{
    const Options& options = GetOptions();
    m_host = options.sqlHost;
    m_username = options.sqlUsername;
    m_password = options.sqlPassword;
    m_dbName = options.sqlDbName;
    m_rememberPassword = options.rememberPassword;
    m_requireTls = options.sqlRequireTls;
    m_tlsCaFile = options.sqlTlsCaFile;

    setWindowTitle(QStringLiteral("MySQL Connect"));
    // Before the main window is shown the dialog stands alone, with a taskbar entry of its own.
    if (parent && !parent->isVisible())
        setWindowFlags(windowFlags() | Qt::Window);

    auto* group = new QGroupBox(QStringLiteral("MySQL Server"), this);
    auto* form = new QFormLayout(group);
    // Builds one labelled row. The text goes in through the QLineEdit constructor, before the
    // signal is connected, because OnTextChanged reads all four edits and m_ok, and these do not
    // exist yet while the rows are being built.
    const auto edit = [&](QLineEdit*& field, const char* name, const char* label, const QString& text)
    {
        field = new QLineEdit(text, group);
        field->setObjectName(QString::fromLatin1(name));
        form->addRow(QString::fromLatin1(label), field);
        connect(field, &QLineEdit::textChanged, this, &CSqlConnectDlg::OnTextChanged);
    };
    edit(m_hostEdit, "edit4016", "&Host:", m_host);
    edit(m_usernameEdit, "edit4017", "&Username:", m_username);
    edit(m_passwordEdit, "edit4018", "&Password:", m_password);
    edit(m_dbNameEdit, "edit4023", "&Database:", m_dbName);
    // The password is never shown.
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_rememberCheck = new QCheckBox(QStringLiteral("&Remember password"), group);
    m_rememberCheck->setObjectName(QStringLiteral("check4020"));
    m_rememberCheck->setChecked(m_rememberPassword);
    form->addRow(m_rememberCheck);
    // The connection is encrypted whenever the server offers it; these make it a condition.
    m_requireTlsCheck = new QCheckBox(QStringLiteral("Require an &encrypted connection (TLS)"), group);
    m_requireTlsCheck->setObjectName(QStringLiteral("check4024"));
    m_requireTlsCheck->setChecked(m_requireTls);
    form->addRow(m_requireTlsCheck);
    m_tlsCaEdit = new QLineEdit(m_tlsCaFile, group);
    m_tlsCaEdit->setObjectName(QStringLiteral("edit4025"));
    m_tlsCaEdit->setPlaceholderText(QStringLiteral("the system's certificate authorities"));
    form->addRow(QStringLiteral("&CA certificate file:"), m_tlsCaEdit);
    // The CA file matters only while TLS is required, so its edit follows the check box.
    // setChecked ran before the connection was made, so enableCa is also called once by hand for
    // the initial state.
    const auto enableCa = [this] { m_tlsCaEdit->setEnabled(m_requireTlsCheck->isChecked()); };
    connect(m_requireTlsCheck, &QCheckBox::toggled, this, enableCa);
    enableCa();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("button1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("button2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CSqlConnectDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSqlConnectDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    // Sets the first state of OK from the stored settings; it must come after the buttons are
    // made, since it uses m_ok.
    OnTextChanged();
}

void CSqlConnectDlg::OnTextChanged()
{
    m_host = m_hostEdit->text();
    m_username = m_usernameEdit->text();
    m_password = m_passwordEdit->text();
    m_dbName = m_dbNameEdit->text();
    m_ok->setEnabled(!m_host.isEmpty() && !m_username.isEmpty() && !m_password.isEmpty() &&
                     !m_dbName.isEmpty());
}

// Reads the texts once more and returns without closing when one of the four is empty, so a call
// that does not come from the OK button keeps the same rule.
void CSqlConnectDlg::accept()
{
    OnTextChanged();
    if (!m_ok->isEnabled())
        return;
    m_rememberPassword = m_rememberCheck->isChecked();
    m_requireTls = m_requireTlsCheck->isChecked();
    // A path of nothing but blanks becomes empty here, which stands for the system's certificate
    // authorities.
    m_tlsCaFile = m_tlsCaEdit->text().trimmed();
    Options& options = GetOptions();
    options.sqlRequireTls = m_requireTls;
    options.sqlTlsCaFile = m_tlsCaFile;
    options.sqlHost = m_host;
    options.sqlUsername = m_username;
    options.sqlPassword = m_password;
    options.sqlDbName = m_dbName;
    // Stored either way: clearing the box forgets a remembered password at the next save.
    options.rememberPassword = m_rememberPassword;
    QDialog::accept();
}

void InstallSqlConnectDialog()
{
    // A parent that is null or no widget gives a null cast, and the dialog then opens without a
    // parent. True is returned only after OK, when accept has already filled the options.
    SetConnectDialogRunner(
        [](QObject* parent)
        {
            CSqlConnectDlg dialog(qobject_cast<QWidget*>(parent));
            return dialog.exec() == QDialog::Accepted;
        });
}
