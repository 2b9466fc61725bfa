// The edit-based in-place editors of the grid: CInPlaceEdit for text, whole numbers and
// decimal numbers, CInPlaceDate and CInPlaceCurrency. Each shows the cell's contents over the
// cell, takes the keyboard, and when it loses the focus reports the result and the key that
// ended the edit to the grid in one EDITNOTIFY, then deletes itself.
#pragma once

#include "shared/foundation/LocaleFunctions.h"
#include "shared/window/WinDefs.h"

#include <QLineEdit>

class CGridCtrl;

// Edit styles of the editors' alignment.
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;

/// What the edit-based editors share: creation over the cell, the start character, the ending
/// keys and the report.
class CInPlaceEditBase : public QLineEdit
{
public:
    ~CInPlaceEditBase() override;

    int Row() const { return m_row; }
    int Col() const { return m_col; }
    UINT LastKey() const { return m_lastKey; }
    bool ExitOnArrows() const { return m_exitOnArrows; }

    /// One character as the window's WM_CHAR would bring it.
    void OnChar(UINT ch);
    /// One key as WM_KEYDOWN would bring it; true when it was handled here.
    bool OnKeyDown(UINT vk, bool shift, bool keypad);

protected:
    CInPlaceEditBase();
    /// Creates the window and starts with `startChar`; false when it cannot be created.
    bool CreateOver(CGridCtrl* grid, const RECT& rect, DWORD style, UINT id, int row, int col,
                    const QString& shown, UINT startChar);
    /// The text reported to the grid.
    virtual QString ReportedText() const = 0;
    /// Shows the starting contents again (Escape).
    virtual void RestoreStart() = 0;
    /// A typed character from 32 up: false rejects it (with a beep).
    virtual bool Accepts(UINT) const { return true; }
    /// After a character was accepted.
    virtual void AfterChar() {}
    /// Control characters: by default those of an edit field (Ctrl+C copy, Ctrl+V paste,
    /// Ctrl+X cut, Ctrl+Z undo); true when handled.
    virtual bool OnControlChar(UINT ch);
    /// Shift+Enter and keypad Enter insert a line break (multi-line editors only).
    virtual bool TakesLineBreaks() const { return false; }

    void EndWith(UINT key);
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    CGridCtrl* m_grid = nullptr;
    int m_row = -1;
    int m_col = -1;
    UINT m_id = 0;
    UINT m_lastKey = 0;
    bool m_exitOnArrows = true;
    bool m_lineBreakPending = false;
    bool m_ended = false;
    RECT m_editRect;
};

class CInPlaceEdit : public CInPlaceEditBase
{
public:
    /// `text` with carriage returns; `mode` 0 any text, 1 whole number, 2 decimal number.
    bool Create(CGridCtrl* grid, const RECT& rect, DWORD style, UINT id, int row, int col,
                const QString& text, int mode, bool multiLine, UINT startChar);

    // The editor's own clipboard handling.
    void Copy();
    void Cut();
    void Paste();

protected:
    QString ReportedText() const override;
    void RestoreStart() override;
    bool Accepts(UINT ch) const override;
    void AfterChar() override;
    bool OnControlChar(UINT ch) override;
    bool TakesLineBreaks() const override { return m_multiLine; }

private:
    QString m_initialText;
    int m_mode = 0;
    bool m_multiLine = false;
};

class CInPlaceDate : public CInPlaceEditBase
{
public:
    bool Create(CGridCtrl* grid, const RECT& rect, DWORD style, UINT id, int row, int col,
                const DateValue& date, UINT startChar);

protected:
    QString ReportedText() const override;
    void RestoreStart() override;

private:
    DateValue m_start;
};

class CInPlaceCurrency : public CInPlaceEditBase
{
public:
    bool Create(CGridCtrl* grid, const RECT& rect, DWORD style, UINT id, int row, int col,
                const CurrencyValue& amount, UINT startChar);

protected:
    QString ReportedText() const override;
    void RestoreStart() override;

private:
    CurrencyValue m_start;
};
