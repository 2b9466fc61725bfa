// CMatchWithMiscDlg: the dialog in which the user types the miscellaneous text a row is matched
// with.
#pragma once

#include <QDialog>

class QLineEdit;

class CMatchWithMiscDlg : public QDialog
{
public:
    CMatchWithMiscDlg(const QString& text, QWidget* parent);

    /// The text: the given one until OK takes the edit's.
    const QString& Text() const { return m_text; }
    void accept() override;

private:
    QString m_text;
    QLineEdit* m_edit;
};
