// The viewer's only top-level window: the class tree, the students of the chosen class, the
// chosen student's picture and details, and the tool bars that carry every command.
#pragma once

#include "folidex/data/DbInterface.h"
#include "folidex/data/Image.h"
#include "folidex/window/Dialog.h"
#include "folidex/window/RecordEditor.h"

#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/treectrl.h>

#include <memory>
#include <string>
#include <vector>

class DetailsGrid;
class FoldersSubjectsDropEvent;
class ImageDeviceHolder;
class FoldersCtrl;
class ImageCtrl;
class SubjectsCtrl;
class ToolBar;

class MainWindow : public Dialog, private RecordView
{
public:
    enum Ids
    {
        ID_TOOLBAR_MAIN = 1,
        ID_TOOLBAR_HELP = 2,
        ID_TREE = 3,
        ID_LIST = 4,
        ID_GRID = 5,
        ID_REFRESH = 100,
        ID_PRINT = 101,
        ID_ADD = 102,
        ID_NEW_CLASS = 103,
        ID_NEW_STUDENT = 104,
        ID_EDIT = 105,
        ID_FILE_VALUES = 106,
        ID_CLASS_VALUES = 107,
        ID_STUDENT_DETAILS = 108,
        ID_DELETE = 109,
        ID_DELETE_CLASS = 110,
        ID_DELETE_STUDENT = 111,
        ID_MOBILE = 112,
        ID_HELP = 113,
        ID_ABOUT = 114,
        ID_EXIT = 115,
        ID_SAVE = 200,
        ID_CANCEL_CHANGES = 201,
        ID_SELECT_IMAGE = 202,
        ID_SELECT_DEVICE = 203,
        ID_ACQUIRE = 204,
    };

    MainWindow(const std::string& title, std::unique_ptr<DbInterface> db, double importAspectRatio);
    ~MainWindow() override;

    /// Builds the window and its controls and fills them; false when that failed.
    bool create();

    void reloadFolders(bool reloadList);
    void reloadSubjects();
    void clearRecord();
    /// The picture of the shown student becomes a copy of the image file at `path` (what
    /// choosing an image file does): see RecordEditor::setImageFromFile. Errors are shown in
    /// the error box; false then, or while no record is shown.
    bool setImageFromFile(const std::string& path);
    RecordEditor& editor() { return *m_editor; }
    /// The name of the private format of dragged students.
    const std::string& dragFormatName() const { return m_dragFormat; }
    void showErrorBox(const std::exception& error);
    void showWarningBox(const wxString& text);

    FoldersCtrl* tree() const { return m_tree; }
    SubjectsCtrl* list() const { return m_list; }
    DetailsGrid* grid() const { return m_grid; }
    ImageCtrl* imagePane() const { return m_imagePane; }
    ToolBar* mainToolBar() const { return m_mainToolBar; }
    ToolBar* imageToolBar() const { return m_imageToolBar; }
    DbInterface& db() const { return *m_db; }
    const SubjectSorter& sorter() const { return *m_sorter; }
    /// The key of the record shown (empty for a new student); none when no record is shown.
    std::optional<std::string> shownKey() const { return m_editor->shownKey(); }
    const std::vector<std::string>& rowKeys() const override { return m_rowKeys; }
    bool modified() const { return m_editor->modified(); }

private:
    bool build();
    wxMenu* dropDownMenu(int toolId);
    bool classSelected() const;
    void fillList(bool newKey, int key, bool descending);
    template <class F> void guarded(F&& f);
    void selectImageFile();
    // Picture capture (MainWindowCapture.cpp).
    void selectDevice();
    void acquireImage();
    void deleteStudents();
    void onBeginDrag(wxListEvent& event);
    void onSubjectsDrop(FoldersSubjectsDropEvent& event);
    void transferSubjects(const std::vector<std::string>& keys, const std::string& folder, bool copy);

    // RecordView
    long focusedOrSelectedRow() const override;
    std::vector<long> selectedRows() const override;
    bool selectingProgrammatically() const override;
    void selectRow(long row) override;
    std::optional<std::string> selectedClassKey() const override;
    void reloadList() override { reloadSubjects(); }
    void refillList() override { fillList(false, 0, false); }
    GridValues& gridValues() override;
    void endGridEditing() override;
    void enableGrid(bool on) override;
    void startEditingFirstCell() override;
    void showImage(const ImagePtr& image) override;
    void paneSize(int& width, int& height) const override;
    void enableImageTools(bool on) override;
    void enableSaveCancel(bool on) override;
    Answer askSave() override;
    bool askDelete(size_t count) override;
    void warn(const std::string& text) override;
    void beep() override;

    void onTreeCollapsing(wxTreeEvent& event);
    void onTreeSelChanged(wxTreeEvent& event);
    void onColumnClick(wxListEvent& event);
    void onItemSelected(wxListEvent& event);
    void onGridCellChanged(wxGridEvent& event);
    void onGridLabelClick(wxGridEvent& event);
    void onGridRangeSelect(wxGridRangeSelectEvent& event);
    void onClose(wxCloseEvent& event);
    void onSize(wxSizeEvent& event);
    void onDropDown(wxCommandEvent& event);
    void onCommand(wxCommandEvent& event);
    void onPaneSize(wxSizeEvent& event);
    void onGridText(wxCommandEvent& event);

    void newClass();
    void editClass();
    void deleteClass();
    void fileValues();
    void studentDetails();
    void about();
    void mobileUpload();

    std::string m_title;
    std::unique_ptr<DbInterface> m_db;
    double m_importAspectRatio;
    std::unique_ptr<SubjectSorter> m_sorter;
    ToolBar* m_mainToolBar = nullptr;
    ToolBar* m_helpToolBar = nullptr;
    FoldersCtrl* m_tree = nullptr;
    SubjectsCtrl* m_list = nullptr;
    ImageCtrl* m_imagePane = nullptr;
    DetailsGrid* m_grid = nullptr;
    ToolBar* m_imageToolBar = nullptr;
    std::vector<std::string> m_rowKeys;
    std::unique_ptr<RecordEditor> m_editor;
    std::unique_ptr<ImageDeviceHolder> m_devices;
    std::string m_dragFormat;
    bool m_destroying = false;
};
