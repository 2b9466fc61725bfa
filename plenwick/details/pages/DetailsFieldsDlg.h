// CDetailsFieldsDlg: the "Detail Fields" sheet on a copy of a job's details setup, with one
// CDetailsFieldsPpg page each for the subject, family, folder and file fields. A page edits its
// list in a grid (name, type, special code) and the tag texts of its kind through "As tags ...";
// its edits reach the sheet's copy only when the sheet is confirmed. Rows of fields that are
// not the job's own (scope other than 2) are locked. Each row of an existing field carries an
// id of the page's record {key, scope} as its 4-byte row data.
#pragma once

#include "plenwick/document/DetailsSetup.h"
#include "shared/window/PropertySheet.h"
#include "shared/window/Wnd.h"

#include <map>
#include <memory>
#include <vector>

class CDetailsFieldsDlg;
class CGridCtrl;
class QPushButton;

class CDetailsFieldsPpg : public CPropertyPage, public MessageTarget
{
public:
    CDetailsFieldsPpg(CDetailsFieldsDlg& sheet, const QString& caption, std::vector<int32_t> specialCodes,
                      DetailsFields& fields, DetailsTags* tags);
    ~CDetailsFieldsPpg() override;

    CGridCtrl& Grid() const { return *m_grid; }
    /// 3002 Add, 3003 Remove, 3004 up, 3005 down, 3032 As tags.
    QPushButton* Button(int id) const;
    const DetailsTags& WorkingTags() const { return m_workingTags; }

    void OnAdd();
    void OnRemove();
    void OnMove(int step);
    void OnAsTags();
    void UpdateButtons();
    /// The grid's rows as a field list; false (with message 1047 or 1064 and the focus on the
    /// cell) at a repeated name or special code.
    bool CollectFields(DetailsFields& target);

    BOOL OnKillActive() override;
    void OnOK() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct RowRecord
    {
        QString key;
        int32_t scope = 2;
    };
    void FillGrid();
    const RowRecord* Record(int row) const;
    void FocusRow(int row);

    CDetailsFieldsDlg& m_sheet;
    DetailsFields& m_fields;
    DetailsTags* m_tags;
    std::vector<int32_t> m_codes;
    DetailsTags m_workingTags;
    CGridCtrl* m_grid;
    std::map<int, QPushButton*> m_buttons;
    std::map<LONG, RowRecord> m_records;
    LONG m_nextRecord = 1;
    bool m_filled = false;
};

class CDetailsFieldsDlg : public CPropertySheet
{
public:
    explicit CDetailsFieldsDlg(QWidget* parent);
    ~CDetailsFieldsDlg() override;

    /// The setup the back end fills before the run and reads after OK.
    DetailsSetup setup;

    /// Pages: 0 subjects, 1 families, 2 folders, 3 file.
    CDetailsFieldsPpg& Page(int index) const { return *m_pages.at(size_t(index)); }

private:
    std::vector<std::unique_ptr<CDetailsFieldsPpg>> m_pages;
};

/// Runs the sheet modally on `setup`; true (and `setup` edited) for OK.
bool RunDetailsFieldsDialog(QWidget* parent, DetailsSetup& setup);
