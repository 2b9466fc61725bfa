// CPickList: a light list box: one column of text lines with one current item, separators,
// dimmed items, a VARIANT value per item, its own vertical scroll bar, an optional size grip,
// optional hover selection and a small message protocol for dialog data exchange.
#pragma once

#include "platform/com/Variant.h"
#include "shared/window/Wnd.h"

#include <vector>

class QScrollBar;

// Control styles (low bits of the window style).
constexpr DWORD PLS_HOVERSELECT = 0x1;
constexpr DWORD PLS_SIZEGRIP = 0x2;

class CPickList : public Wnd
{
public:
    struct ITEM
    {
        bool separator = false;
        QString text;
        Variant value;
        BYTE dimmed = 0;
    };

    CPickList();
    ~CPickList() override;

    /// Registers "hqePickListCtl" unless it exists; whether it exists afterwards.
    static BOOL RegisterWindowClass();
    /// Creates the list (with WS_CLIPCHILDREN) and its scroll bar; FALSE when either fails.
    BOOL Create(DWORD exStyle, DWORD style, const RECT& rect, QWidget* parent, UINT id);

    /// Appends an item (a null text makes a separator); with `makeCurrent` it becomes current
    /// without notification. Returns its index.
    int AddItem(const QString* text, BYTE dimmed = 0, BOOL makeCurrent = FALSE);
    int AddItem(const QString& text, BYTE dimmed = 0, BOOL makeCurrent = FALSE)
    {
        return AddItem(&text, dimmed, makeCurrent);
    }
    int AddSeparator() { return AddItem(nullptr); }
    void ResetContent();
    int GetCount() const { return int(m_items.size()); }
    int GetCurSel() const { return m_current; }
    /// Makes the item current and notifies the parent (code 1); ignored outside the items or
    /// when it is current already.
    void SetCurSel(int index);
    /// The next (previous) item that is not a separator becomes current, without notification.
    void SelectNext();
    void SelectPrev();
    QString GetItemText(int index) const;
    Variant GetItemValue(int index) const;
    void SetItemValue(int index, const VARIANT& value);
    int GetItemHeight();
    void SetItemHeight(int height);
    int GetTopIndex() const { return m_top; }
    void SetTopIndex(int index);
    void EnsureVisible(int index);
    void PageUp();
    void PageDown();
    void SetRedraw(BOOL on);
    /// The number of whole lines the client area shows.
    int VisibleLines();
    bool IsScrollBarShown() const { return m_scrollShown; }
    bool IsResizing() const { return m_resizing; }
    QScrollBar* ScrollBar() const { return m_scrollBar; }

    /// The user clicked an item and it is current.
    virtual void OnItemClick(int index);
    /// The user double-clicked the current item.
    virtual void OnItemDblClick(int index);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnVScroll(UINT code, UINT pos, QWidget* bar) override;
    BOOL OnMouseWheel(UINT flags, short delta, POINT point) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnLButtonDblClk(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnSetFocus(HWND oldWindow) override;
    void OnKillFocus(HWND newWindow) override;
    void OnEnable(BOOL enable) override;
    UINT OnGetDlgCode() override;

private:
    void Notify(UINT code);
    void UpdateScrollBar();
    int ItemAt(POINT point);
    bool InGrip(POINT point) const;
    void PlaceScrollBar();
    void DrawGrip(CDC& dc, const RECT& grip);

    int m_scrollWidth;
    int m_gripWidth;
    int m_gripHeight;
    bool m_scrollShown = false;
    QScrollBar* m_scrollBar = nullptr;
    bool m_resizing = false;
    POINT m_dragStart;
    RECT m_dragWindow;
    bool m_redraw = true;
    std::vector<ITEM> m_items;
    int m_top = 0;
    int m_current = -1;
    int m_itemHeight = -1;
};

/// Dialog data exchange of a pick list or a menu list: the current index (or value) through
/// WM_USER when saving, WM_USER+1 when loading.
void DDX_PickList(bool saving, QWidget* dialog, int id, int& index);
/// The current item's text when saving (WM_USER+2 for its length, WM_USER+3 for the text);
/// nothing when loading.
void DDX_PickListText(bool saving, QWidget* dialog, int id, QString& text);
