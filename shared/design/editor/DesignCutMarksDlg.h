// CDesignCutMarksDlg: the "Cut Marks" dialog (633): the axis along which a layout is cut and the
// table of offsets, each hard or soft, in inches or millimetres. It works on a copy of the record.
// Offsets are kept at full precision until their cell is edited, so switching the unit back and
// forth does not wear them down to the whole millimetres the table shows.
#pragma once

#include "shared/design/CutMarks.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QPushButton;
class QRadioButton;
class QTableWidget;

/// Sorts the marks by offset, ascending.
void SortCutMarks(std::vector<CutMark>& marks);
/// The offset converted between inches (3) and millimetres (4) at single precision.
double ConvertCutMarkOffset(double offset, LONG from, LONG to);

class CDesignCutMarksDlg : public QDialog
{
public:
    CDesignCutMarksDlg(const CutMarks& marks, QWidget* parent = nullptr);
    /// The record after OK.
    const CutMarks& Marks() const { return m_marks; }
    void accept() override;

    QTableWidget* Grid() const { return m_grid; }
    QComboBox* UnitList() const { return m_unitList; }
    QRadioButton* Axis(int index) const { return m_axis[index]; }
    QPushButton* RemoveButton() const { return m_remove; }
    void OnNew();
    void OnRemove();
    void OnUnitChange();

private:
    void FillGrid(const std::vector<CutMark>& marks, LONG unit);
    std::vector<CutMark> ReadGrid() const;
    void UpdateRemove();

    CutMarks m_marks;
    LONG m_gridUnits = 3;
    /// The offsets shown, at full precision; a cell edited by the user is read from its text.
    std::vector<double> m_held;
    bool m_filling = false;
    QTableWidget* m_grid = nullptr;
    QComboBox* m_unitList = nullptr;
    QRadioButton* m_axis[2] = {};
    QPushButton* m_remove = nullptr;
};
