/*
 * Joins class tree, student list, details grid and picture pane in one window and passes their
 * events on: DbInterface holds the data, SubjectSorter the order, RecordEditor the shown record
 * with its unsaved changes. Choosing a class first asks the editor to leave the record, then
 * reloadSubjects queries the students and fillList shows them sorted. m_rowKeys runs parallel to
 * the list's rows, so both are emptied and filled together. The editor reaches the controls
 * through the RecordView methods here. create must follow construction before the window is used.
 */
#include "folidex/window/MainWindow.h"

#include "folidex/capture/ImageDeviceSelectDialog.h"

#include "folidex/data/ListColumns.h"
#include "folidex/window/DetailsGrid.h"
#include "folidex/window/EditFolderDlg.h"
#include "folidex/window/FoldersCtrl.h"
#include "folidex/window/ImageCtrl.h"
#include "folidex/window/MessageText.h"
#include "folidex/window/PrintDialog.h"
#include "folidex/window/SplashScreen.h"
#include "folidex/window/SubjectRows.h"
#include "folidex/window/SubjectTransfer.h"
#include "folidex/window/SubjectsCtrl.h"
#include "folidex/window/SubjectsDataObject.h"
#include "folidex/window/ViewerGlobals.h"
#include "folidex/window/WindowLogInternal.h"

#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

#include <algorithm>

namespace
{
// Set from the start to the end of a cell edit in the details grid.
bool g_cellEditing = false;
// Keeps the clearing of a grid selection from re-entering.
bool g_clearingSelection = false;

// The null bitmap leaves the look of a disabled tool to the toolkit, which derives it from the
// normal one.
void AddTool(ToolBar* bar, int id, const char* label, const char* bitmap, bool dropDown)
{
    bar->AddTool(id, label ? Tr(label) : wxString(), ViewerBitmap(bitmap, 32), wxNullBitmap,
                 dropDown ? wxITEM_DROPDOWN : wxITEM_NORMAL);
}
} // namespace

// No window exists after this; create makes it. The helpers are given *m_db and not the parameter,
// which is empty once moved.
MainWindow::MainWindow(const std::string& title, std::unique_ptr<DbInterface> db, double importAspectRatio)
    : m_title(title), m_db(std::move(db)), m_importAspectRatio(importAspectRatio),
      m_sorter(std::make_unique<SubjectSorter>(*m_db)),
      m_editor(std::make_unique<RecordEditor>(*m_db, static_cast<RecordView&>(*this))),
      m_dragFormat(SubjectIdsFormatName(true))
{
}

MainWindow::~MainWindow()
{
    // The controls go while the record editing they report to still exists; what they send on
    // their way out is not handled.
    m_destroying = true;
    if (m_imagePane)
        m_imagePane->setImage(nullptr);
    DestroyChildren();
    // Cleared only if it still names this window, so another window's entry is not lost.
    if (MainWindowSlot() == this)
        SetMainWindowSlot(nullptr);
}

bool MainWindow::create()
{
    // A window that already exists is left as it is.
    if (GetHandle())
        return false;
    if (!build())
    {
        // The failed window deletes itself, so the caller must drop its pointer when this returns
        // false.
        Destroy();
        return false;
    }
    SetSize(ConvertDialogToPixels(wxSize(320, 240)));
    CentreOnScreen();
    std::vector<std::string> captions = m_sorter->captions();
    // The list gets at least one column, with an empty caption, as rows need a column to appear
    // in.
    if (captions.empty())
        captions.push_back(std::string());
    m_list->setColumns(captions);
    m_editor->clearRecord();
    // If the classes cannot be read, the user sees a box and the window still opens, empty.
    guarded([this] { reloadFolders(true); });
    m_tree->SetFocus();
    return true;
}

