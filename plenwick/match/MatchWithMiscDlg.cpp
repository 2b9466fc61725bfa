/*
 * Builds a one-field text dialog whose result is held apart from the edit, so that what is typed
 * counts only once it is accepted.
 */
#include "plenwick/match/MatchWithMiscDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

CMatchWithMiscDlg::CMatchWithMiscDlg(const QString& text, QWidget* parent) : QDialog(parent), m_text(text)
{
    setObjectName(QStringLiteral("dialog641"));
    setWindowTitle(QStringLiteral("Match With Miscellaneous"));
    auto* layout = new QFormLayout(this);
    m_edit = new QLineEdit(text, this);
    m_edit->setObjectName(QStringLiteral("edit3241"));
    layout->addRow(QStringLiteral("&Text:"), m_edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("button1"));
    // Enter in the edit presses OK, so it takes the same path through accept as a click.
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("button2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CMatchWithMiscDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CMatchWithMiscDlg::reject);
    layout->addRow(buttons);
}

void CMatchWithMiscDlg::accept()
{
    // Copied before the base class ends the dialog, so the new text is there once the caller sees
    // it accepted.
    m_text = m_edit->text();
    QDialog::accept();
}
