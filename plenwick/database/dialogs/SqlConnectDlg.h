// CSqlConnectDlg: the "MySQL Connect" dialog in which the user says where the job database is.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

/// Edits the connection settings "SQL\Host" (a host, optionally with ":port"), "SQL\Username",
/// "SQL\Password", "SQL\DbName", whether the password is remembered, and "SQL\RequireTLS" with
/// "SQL\TLSCAFile" (an encrypted connection required, the server's certificate verified against
/// that file, or the system's authorities when it is empty); it does not connect.
/// OK is enabled only while all four texts are filled. OK stores them in the options; Cancel
/// changes nothing. Child widgets are named after their control ids ("edit4016" host,
/// "edit4017" user name, "edit4018" password, "edit4023" database, "check4020" remember,
/// "check4024" require TLS, "edit4025" CA file (enabled while TLS is required), "button1" OK,
/// "button2" Cancel).
class CSqlConnectDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CSqlConnectDlg(QWidget* parent = nullptr);

    void accept() override;

    QString m_host;
    QString m_username;
    QString m_password;
    QString m_dbName;
    bool m_rememberPassword = false;
    bool m_requireTls = false;
    QString m_tlsCaFile;

private:
    /// Reads the edits back into the members and enables OK by the rule above.
    void OnTextChanged();

    QLineEdit* m_hostEdit;
    QLineEdit* m_usernameEdit;
    QLineEdit* m_passwordEdit;
    QLineEdit* m_dbNameEdit;
    QCheckBox* m_rememberCheck;
    QCheckBox* m_requireTlsCheck;
    QLineEdit* m_tlsCaEdit;
    QPushButton* m_ok;
};

/// Makes EnsureMySqlConnection ask through this dialog (over the parent widget it is given).
void InstallSqlConnectDialog();
