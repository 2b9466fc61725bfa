// CInPlaceList: the drop-down list of a grid cell's choices, as a plain popup list below the
// cell. The text form lists the column's choice texts and reports the chosen text, the value
// form lists the choices and reports the chosen value; the key that ended the choice goes with
// the report, as for the other in-place editors.
#pragma once

#include "shared/controls/GridCore.h"

#include <QListWidget>

class CGridCtrl;

class CInPlaceListPopup : public QListWidget
{
public:
    /// The form: 0 text, 1 value.
    CInPlaceListPopup(CGridCtrl* grid, int row, int col, int form);
    ~CInPlaceListPopup() override;

    CGridCtrl* Grid() const { return m_grid; }
    int InitialIndex() const { return m_initial; }
    UINT LastKey() const { return m_lastKey; }
    /// Adds an item showing `text` whose value is `value`.
    void AddItem(const QString& text, const Variant& value);
    void SetInitial(int index);
    void EndWith(UINT key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Report();

    CGridCtrl* m_grid;
    QWidget* m_anchor = nullptr;
    int m_row;
    int m_col;
    int m_form;
    int m_initial = -1;
    UINT m_lastKey = 0;
    bool m_reported = false;
    std::vector<Variant> m_values;
};

class CInPlaceList
{
public:
    /// Opens the list for the request's cell; null when it cannot be shown.
    static CInPlaceListPopup* Open(CGridCtrl* grid, const CGridCore::EditorRequest& request);
    /// The drop-down rectangle in grid client coordinates for a cell and the width the texts need.
    static RECT DropRect(const RECT& cell, int neededWidth);
};
