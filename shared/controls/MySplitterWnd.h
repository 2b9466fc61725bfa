// CMySplitterWnd: the splitter of the details and poses frames over QSplitter: one row of
// columns or one column of rows, whose row and column sizes are kept under a profile section
// ("Row%d Size", "Row%d Minumum", "Col%d Size", "Col%d Minumum", counted from 0) and which tells
// its parent with WM_NOTIFY (code 1, its id) each time it has laid out its panes.
#pragma once

#include "shared/window/WinDefs.h"

#include <QSplitter>
#include <QString>

#include <vector>

class SettingsProfile;

class CMySplitterWnd : public QSplitter
{
public:
    /// The code of the notification sent after every layout.
    static constexpr UINT NotifyLayout = 1;

    /// `rows` x `columns` panes, one of them 1; the panes are added with SetPane.
    CMySplitterWnd(int rows, int columns, QWidget* parent, UINT id);

    int GetRowCount() const { return int(m_rows.size()); }
    int GetColumnCount() const { return int(m_columns.size()); }
    UINT GetDlgCtrlID() const { return m_id; }

    /// Puts `pane` at (row, column).
    void SetPane(int row, int column, QWidget* pane);
    QWidget* GetPane(int row, int column) const;

    /// The ideal and minimum size of a row (height) or column (width), used by RecalcLayout.
    void SetRowInfo(int row, int ideal, int minimum);
    void SetColumnInfo(int column, int ideal, int minimum);
    /// The current and minimum size; the ideal one set last while the splitter has never been
    /// shown (a frame never laid out has no sizes of its own to give).
    void GetRowInfo(int row, int& current, int& minimum) const;
    void GetColumnInfo(int column, int& current, int& minimum) const;

    /// Restores the sizes from `section`: rows first, then columns; stops at the first missing
    /// value and answers FALSE (what was read before stays applied). The caller lays out again.
    BOOL LoadRowSizes(SettingsProfile& profile, const QString& section);
    /// Writes every row's and column's current and minimum size to `section`.
    void SaveRowSizes(SettingsProfile& profile, const QString& section) const;
    /// The same on the program's own profile.
    BOOL LoadRowSizes(const QString& section);
    void SaveRowSizes(const QString& section) const;

    /// Places the panes at their ideal sizes, then notifies the parent.
    void RecalcLayout();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Info
    {
        int ideal = 0;
        int minimum = 0;
    };
    bool SplitsRows() const { return m_rows.size() > 1; }
    int PaneIndex(int row, int column) const { return SplitsRows() ? row : column; }
    void NotifyParent();

    UINT m_id;
    std::vector<Info> m_rows;
    std::vector<Info> m_columns;
    bool m_shown = false;
};
