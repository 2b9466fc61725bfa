// CAspectRatiosDlg: the "Aspect Ratio & Head Guides" dialog that edits an aspect-ratio list.
#pragma once

#include "plenwick/document/AspectRatios.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

/// Edits a list with its trim and head-guide settings, the head-guide drawing options and the
/// guide-line style. OK writes everything back; Cancel changes nothing. Child widgets are
/// named after their control ids ("grid1105", "check3468", "edit3469" ...).
class CAspectRatiosDlg : public QDialog
{
    Q_OBJECT

public:
    CAspectRatiosDlg(AspectRatios& list, QWidget* parent = nullptr);

    /// The chooser of guide colours (the standard colour dialog unless a test sets one);
    /// false when the user cancels.
    using ColourChooser = std::function<bool(QWidget* parent, uint32_t& colour)>;
    static void SetColourChooser(ColourChooser chooser);

    /// Appends a row (width 1, height 1, colour 0, on), selects it and edits its description.
    void OnNew();
    void OnRemove();
    void OnMoveUp();
    void OnMoveDown();
    /// Recomputes every enable state from the current values.
    void UpdateEnables();

    void accept() override;

private:
    void FillGrid();
    void AddRow(const AspectRatios::Entry& entry);
    int SelectedRow() const;
    bool IsRowLocked(int row) const;
    void SwapRows(int a, int b);
    void EditColour(int row);
    static int NumberOf(const QLineEdit* edit);
    static void SetNumber(QLineEdit* edit, int value);

    AspectRatios& m_list;
    QTableWidget* m_grid;
    QCheckBox* m_trim;
    QLineEdit* m_trimWidth;
    QLineEdit* m_trimHeight;
    QRadioButton* m_guideDotted;
    QRadioButton* m_guideSolid;
    QCheckBox* m_headGuide;
    QLineEdit* m_ovalWidth;
    QLineEdit* m_ovalHeight;
    QLineEdit* m_top;
    QLineEdit* m_bottom;
    QLineEdit* m_centre;
    QList<QWidget*> m_headGuideControls;
    QButtonGroup* m_lineType;
    QPushButton* m_lineColour;
    uint32_t m_lineColourValue = 0;
    QCheckBox* m_fade;
    QLineEdit* m_fadeAmount;
    QPushButton* m_new;
    QPushButton* m_remove;
    QPushButton* m_up;
    QPushButton* m_down;
    QPushButton* m_ok;
};

/// Runs the dialog on a list; true when the user closed it with OK (the list is then changed).
bool EditAspectRatios(AspectRatios& list, QWidget* parent);
/// Makes this dialog the editor of every aspect-ratio list (AspectRatios::SetEditor): the job's
/// command and the options' button open it. The program calls it at start.
void InstallAspectRatiosDialog();