bool MainWindow::build()
{
    wxString caption = ApplicationTitle();
    if (!m_title.empty())
        caption += " - " + FromUtf8(m_title);
    // With a null parent the toolkit would look for another window to own the dialog;
    // wxDIALOG_NO_PARENT stops that.
    if (!Create(nullptr, 0, caption, wxDefaultPosition, wxDefaultSize,
                wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxCLOSE_BOX | wxRESIZE_BORDER |
                    wxDIALOG_NO_PARENT,
                "dialog"))
        return false;
    SetIcons(ViewerIcons("IDI_ICON"));
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    auto* toolRow = new wxBoxSizer(wxHORIZONTAL);
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    mainSizer->Add(toolRow, 0, wxEXPAND);
    mainSizer->Add(body, 1, wxEXPAND);

    const long barStyle = wxTB_HORIZONTAL | wxTB_FLAT | wxTB_TEXT | wxTB_NODIVIDER | wxTB_NOALIGN;
    m_mainToolBar = new ToolBar(this, ID_TOOLBAR_MAIN, wxDefaultPosition, wxDefaultSize, barStyle);
    m_helpToolBar = new ToolBar(this, ID_TOOLBAR_HELP, wxDefaultPosition, wxDefaultSize, barStyle);
    for (ToolBar* bar : {m_mainToolBar, m_helpToolBar})
        bar->SetToolBitmapSize(wxSize(32, 32));
    AddTool(m_mainToolBar, ID_REFRESH, "Refresh", "IDB_REFRESH", false);
    AddTool(m_mainToolBar, ID_PRINT, "Print", "IDB_PRINT", false);
    m_mainToolBar->AddSeparator();
    AddTool(m_mainToolBar, ID_ADD, "Add", "IDB_ADD", true);
    AddTool(m_mainToolBar, ID_EDIT, "Edit", "IDB_EDIT", true);
    AddTool(m_mainToolBar, ID_DELETE, "Delete", "IDB_DELETE", true);
    m_mainToolBar->AddSeparator();
    AddTool(m_mainToolBar, ID_MOBILE, "Mobile", "IDB_IPHONE", false);
    AddTool(m_helpToolBar, ID_HELP, "Help", "IDB_HELP", true);
    AddTool(m_helpToolBar, ID_EXIT, "Exit", "IDB_EXIT", false);
    // The tool takes over its menu and deletes it, so no pointer is kept here.
    for (int id : {ID_ADD, ID_EDIT, ID_DELETE})
        m_mainToolBar->SetDropdownMenu(id, dropDownMenu(id));
    m_helpToolBar->SetDropdownMenu(ID_HELP, dropDownMenu(ID_HELP));
    for (ToolBar* bar : {m_mainToolBar, m_helpToolBar})
    {
        // The tools get their layout in Realize, so the size can be computed only after it.
        bar->Realize();
        bar->fixWidth();
    }

    m_tree = new FoldersCtrl;
    const bool treeMade = m_tree->create(this, ID_TREE);
    m_list = new SubjectsCtrl;
    const bool listMade = m_list->create(this, ID_LIST);
    // The box comes before the controls shown inside it: they are its siblings, and those made
    // later lie above it.
    auto* details = new wxStaticBox(this, wxID_ANY, Tr("Details"));
    m_imagePane = new ImageCtrl;
    m_imagePane->create(this, wxID_ANY, wxRAISED_BORDER);
    m_imagePane->Bind(wxEVT_SIZE, &MainWindow::onPaneSize, this);

    // The bar is a child of the picture pane and lies over it; onPaneSize keeps it in the bottom
    // right corner and sets margins that hold the picture clear of it.
    m_imageToolBar = new ToolBar(m_imagePane, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxTB_VERTICAL | wxTB_FLAT | wxTB_NODIVIDER | wxTB_NOALIGN);
    m_imageToolBar->SetToolBitmapSize(wxSize(16, 16));
    m_imageToolBar->AddTool(ID_ACQUIRE, wxString(), ViewerBitmap("IDB_ACQUIRE", 16),
                            Tr("Acquire student's image"));
    m_imageToolBar->AddTool(ID_SELECT_IMAGE, wxString(), ViewerBitmap("IDB_OPEN", 16),
                            Tr("Select student's image file"));
    m_imageToolBar->AddSeparator();
    m_imageToolBar->AddTool(ID_SAVE, wxString(), ViewerBitmap("IDB_ACCEPT", 16),
                            Tr("Save student details to database"));
    m_imageToolBar->AddTool(ID_CANCEL_CHANGES, wxString(), ViewerBitmap("IDB_CANCEL", 16),
                            Tr("Cancel changes to student details"));
    m_imageToolBar->Realize();
    // Outside a frame the toolkit leaves a tool bar at its default size.
    m_imageToolBar->SetSize(m_imageToolBar->GetBestSize());
    // All four start disabled; enableImageTools and enableSaveCancel switch them later, two at a
    // time.
    for (int id : {ID_ACQUIRE, ID_SELECT_IMAGE, ID_SAVE, ID_CANCEL_CHANGES})
        m_imageToolBar->EnableTool(id, false);

    if (!treeMade || !listMade)
        return false;
    // The grid gets the address of g_cellEditing, which onGridText reads. The flag must outlive
    // the grid, and as a file-level variable it does.
    m_grid = new DetailsGrid(this, ID_GRID, GridFieldsOf(m_db->subjectColumns()), &g_cellEditing);
    m_grid->Bind(wxEVT_TEXT, &MainWindow::onGridText, this);

    const int border = ConvertDialogToPixels(wxSize(5, 0)).GetWidth();
    toolRow->Add(m_mainToolBar, 1, wxLEFT, 10);
    toolRow->Add(m_helpToolBar, 0, wxRIGHT | wxALIGN_RIGHT, 10);
    auto* treeColumn = new wxBoxSizer(wxVERTICAL);
    treeColumn->Add(m_tree, 1, wxEXPAND);
    // Tree, list and details share the width 3 to 4 to 4: of 1100 pixels left after the borders
    // they get 300, 400 and 400, unless a minimum size prevents it.
    body->Add(treeColumn, 3, wxEXPAND | wxALL, border);
    body->Add(m_list, 4, wxEXPAND | wxALL, border);
    auto* detailsSizer = new wxStaticBoxSizer(details, wxVERTICAL);
    detailsSizer->Add(m_imagePane, 1, wxEXPAND);
    detailsSizer->Add(m_grid, 1, wxEXPAND);
    body->Add(detailsSizer, 4, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, border);
    SetSizer(mainSizer);

    // The tree owns the drop target. Its format must be the one onBeginDrag puts on the data, or
    // drops are refused.
    m_tree->SetDropTarget(new FoldersDropTarget(m_tree, wxDataFormat(m_dragFormat)));
    m_tree->Bind(EVT_FOLDERS_SUBJECTS_DROP, &MainWindow::onSubjectsDrop, this);
    m_list->Bind(wxEVT_LIST_BEGIN_DRAG, &MainWindow::onBeginDrag, this);
    m_tree->Bind(wxEVT_TREE_ITEM_COLLAPSING, &MainWindow::onTreeCollapsing, this);
    m_tree->Bind(wxEVT_TREE_SEL_CHANGED, &MainWindow::onTreeSelChanged, this);
    m_list->Bind(wxEVT_LIST_COL_CLICK, &MainWindow::onColumnClick, this);
    // Both events are needed, as the focus can move without a selection. One click can raise both,
    // so the handler may run twice for a row.
    m_list->Bind(wxEVT_LIST_ITEM_FOCUSED, &MainWindow::onItemSelected, this);
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &MainWindow::onItemSelected, this);
    // The grid's events travel up to its parent, so they can be bound on the window itself.
    Bind(wxEVT_GRID_CELL_CHANGED, &MainWindow::onGridCellChanged, this);
    Bind(wxEVT_GRID_LABEL_LEFT_CLICK, &MainWindow::onGridLabelClick, this);
    Bind(wxEVT_GRID_RANGE_SELECT, &MainWindow::onGridRangeSelect, this);
    Bind(wxEVT_CLOSE_WINDOW, &MainWindow::onClose, this);
    Bind(wxEVT_SIZE, &MainWindow::onSize, this);
    Bind(wxEVT_TOOL_DROPDOWN, &MainWindow::onDropDown, this);
    // Tool and menu events are one type in wxWidgets. onCommand does not skip its event, so a
    // command still runs once.
    Bind(wxEVT_TOOL, &MainWindow::onCommand, this);
    Bind(wxEVT_MENU, &MainWindow::onCommand, this);
    return true;
}

