// CPoseSetsDlg: the "Pose Sets" dialog: the list of pose sets (New, Remove, up, down; the
// description edited in place) and the poses of the set chosen (Add, Remove, up, down). It works
// on copies; OK replaces the program's pose sets in the dialog's order and tells the receivers.
#pragma once

#include "plenwick/match/poses/Poses.h"
#include "shared/window/Wnd.h"

#include <QDialog>

#include <map>

class CGridCtrl;
class QPushButton;

class CPoseSetsDlg : public QDialog, public MessageTarget
{
public:
    CPoseSetsDlg(CPoses& poses, QWidget* parent);
    ~CPoseSetsDlg() override;

    void OnNew();
    void OnRemoveSet();
    void OnMoveSet(int step);
    void OnAddPose();
    void OnRemovePose();
    void OnMovePose(int step);
    void OnOK();
    void UpdateButtons();

    CGridCtrl& SetGrid() const { return *m_sets; }
    CGridCtrl& PoseGrid() const { return *m_poses; }
    QPushButton* Button(int id) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct RowRecord
    {
        QString key;
        QStringList poses;
    };

    void SetUpGrid(CGridCtrl* grid);
    int AddSetRow(const CPoses::PoseSet& set);
    RowRecord* Record(int row);
    void LoadPoses();
    void StorePoses();
    void FocusRow(CGridCtrl* grid, int row);

    CPoses& m_posesSettings;
    CGridCtrl* m_sets;
    CGridCtrl* m_poses;
    std::map<int, QPushButton*> m_buttons;
    std::map<LONG, RowRecord> m_records;
    LONG m_nextId = 1;
    int m_setRow = -1;
};
