// COptionsPathsPpgDlg: the folder-list editor of one tab of the options' "ZQB Paths" page: one
// row per folder, edited in place, moved up and down, added, removed or chosen with the folder
// chooser.
#pragma once

#include <QStringList>
#include <QWidget>

class QPushButton;
class QTableWidget;

class COptionsPathsPpgDlg : public QWidget
{
public:
    COptionsPathsPpgDlg(const QStringList& paths, QWidget* parent);

    /// The rows' texts in order, empty rows included.
    QStringList Paths() const;
    /// The selected row, -1 for none.
    int SelectedRow() const;
    void SelectRow(int row);

    void OnUp();
    void OnDown();
    void OnNew();
    void OnRemove();
    void OnBrowse();
    /// Enables the buttons for the selection.
    void UpdateButtons();

private:
    void AddRow(const QString& path);
    void SwapRows(int a, int b);

    QTableWidget* m_grid;
    QPushButton* m_up;
    QPushButton* m_down;
    QPushButton* m_new;
    QPushButton* m_remove;
    QPushButton* m_browse;
};