// Makes a new menu at each call, to be handed to a tool bar; an id not listed here gives an empty
// one.
wxMenu* MainWindow::dropDownMenu(int toolId)
{
    auto* menu = new wxMenu;
    switch (toolId)
    {
    case ID_ADD:
        menu->Append(ID_NEW_CLASS, Tr("New class"));
        menu->Append(ID_NEW_STUDENT, Tr("New student"));
        break;
    case ID_EDIT:
        menu->Append(ID_FILE_VALUES, Tr("File values"));
        // The doubled ampersand shows as one; a single one would mark a shortcut letter.
        menu->Append(ID_CLASS_VALUES, Tr("Class name && values"));
        menu->Append(ID_STUDENT_DETAILS, Tr("Student details"));
        menu->Append(ID_SELECT_DEVICE, Tr("Select camera/image device"));
        break;
    case ID_DELETE:
        menu->Append(ID_DELETE_CLASS, Tr("Delete class"));
        menu->Append(ID_DELETE_STUDENT, Tr("Delete student"));
        break;
    case ID_HELP:
        menu->Append(ID_HELP, Tr("Contents"));
        menu->Append(ID_ABOUT, Tr("About"));
        break;
    }
    return menu;
}

void MainWindow::onDropDown(wxCommandEvent& event)
{
    // The menu is the toolkit's, opened under the button: only its items' states change here.
    // The toolkit's drop-down event names no tool bar, so the tool is looked up by its id.
    wxToolBarToolBase* tool = m_mainToolBar ? m_mainToolBar->FindById(event.GetId()) : nullptr;
    if (!tool && m_helpToolBar)
        tool = m_helpToolBar->FindById(event.GetId());
    if (wxMenu* menu = tool ? tool->GetDropdownMenu() : nullptr)
    {
        const bool shown = m_editor->shownKey().has_value();
        // The same calls serve all the menus, so an item is looked up before its state is set: the
        // open menu holds just some of these ids.
        const auto enable = [menu](int id, bool on)
        {
            if (menu->FindItem(id))
                menu->Enable(id, on);
        };
        enable(ID_CLASS_VALUES, classSelected());
        enable(ID_STUDENT_DETAILS, shown);
        enable(ID_SELECT_DEVICE, true);
        enable(ID_DELETE_CLASS, classSelected());
        // Deleting works on the shown student or on selected rows, so either is enough.
        enable(ID_DELETE_STUDENT, shown || !selectedRows().empty());
        // There is no help book to open.
        enable(ID_HELP, false);
    }
    // Passing the event on lets the toolkit open the menu; without it the arrow would do nothing.
    event.Skip();
}

