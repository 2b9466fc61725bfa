// CMenuList: a compact value chooser: a framed box showing the current entry's text, which on
// a click pops up a menu of all entries with a check mark at the current one. Each entry pairs
// a VARIANT value with a display text; values are equal only with the same type and contents.
#pragma once

#include "platform/com/Variant.h"
#include "shared/window/Wnd.h"

#include <optional>
#include <vector>

class CMenuList : public Wnd
{
public:
    struct Item
    {
        Variant value;
        QString text;
    };

    CMenuList();
    ~CMenuList() override;

    /// Registers "hqeMenuListCtl" unless it exists; whether it exists afterwards.
    static BOOL RegisterWindowClass();

    /// Appends an entry (copies of the value and text); with `makeCurrent` it becomes the
    /// current entry. Nothing is redrawn or notified.
    void AddItem(const VARIANT& value, const QString& text, BOOL makeCurrent = FALSE);
    void ResetContent();
    /// Sorts the entries by their texts; the current entry stays.
    void SortItems();
    void GetCurValue(VARIANT* value) const;
    BOOL HasCurValue() const { return m_current.has_value(); }
    /// The text of the first entry with an equal value, empty when none.
    QString GetItemText(const VARIANT& value) const;
    /// The first entry with an equal value becomes current; VT_EMPTY without a match clears
    /// the current entry; another value without a match changes nothing.
    void SetCurValue(const VARIANT& value);
    const std::vector<Item>& Items() const { return m_items; }
    /// The current entry's text, empty when there is none.
    QString CurrentText() const { return m_current ? m_current->text : QString(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnPaint() override;
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    BOOL OnMouseWheel(UINT flags, short delta, POINT point) override;
    void OnSetFocus(HWND oldWindow) override;
    void OnKillFocus(HWND newWindow) override;
    void OnEnable(BOOL enable) override;

private:
    std::vector<Item> m_items;
    std::optional<Item> m_current;
};
