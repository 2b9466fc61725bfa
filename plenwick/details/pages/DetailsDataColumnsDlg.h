// DetailsDataColumnsDlg: the dialog behind "Columns ...": the program-wide column layout of the
// details pages, each group ticked when shown, moved up and down in blocks; OK replaces the
// layout. ParentWindowDisabler keeps the window it was opened from disabled while it runs.
#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

/// Disables a window for the scope's life and enables it again afterwards, unless it was
/// disabled before; also when an exception leaves the scope.
class ParentWindowDisabler
{
public:
    explicit ParentWindowDisabler(QWidget* window);
    ~ParentWindowDisabler();
    ParentWindowDisabler(const ParentWindowDisabler&) = delete;
    ParentWindowDisabler& operator=(const ParentWindowDisabler&) = delete;

private:
    QWidget* m_window;
    bool m_wasDisabled;
};

class DetailsDataColumnsDlg : public QDialog
{
    Q_OBJECT

public:
    /// The dialog over the window it was opened from, filled from the program's layout.
    explicit DetailsDataColumnsDlg(QWidget* parent);
    ~DetailsDataColumnsDlg() override;

    /// Runs modally with the opening window disabled; true when accepted.
    bool RunModal();

    QListWidget* List() const { return m_list; }
    QPushButton* UpButton() const { return m_up; }
    QPushButton* DownButton() const { return m_down; }

public slots:
    /// Enables the up and down buttons by the selection.
    void reset();
    void moveUp();
    void moveDown();
    /// Replaces the program's layout by the list's order and ticks.
    void accept() override;

private:
    void Move(bool up);

    QWidget* m_opener;
    QListWidget* m_list;
    QPushButton* m_up;
    QPushButton* m_down;
};
