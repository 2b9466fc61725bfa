// CLUTsDlg: the "Look Up Table (LUT) Editor": a grid of named LUTs (New, Remove, move up and
// down) and the LUT editor showing the table of the selected one. It works on copies; OK
// replaces the caller's list in the grid's order with the descriptions as edited.
#pragma once

#include "shared/imaging/LUT.h"
#include "shared/window/Wnd.h"

#include <QDialog>
#include <QWidget>

#include <array>
#include <map>

class CGridCtrl;
class QDoubleSpinBox;
class QPushButton;

/// The LUT editor: shows one Lut and edits its four curves by a gamma each (master, red, green,
/// blue); a table given to it stays as it is until a gamma is changed.
class CLutEditorCtl : public QWidget
{
public:
    explicit CLutEditorCtl(QWidget* parent = nullptr);
    void SetLut(const Lut& lut);
    Lut GetLut() const { return m_lut; }
    QDoubleSpinBox* Gamma(int curve) const { return m_gamma[size_t(curve)]; }

private:
    void OnGamma(int curve);
    void paintEvent(QPaintEvent* event) override;

    Lut m_lut;
    std::array<QDoubleSpinBox*, 4> m_gamma{};
    bool m_setting = false;
};

class CLUTsDlg : public QDialog, public MessageTarget
{
public:
    /// `mode` is the mode of new LUTs; the row whose key is `selectKey` is selected first.
    CLUTsDlg(LutList& list, bool mode, const QString& selectKey, QWidget* parent);
    ~CLUTsDlg() override;

    /// After OK: the key of the LUT shown last.
    const QString& ResultKey() const { return m_resultKey; }

    void OnSelChange(int row);
    void OnNew();
    void OnRemove();
    void OnMove(int step);
    void OnOK();

    CGridCtrl& Grid() const { return *m_grid; }
    CLutEditorCtl& Editor() const { return *m_editor; }
    int ShownRow() const { return m_shown; }
    /// The copy a data row holds.
    LutRef* RowCopy(int row);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int SelectedRow() const;
    void SelectRow(int row);
    void TakeFromEditor();
    void UpdateButtons();
    int AppendRow(const LutRef& lut);

    LutList& m_list;
    bool m_mode;
    CGridCtrl* m_grid;
    CLutEditorCtl* m_editor;
    QPushButton* m_new;
    QPushButton* m_remove;
    QPushButton* m_up;
    QPushButton* m_down;
    std::map<LONG, LutRef> m_copies; // by the id each row holds as its data
    LONG m_nextId = 1;
    int m_shown = -1;
    QString m_resultKey;
};