// Runs a step and shows a std::exception from it as a box, so that it does not leave an event
// handler. The caller is not told: those that need an answer set a variable to false before and
// let the step change it, so a failure reads as no.
template <class F> void MainWindow::guarded(F&& f)
{
    try
    {
        f();
    }
    catch (const std::exception& error)
    {
        showErrorBox(error);
    }
}

void MainWindow::onCommand(wxCommandEvent& event)
{
    // Runs before the busy cursor is set, so it keeps the normal one.
    if (event.GetId() == ID_MOBILE)
        return mobileUpload();
    wxBusyCursor busy;
    switch (event.GetId())
    {
    case ID_REFRESH:
    {
        // The shown student's changes are offered for saving first: reading the students
        // again would show the stored ones.
        bool reload = false;
        guarded([&] { reload = m_editor->beforeReload(); });
        if (reload)
            guarded([this] { reloadFolders(true); });
        break;
    }
    case ID_NEW_CLASS:
        newClass();
        break;
    // The button itself does the same as one item of its menu: Edit opens the student details, Add
    // makes a new student and Delete removes students.
    case ID_EDIT:
    case ID_STUDENT_DETAILS:
        studentDetails();
        break;
    case ID_FILE_VALUES:
        fileValues();
        break;
    case ID_CLASS_VALUES:
        editClass();
        break;
    case ID_DELETE_CLASS:
        deleteClass();
        break;
    case ID_ABOUT:
        about();
        break;
    case ID_EXIT:
        // False leaves the close open to a veto, so onClose can still ask about unsaved changes.
        Close(false);
        break;
    case ID_ADD:
    case ID_NEW_STUDENT:
        guarded([this] { m_editor->newStudent(); });
        break;
    case ID_DELETE:
    case ID_DELETE_STUDENT:
        guarded([this] { m_editor->deleteStudents(); });
        break;
    case ID_SAVE:
        guarded([this] { m_editor->save(); });
        break;
    case ID_PRINT:
        if (editor().saveBeforePrint())
            guarded([this] { OpenPrintDialog(*this); });
        break;
    case ID_CANCEL_CHANGES:
        guarded([this] { m_editor->cancelChanges(); });
        break;
    case ID_SELECT_IMAGE:
        selectImageFile();
        break;
    case ID_SELECT_DEVICE:
        guarded([this] { selectDevice(); });
        break;
    case ID_ACQUIRE:
        guarded([this] { acquireImage(); });
        break;
    // Help, printing and the phone upload have no command yet.
    default:
        wxBell();
        break;
    }
}

bool MainWindow::classSelected() const
{
    const std::optional<std::string> key = m_tree ? m_tree->selectedKey() : std::nullopt;
    // "All" has an empty key, so it is a selection but not a class.
    return key && !key->empty();
}

std::optional<std::string> MainWindow::selectedClassKey() const
{
    return m_tree->selectedKey();
}

// Reads the classes again and refills the tree. The refill selects by program, which
// onTreeSelChanged ignores, so the students are read again only when reloadList asks for it.
void MainWindow::reloadFolders(bool reloadList)
{
    if (m_db->queryFolders())
    {
        FillFoldersTree(*m_tree, *m_db);
        // The class whose students are listed may be gone after the refill; without a selection
        // the list and the record are emptied too.
        if (!m_tree->hasSelection())
        {
            m_list->clearRows();
            m_rowKeys.clear();
            clearRecord();
        }
    }
    if (reloadList)
        reloadSubjects();
}

void MainWindow::reloadSubjects()
{
    if (!m_tree->hasSelection())
    {
        m_list->clearRows();
        m_rowKeys.clear();
        clearRecord();
        return;
    }
    try
    {
        // An empty key is passed for "All".
        m_db->querySubjects(selectedClassKey().value_or(std::string()));
        fillList(false, 0, false);
        m_editor->reshowIfUnchanged();
    }
    catch (...)
    {
        // A failed query or fill must not leave rows that fit neither m_rowKeys nor the selected
        // class. Everything is emptied and the error goes on to the caller, which shows it.
        m_list->clearRows();
        m_rowKeys.clear();
        clearRecord();
        throw;
    }
}

