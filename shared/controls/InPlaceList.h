// CInPlaceList: the drop-down list of a grid cell's choices, a pick list popped up below the
// cell. The text form lists the column's choice texts and reports the chosen text, the value
// form lists the choices and reports the chosen value; the key that ended the choice goes with
// the report, as for the other in-place editors. The object deletes itself once closed.
#pragma once

#include "shared/controls/GridCore.h"
#include "shared/controls/PickList.h"

class CGridCtrl;

class CInPlaceList : public CPickList
{
public:
    /// Opens the list for the request's cell; null when it cannot be shown.
    static CInPlaceList* Open(CGridCtrl* grid, const CGridCore::EditorRequest& request);
    /// The drop-down rectangle in grid client coordinates for a cell and the width the texts need.
    static RECT DropRect(const RECT& cell, int neededWidth);

    CGridCtrl* Grid() const { return m_grid; }
    int InitialIndex() const { return m_initial; }
    UINT LastKey() const { return m_lastKey; }
    /// Remembers the key, reports and gives the focus back to the grid.
    void EndWith(UINT key);

    void OnItemClick(int index) override;

protected:
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnKillFocus(HWND newWindow) override;
    void hideEvent(QHideEvent* event) override;
    void PostNcDestroy() override;

private:
    /// The form: 0 text, 1 value.
    CInPlaceList(CGridCtrl* grid, int row, int col, int form);
    ~CInPlaceList() override;
    void Report();
    void Close();

    CGridCtrl* m_grid;
    QWidget* m_anchor = nullptr;
    int m_row;
    int m_col;
    int m_form;
    int m_initial = -1;
    UINT m_lastKey = 0;
    bool m_reported = false;
    bool m_closing = false;
    bool m_open = false; // shown and holding the focus
};
