// The viewer's print dialog: the printer with its paper, source and orientation, the template,
// how many go on a page with the margins and gaps, the header and footer, the students included
// and their order, page previews that follow every change, and a status line that warns when
// the arrangement does not fit the paper. "Print" prints and keeps the dialog open; "Close"
// stores the choices for the next time.
#pragma once

#include "folidex/data/DbInterface.h"
#include "folidex/printing/PageLayout.h"
#include "folidex/printing/TemplateCatalogue.h"

#include <wx/dialog.h>
#include <wx/treebase.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace folidex
{
class SubjectsForPrint;
}
class FoldersCtrl;
class ListCtrl;
class PagePreviewCtrl;
class PrinterSettingsStore;
class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxListBox;
class wxNotebook;
class wxRadioButton;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;
class wxTreeEvent;
class wxListEvent;

wxDECLARE_EVENT(EVT_LAYOUT_CHANGED, wxCommandEvent);

class PrintDialog : public wxDialog
{
public:
    enum
    {
        ID_PRINTER = 1,
        ID_PROPERTIES = 2,
        ID_PAPER_SIZE = 3,
        ID_PAPER_SOURCE = 4,
        ID_PORTRAIT = 5,
        ID_LANDSCAPE = 6,
        ID_TEMPLATE = 7,
        ID_ACROSS = 8,
        ID_ACROSS_SPIN = 9,
        ID_DOWN = 10,
        ID_DOWN_SPIN = 11,
        ID_GAP_ACROSS = 12,
        ID_GAP_ACROSS_SPIN = 13,
        ID_GAP_DOWN = 14,
        ID_GAP_DOWN_SPIN = 15,
        ID_LEFT = 16,
        ID_LEFT_SPIN = 17,
        ID_TOP = 18,
        ID_TOP_SPIN = 19,
        ID_HEADER_ON = 20,
        ID_HEADER = 21,
        ID_FOOTER_ON = 22,
        ID_FOOTER = 23,
        ID_TEXT_SIZE = 24,
        ID_CLASSES = 25,
        ID_STUDENTS = 26,
    };

    /// Selects the students (every class key with `byClass`, the empty key for all; otherwise
    /// each student key) and the sort. `db` must outlive the dialog.
    PrintDialog(DbInterface& db, bool byClass, const std::vector<std::string>& keys, int sortKey,
                bool descending);
    ~PrintDialog() override;

    /// Builds the window (386 x 256 dialog units) and runs Init.
    bool create(wxWindow* parent, const wxString& caption);

    /// Where the settings are kept (the user's settings file unless a test sets another).
    static void SetSettingsPath(const std::string& path);
    class MainWindow;
    /// The Print command: the print dialog on a copy of the window's school data, for the class
    /// selected in the class tree when the tree has the focus, else for the selected students.
    void OpenPrintDialog(MainWindow& window);

    /// The printer's options dialog in place of a driver's; a test may put its own.
    using PropertiesEditor = std::function<int(folidex::PrinterChoice&, wxWindow*)>;
    static void SetPropertiesEditor(PropertiesEditor editor);

    // For the tests that drive the dialog.
    folidex::PageLayout& layout() { return m_layout; }
    folidex::SubjectsForPrint& subjects() { return *m_subjects; }
    bool inches() const { return m_inches; }
    wxComboBox* printerBox() const { return m_printer; }
    wxComboBox* paperSizeBox() const { return m_paperSize; }
    wxComboBox* paperSourceBox() const { return m_paperSource; }
    wxListBox* templateList() const { return m_templates; }
    wxNotebook* notebook() const { return m_notebook; }
    wxTextCtrl* field(int id) const;
    wxButton* printButton() const { return m_print; }
    wxStaticText* warningText() const { return m_warning; }
    wxStaticBitmap* warningIcon() const { return m_icon; }
    FoldersCtrl* classTree() const { return m_tree; }
    ListCtrl* studentList() const { return m_list; }
    PagePreviewCtrl* previews() const { return m_previews; }
    wxRadioButton* sortClassFirstButton() const { return m_sortClassFirst; }
    wxRadioButton* sortAllButton() const { return m_sortAll; }
    /// The number of layout checks run so far.
    int layoutChecks() const { return m_layoutChecks; }
    /// The text of the last error box, and whether the last print run was cancelled.
    const wxString& lastError() const { return m_lastError; }
    bool lastPrintCancelled() const { return m_lastPrintCancelled; }

private:
    void buildControls();
    void init();
    void loadSettingsAndChoosePrinter();
    void storeSettings();
    void fillPaperLists();
    void layoutChanged();
    void checkLayout(wxCommandEvent& event);
    void setOrientationButtons();
    void fillStudentList(bool newSort, int key, bool descending);
    void setSortLabels();
    void setTreeChecks();
    void showError(const std::exception& error);
    template <typename F> void guarded(F&& action);