// Shows the students already read, without a new query. With newKey false the sorter keeps its
// order, and key and descending are not looked at.
void MainWindow::fillList(bool newKey, int key, bool descending)
{
    // Holds back drawing until the method ends, also when it ends by an exception.
    FreezeGuard<wxListCtrl> freeze(*m_list);
    const std::shared_ptr<DbInterface::Subjects> subjects = m_db->subjects();
    if (!subjects)
        return;
    try
    {
        m_list->clearRows();
        m_rowKeys.clear();
        if (newKey)
            m_sorter->setKey(key, descending);
        std::vector<SubjectRow> rows = SortedSubjectRows(*subjects, *m_sorter);
        m_rowKeys.reserve(rows.size());
        // The keys are copied out now, as the rows themselves are moved into the list further
        // down.
        for (const SubjectRow& row : rows)
            m_rowKeys.push_back(row.key);
        std::vector<int> contents;
        wxClientDC dc(m_list);
        // Texts must be measured in the font the list draws them with.
        dc.SetFont(m_list->GetFont());
        // The columns fit the rows the list shows (one page), not the whole list.
        const size_t measured = size_t(std::clamp(m_list->GetCountPerPage() + 1, 2, 200));
        // A page of 20 rows measures 21; the limits keep the number between 2 and 200.
        for (int c = 0; c < m_list->GetColumnCount(); ++c)
        {
            wxListItem item;
            item.SetMask(wxLIST_MASK_TEXT);
            m_list->GetColumn(c, item);
            // A caption gets 24 spare pixels and a row's text 12: with a caption of 80 and a
            // longest text of 100 the column asks for 112, as that beats 104.
            int widest = dc.GetTextExtent(item.GetText()).GetWidth() + 24;
            // A row can have fewer texts than the list has columns, so the index is checked before
            // the text is read.
            for (size_t r = 0; r < rows.size() && r < measured; ++r)
                if (size_t(c) < rows[r].texts.size())
                    widest = std::max(widest,
                                      dc.GetTextExtent(FromUtf8(rows[r].texts[size_t(c)])).GetWidth() + 12);
            contents.push_back(widest);
        }
        const std::vector<int> widths = FitColumnWidths(contents, m_list->GetClientSize().GetWidth());
        for (size_t c = 0; c < widths.size(); ++c)
            m_list->SetColumnWidth(long(c), widths[c]);
        m_list->setRows(std::move(rows));
        m_editor->listRefilled();
        // Sort keys count from 1 and columns from 0: key 3 puts the arrow on column 2.
        m_list->showSortArrow(m_sorter->key() - 1, m_sorter->descending());
    }
    catch (...)
    {
        m_editor->clearRecord();
        throw;
    }
}

void MainWindow::clearRecord()
{
    m_editor->clearRecord();
}

// Returns true when the editor has a new image marked afterwards; an exception on the way leaves
// it false.
bool MainWindow::setImageFromFile(const std::string& path)
{
    bool set = false;
    guarded(
        [&]
        {
            wxBusyCursor busy;
            m_editor->setImageFromFile(path);
            set = m_editor->edits().modified & RecordEdits::NewImage;
        });
    return set;
}

void MainWindow::selectImageFile()
{
    wxFileDialog dialog(this, Tr("Select an image"), wxString(), wxString(),
                        Tr("Image files") + " (*.jpg;*.jpeg;*.tiff;*.png)|*.jpg;*.jpeg;*.tiff;*.png",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() == wxID_OK)
        setImageFromFile(ToUtf8(dialog.GetPath()));
}

long MainWindow::focusedOrSelectedRow() const
{
    return m_list->focusedOrSelected();
}

