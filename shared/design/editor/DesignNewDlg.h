// CDesignNewDlg: the choice of the kind of design that File > New creates in a frame without a
// fixed kind: one button per kind, a click ends the dialog with that kind.
#pragma once

#include <QDialog>

class CDesignNewDlg : public QDialog
{
public:
    explicit CDesignNewDlg(QWidget* parent = nullptr);
    /// The chosen template kind (after OK).
    int Kind() const { return m_kind; }

private:
    int m_kind = -1;
};
