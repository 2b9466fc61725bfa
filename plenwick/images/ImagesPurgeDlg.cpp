/*
 * Asks which images to purge and remembers the answer in the global PurgeImagesChoice. The
 * constructor reads that global to preset a button, accept() writes it back, and
 * RunImagesPurgeDialog hands it to the caller. Cancel goes through reject(), which leaves the
 * global as it was.
 */
#include "plenwick/images/ImagesPurgeDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

int PurgeImagesChoice = 0;

CImagesPurgeDlg::CImagesPurgeDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Purge Images"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("Remove the following images (orginal image files are not affected):"), this));
    m_unmatched = new QRadioButton(QStringLiteral("Un&matched images only"), this);
    m_unnecessary =
        new QRadioButton(QStringLiteral("&Unnecessary (unmatched, non-primary and no-pose) images"), this);
    m_unmatched->setObjectName(QStringLiteral("3657"));
    m_unnecessary->setObjectName(QStringLiteral("3658"));
    layout->addWidget(m_unmatched);
    layout->addWidget(m_unnecessary);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    m_choice = PurgeImagesChoice;
    Button(m_choice)->setChecked(true);
}

void CImagesPurgeDlg::accept()
{
    // With neither button checked the member becomes -1, while the global falls back to 0, so the
    // next dialog can still preset a button.
    m_choice = m_unnecessary->isChecked() ? 1 : m_unmatched->isChecked() ? 0 : -1;
    PurgeImagesChoice = m_choice == 0 || m_choice == 1 ? m_choice : 0;
    QDialog::accept();
}

bool RunImagesPurgeDialog(QWidget* parent, int& criterion)
{
    CImagesPurgeDlg dialog(parent);
    // On Cancel `criterion` keeps the caller's value.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    criterion = PurgeImagesChoice;
    return true;
}