std::vector<long> MainWindow::selectedRows() const
{
    // The search starts before row 0 and goes on from the row found last until -1 ends it, so the
    // rows come in ascending order.
    std::vector<long> rows;
    for (long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
         row = m_list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(row);
    return rows;
}

bool MainWindow::selectingProgrammatically() const
{
    return m_list->selectingProgrammatically();
}

void MainWindow::selectRow(long row)
{
    m_list->selectProgrammatically(row);
}

GridValues& MainWindow::gridValues()
{
    return m_grid->table().values();
}

void MainWindow::endGridEditing()
{
    if (m_grid)
        m_grid->endEditing();
}

void MainWindow::enableGrid(bool on)
{
    if (!m_grid)
        return;
    m_grid->ForceRefresh();
    // Enable decides whether the grid takes mouse and keyboard, EnableEditing whether its cells
    // may open an editor.
    m_grid->Enable(on);
    m_grid->EnableEditing(on);
}

void MainWindow::startEditingFirstCell()
{
    m_grid->SetFocus();
    m_grid->SetGridCursor(0, 0);
    // A read-only cell, such as the picture column, opens no editor; the cursor then just stands
    // on it.
    if (m_grid->GetNumberRows() > 0 && m_grid->CanEnableCellControl())
        m_grid->EnableCellEditControl();
}

void MainWindow::showImage(const ImagePtr& image)
{
    if (m_imagePane)
        m_imagePane->setImage(image);
}

void MainWindow::paneSize(int& width, int& height) const
{
    // Without a pane both sizes are 0.
    const wxSize pane = m_imagePane ? m_imagePane->GetClientSize() : wxSize();
    width = pane.GetWidth();
    height = pane.GetHeight();
}

void MainWindow::enableImageTools(bool on)
{
    if (!m_imageToolBar)
        return;
    m_imageToolBar->EnableTool(ID_SELECT_IMAGE, on);
    m_imageToolBar->EnableTool(ID_ACQUIRE, on);
}

void MainWindow::enableSaveCancel(bool on)
{
    if (!m_imageToolBar)
        return;
    m_imageToolBar->EnableTool(ID_SAVE, on);
    m_imageToolBar->EnableTool(ID_CANCEL_CHANGES, on);
}

RecordView::Answer MainWindow::askSave()
{
    switch (wxMessageBox(Tr("Do you want to save your changes?"), ApplicationTitle(),
                         wxYES_NO | wxCANCEL | wxICON_WARNING, this))
    {
    case wxYES:
        return Answer::Yes;
    case wxNO:
        return Answer::No;
    // Whatever is neither yes nor no counts as Cancel, so closing the box does not drop the
    // changes.
    default:
        return Answer::Cancel;
    }
}

bool MainWindow::askDelete(size_t count)
{
    wxString text = count == 1 ? Tr("Permanently delete this student from the database?")
                               : Tr("Permanently delete these %u students from the database?");
    // The count is put in by replacing, so a text without "%u" passes unchanged; for 3 the
    // question reads "these 3 students".
    text.Replace("%u", wxString::Format("%zu", count));
    return wxMessageBox(text, ApplicationTitle(), wxYES_NO | wxICON_WARNING, this) == wxYES;
}

void MainWindow::warn(const std::string& text)
{
    showWarningBox(FromUtf8(text));
}

void MainWindow::beep()
{
    wxBell();
}

void MainWindow::onBeginDrag(wxListEvent& event)
{
    guarded(
        [&]
        {
            SubjectsDataObject data{wxDataFormat(m_dragFormat)};
            // Builds the list from the row keys, the selected rows and the row where the drag
            // began.
            for (const std::string& key : DraggedKeys(m_rowKeys, selectedRows(), event.GetIndex()))
                data.append(key);
            wxDropSource source(data, m_list);
            // The call returns when the drag is over, so data and source can live on the stack.
            // Its result is not used: the work starts from the tree's drop event.
            source.DoDragDrop(wxDrag_DefaultMove);
        });
}

void MainWindow::onSubjectsDrop(FoldersSubjectsDropEvent& event)
{
    if (!event.keys() || event.keys()->empty())
        return;
    const std::string folder = m_tree->keyOf(event.GetItem()).value_or(std::string());
    // Written once the drag has ended, so that a save prompt can be shown first.
    CallAfter([this, keys = *event.keys(), folder, copy = event.copy()]
              { transferSubjects(keys, folder, copy); });
}

// Moves or copies students to a class. The editor is asked first because an unsaved record may be
// among them; a refusal or an error there stops before anything is written.
void MainWindow::transferSubjects(const std::vector<std::string>& keys, const std::string& folder, bool copy)
{
    // This runs later from the event queue, so the window may be closing by then.
    if (m_destroying)
        return;
    wxBusyCursor busy;
    bool go = false;
    guarded([&] { go = m_editor->beforeTransfer(keys); });
    if (!go)
        return;
    // Counted outside the guarded step, so that a failure part-way still reloads the list for the
    // students already handled.
    size_t handled = 0;
    guarded([&] { TransferSubjects(*m_db, keys, folder, copy, handled); });
    if (handled > 0)
        guarded([this] { reloadSubjects(); });
}

void MainWindow::showErrorBox(const std::exception& error)
{
    pw::DebugLine(kWindowLog, "error box: %s", error.what());
    // This runs while another error is being handled, often inside an event handler, so a failure
    // of the box itself is dropped.
    try
    {
        wxBell();
        wxMessageBox(FromUtf8(ErrorBoxText(error)), ApplicationTitle(), wxOK | wxICON_WARNING, this);
    }
    catch (...)
    {
    }
}

void MainWindow::showWarningBox(const wxString& text)
{
    wxBell();
    wxMessageBox(text, ApplicationTitle(), wxOK | wxICON_WARNING, this);
}

void MainWindow::onTreeCollapsing(wxTreeEvent& event)
{
    // The tree has no buttons, but a key or a double click could still close a branch.
    event.Veto();
}

void MainWindow::onTreeSelChanged(wxTreeEvent& event)
{
    if (m_tree->selectingProgrammatically() || m_destroying)
        return;
    wxBusyCursor busy;
    // The changes of the shown student are saved or dropped first: the other class's list
    // would lose them unasked.
    bool leave = false;
    guarded([&] { leave = m_editor->leaveRecord(); });
    if (!leave)
    {
        // The tree has already moved its selection, so the old class is selected again. Doing it
        // by program keeps this handler from answering its own change.
        if (event.GetOldItem().IsOk())
            m_tree->selectProgrammatically(event.GetOldItem());
        return;
    }
    guarded([this] { reloadSubjects(); });
}

void MainWindow::onColumnClick(wxListEvent& event)
{
    wxBusyCursor busy;
    guarded(
        [this, column = event.GetColumn()]
        {
            // The click has already changed the sorter, so the list is refilled with no new key
            // and without asking the database.
            if (ApplyColumnClick(*m_sorter, column))
                fillList(false, 0, false);
        });
}

void MainWindow::onItemSelected(wxListEvent& event)
{
    if (m_destroying)
        return;
    wxBusyCursor busy;
    // Selections made by the program are not filtered out here; the editor can ask
    // selectingProgrammatically for itself.
    guarded([this] { m_editor->itemSelected(); });
    event.Skip();
}

void MainWindow::onGridCellChanged(wxGridEvent& event)
{
    if (m_destroying)
        return;
    m_editor->markModified(RecordEdits::Values);
    event.Skip();
}

void MainWindow::onGridText(wxCommandEvent& event)
{

    if (m_destroying)
        return;
    // Typing marks the record at once, before the cell edit ends. The flag leaves out texts put
    // into a control by the program.
    if (g_cellEditing)
        m_editor->markModified(RecordEdits::Values);
    event.Skip();
}

void MainWindow::onGridLabelClick(wxGridEvent& event)
{
    // Keeps a click on a label from selecting a whole row or column.
    event.Veto();
}

// Undoes range selections in the grid. The clearing waits until the grid has finished with the
// current event, and the flag holds off further requests until it has run.
void MainWindow::onGridRangeSelect(wxGridRangeSelectEvent& event)
{
    if (!g_clearingSelection && event.Selecting())
    {
        g_clearingSelection = true;
        m_grid->CallAfter(
            [grid = m_grid]
            {
                grid->ClearSelection();
                g_clearingSelection = false;
            });
    }
    event.Skip();
}

void MainWindow::onClose(wxCloseEvent& event)
{
    bool mayClose = true;
    // A close that cannot be refused, as when the session ends, goes ahead without a question.
    if (event.CanVeto())
    {
        // A record that could not be saved keeps the window open, with its changes.
        mayClose = false;
        guarded([&] { mayClose = m_editor->mayClose(); });
    }
    if (!mayClose)
    {
        event.Veto();
        return;
    }
    // The toolkit deletes a top-level window only when pending events are done, so this handler
    // can still return normally.
    Destroy();
}

void MainWindow::onSize(wxSizeEvent& event)
{
    {
        // The lock ends with this block, so the column widths below are set with drawing on again.
        wxWindowUpdateLocker noUpdates(this);
        Layout();
    }
    if (m_list && m_list->GetColumnCount() > 0)
    {
        std::vector<int> contents;
        // The present widths serve as the wanted ones, so a resize measures no texts.
        for (int c = 0; c < m_list->GetColumnCount(); ++c)
            contents.push_back(m_list->GetColumnWidth(c));
        const std::vector<int> widths = FitColumnWidths(contents, m_list->GetClientSize().GetWidth());
        for (size_t c = 0; c < widths.size(); ++c)
            m_list->SetColumnWidth(long(c), widths[c]);
    }
    event.Skip();
}

void MainWindow::onPaneSize(wxSizeEvent& event)
{
    const wxSize client = m_imagePane->GetClientSize();
    const wxSize bar = m_imageToolBar->GetSize();
    // In a pane of 300 by 200 a bar of 24 by 100 goes to (276, 100).
    m_imageToolBar->Move(client.GetWidth() - bar.GetWidth(), client.GetHeight() - bar.GetHeight());
    // A bar 24 wide gives margins of 24 at the sides and 12 above and below.
    m_imagePane->setMargins(bar.GetWidth(), bar.GetWidth() / 2);
    // A picture decoded for a smaller pane is decoded again for this one.
    const ImagePtr& image = m_editor->image();
    // Only a picture that names its file can be read again.
    if (image && !image->empty() && !image->path().empty())
    {
        int width = 0, height = 0;
        image->size(width, height);
        const PictureRect area = image->drawArea(PictureRect{0, 0, client.GetWidth(), client.GetHeight()});
        auto fresh = std::make_shared<Image>();
        // A picture decoded at 160 by 120 that would now fill 320 by 240 is loaded afresh. If the
        // file cannot be read, the old picture stays.
        if ((area.width > width || area.height > height) &&
            fresh->loadFileFitted(image->path(), client.GetWidth(), client.GetHeight()))
        {
            // Editor and pane must hold the same image, so both get the new one.
            m_editor->replaceImage(fresh);
            m_imagePane->setImage(fresh);
        }
    }
    event.Skip();
}

void MainWindow::newClass()
{
    EditFolderDlg dialog(this, wxID_ANY, Tr("New Class"), wxSize(192, 192), true,
                         GridFieldsOf(m_db->folderColumns()));
    if (dialog.ShowModal() != wxID_OK)
        return;
    try
    {
        // The selected class becomes the parent; with "All" or nothing selected the key passed is
        // empty.
        const std::string parent = selectedClassKey().value_or(std::string());
        std::string newKey;
        m_db->insertFolder(newKey, &parent, &dialog.name, &dialog.values());
        // The listed students are not affected by a new class, so just the tree is filled again.
        reloadFolders(false);
    }
    catch (const Db::FolderAlreadyExistsError&)
    {
        // This case is caught ahead of the general one, so the user reads a plain reason instead
        // of the error's text.
        showWarningBox(Tr("A class with that name already exists in the database."));
    }
    catch (const std::exception& error)
    {
        showErrorBox(error);
    }
}

void MainWindow::editClass()
{
    if (!classSelected())
    {
        wxBell();
        return;
    }
    const std::string key = selectedClassKey().value_or(std::string());
    const std::shared_ptr<DbInterface::Folders> folders = m_db->folders();
    // Without folders this is a default iterator that must not be compared, so the next test looks
    // at the pointer first.
    const auto found = folders ? folders->find(key) : DbInterface::Folders::iterator();
    if (!folders || found == folders->end())
    {
        wxBell();
        return;
    }
    EditFolderDlg dialog(this, wxID_ANY, Tr("Edit Class"), wxSize(192, 192), true,
                         GridFieldsOf(m_db->folderColumns()));
    dialog.name = found->second.name;
    dialog.setValues(found->second.values);
    if (dialog.ShowModal() != wxID_OK)
        return;
    guarded(
        [&]
        {
            // The null stands where newClass passes the parent, so no new parent is given.
            m_db->updateFolder(key, nullptr, &dialog.name, &dialog.values());
            // The tree is filled from the classes already held, without another query.
            FillFoldersTree(*m_tree, *m_db);
        });
}

void MainWindow::deleteClass()
{
    if (!classSelected())
    {
        wxBell();
        return;
    }
    const std::string key = selectedClassKey().value_or(std::string());
    if (wxMessageBox(Tr("Permanently delete this class from the database?"), ApplicationTitle(),
                     wxYES_NO | wxICON_WARNING, this) == wxYES)
    {
        try
        {
            m_db->deleteFolder(key);
        }
        catch (const Db::FolderNotEmptyError&)
        {
            // The class stays: its students or subclasses have to go first.
            showWarningBox(Tr("A class must be empty before it can be deleted."));
        }
        catch (const std::exception& error)
        {
            showErrorBox(error);
        }
    }
    // Runs whatever happened above, also after a No. If no class is selected afterwards, the list
    // is emptied as well.
    guarded([this] { reloadFolders(false); });
}

void MainWindow::fileValues()
{
    EditFolderDlg dialog(this, wxID_ANY, Tr("File Values"), wxSize(192, 192), false,
                         GridFieldsOf(m_db->fileValueColumns()));
    try
    {
        // The values are read again at each opening; an error ends here, before the dialog
        // appears.
        m_db->queryFileValues();
        // Without stored values the dialog still opens, with its rows as the grid made them.
        if (const std::shared_ptr<VariantList> values = m_db->fileValues())
            dialog.setValues(*values);
    }
    catch (const std::exception& error)
    {
        showErrorBox(error);
        return;
    }
    if (dialog.ShowModal() != wxID_OK)
        return;
    guarded([&] { m_db->updateFileValues(dialog.values()); });
}

void MainWindow::studentDetails()
{
    if (!m_editor->shownKey())
    {
        wxBell();
        return;
    }
    // The focus goes to the window that holds the cells. Editing starts in the cell under the
    // cursor, unlike startEditingFirstCell, which moves there first.
    m_grid->GetGridWindow()->SetFocus();
    m_grid->EnableCellEditControl();
}

void MainWindow::about()
{
    // No timeout is set, so the 0 milliseconds are not used and the picture stays until the user
    // closes it.
    auto* splash = new SplashScreen(ViewerBitmap("IDB_Splash", 0),
                                    wxSPLASH_CENTRE_ON_PARENT | wxSPLASH_NO_TIMEOUT, 0, this, wxID_ANY);
    splash->Show();
}
