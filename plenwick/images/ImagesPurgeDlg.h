// CImagesPurgeDlg: which individual images the purge command removes (dialog 744 "Purge
// Images"). The dialog only records the choice; the last choice made with OK is kept for the
// program run.
#pragma once

#include <QDialog>

class QRadioButton;

/// The choice of the last purge dialog closed with OK: 0 unmatched images only, 1 unnecessary
/// images (unmatched, non-primary and without a pose). 0 at start.
extern int PurgeImagesChoice;

class CImagesPurgeDlg : public QDialog
{
public:
    explicit CImagesPurgeDlg(QWidget* parent);
    int Choice() const { return m_choice; }
    QRadioButton* Button(int choice) const { return choice == 1 ? m_unnecessary : m_unmatched; }
    void accept() override;

private:
    int m_choice = -1;
    QRadioButton* m_unmatched = nullptr;
    QRadioButton* m_unnecessary = nullptr;
};

/// Shows the dialog modally over `parent`; true with `criterion` set on OK.
bool RunImagesPurgeDialog(QWidget* parent, int& criterion);