    void onInitDialog(wxInitDialogEvent& event);
    void onSize(wxSizeEvent& event);
    void onCloseWindow(wxCloseEvent& event);
    void onCloseButton(wxCommandEvent& event);
    void onPrint(wxCommandEvent& event);
    void onPrinterChosen(wxCommandEvent& event);
    void onProperties(wxCommandEvent& event);
    void onPaperSize(wxCommandEvent& event);
    void onPaperSource(wxCommandEvent& event);
    void onOrientation(wxCommandEvent& event);
    void onTemplate(wxCommandEvent& event);
    void countEntered(int id, bool focusLost);
    void lengthEntered(int id, bool focusLost);
    void onText(wxCommandEvent& event);
    void onFocusLost(wxFocusEvent& event);
    void onSpin(wxSpinEvent& event);
    void onHeaderFooterCheck(wxCommandEvent& event);
    void textSizeEntered();
    void onTreeCollapsing(wxTreeEvent& event);
    void onTreeStateClick(wxTreeEvent& event);
    void onTreeSelection(wxTreeEvent& event);
    void onColumnClick(wxListEvent& event);
    void onStudentChecked(wxListEvent& event);
    void toggleClass(const wxTreeItemId& item, bool include);
    /// Prints every ordered student with the progress dialog; the run's failure, if any.
    std::exception_ptr runPrint(const std::string& templatePath);

    DbInterface& m_db;
    bool m_inches;
    folidex::PageLayout m_layout;
    std::unique_ptr<folidex::SubjectsForPrint> m_subjects;
    std::unique_ptr<SubjectSorter> m_sorter;
    std::unique_ptr<PrinterSettingsStore> m_store;
    std::vector<folidex::TemplateEntry> m_entries;
    std::vector<std::string> m_rowKeys;
    bool m_fillingTree = false, m_fillingList = false, m_building = true;
    int m_layoutChecks = 0;
    /// Why Print cannot be used: the print server does not answer, there are no templates.
    wxString m_serverProblem, m_templatesProblem;
    wxString m_lastError;
    bool m_lastPrintCancelled = false;

    wxComboBox* m_printer = nullptr;
    wxButton* m_properties = nullptr;
    wxNotebook* m_notebook = nullptr;
    wxListBox* m_templates = nullptr;
    wxTextCtrl* m_fields[6] = {};
    wxCheckBox* m_headerOn = nullptr;
    wxCheckBox* m_footerOn = nullptr;
    wxTextCtrl* m_header = nullptr;
    wxTextCtrl* m_footer = nullptr;
    wxSpinCtrl* m_textSize = nullptr;
    FoldersCtrl* m_tree = nullptr;
    ListCtrl* m_list = nullptr;
    wxRadioButton* m_sortClassFirst = nullptr;
    wxRadioButton* m_sortAll = nullptr;
    wxComboBox* m_paperSize = nullptr;
    wxComboBox* m_paperSource = nullptr;
    wxRadioButton* m_portrait = nullptr;
    wxRadioButton* m_landscape = nullptr;
    wxStaticBitmap* m_icon = nullptr;
    wxStaticText* m_warning = nullptr;
    wxButton* m_print = nullptr;
    PagePreviewCtrl* m_previews = nullptr;
};

class MainWindow;
/// The Print command: the print dialog on a copy of the window's school data, for the class
/// selected in the class tree when the tree has the focus, else for the selected students.
void OpenPrintDialog(MainWindow& window);

/// The printer's options (paper, source, orientation, resolution) in a small dialog of the
/// program's own: 1 when the user confirmed and the choice took the new settings.
int EditDeviceSettings(folidex::PrinterChoice& choice, wxWindow* parent);
