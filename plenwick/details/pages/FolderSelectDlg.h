// CFolderSelectDlg: "Select Folder": the job's folder tree (each level sorted by name), with a
// "[none]" entry first when asked for; OK (or a double click) takes the chosen folder.
#pragma once

#include "plenwick/document/ObjectID.h"

#include <QDialog>

class CTheDocument;
class QPushButton;
class QTreeWidget;

class CFolderSelectDlg : public QDialog
{
public:
    CFolderSelectDlg(CTheDocument& document, const ObjectID& preselected, QWidget* parent, bool withNone);

    QTreeWidget* Tree() const { return m_tree; }
    QPushButton* OkButton() const { return m_ok; }
    /// After OK: the folder chosen (empty for "[none]").
    ObjectID chosen;

    void accept() override;

private:
    QTreeWidget* m_tree;
    QPushButton* m_ok;
};
