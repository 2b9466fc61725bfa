#include "folidex/window/MainWindow.h"

#include "folidex/data/ListColumns.h"
#include "folidex/window/DetailsGrid.h"
#include "folidex/window/EditFolderDlg.h"
#include "folidex/window/FoldersCtrl.h"
#include "folidex/window/ImageCtrl.h"
#include "folidex/window/MessageText.h"
#include "folidex/window/PrintDialog.h"
#include "folidex/window/SplashScreen.h"
#include "folidex/window/SubjectRows.h"
#include "folidex/window/SubjectsCtrl.h"
#include "folidex/window/ViewerGlobals.h"
#include "folidex/window/WindowLogInternal.h"

#include <wx/dcclient.h>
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

void AddTool(ToolBar* bar, int id, const char* label, const char* bitmap, bool dropDown)
{
    bar->AddTool(id, label ? Tr(label) : wxString(), ViewerBitmap(bitmap, 32), wxNullBitmap,
                 dropDown ? wxITEM_DROPDOWN : wxITEM_NORMAL);
}
} // namespace

MainWindow::MainWindow(const std::string& title, std::unique_ptr<DbInterface> db, double importAspectRatio)
    : m_title(title), m_db(std::move(db)), m_importAspectRatio(importAspectRatio),
      m_sorter(std::make_unique<SubjectSorter>(*m_db))
{
}

MainWindow::~MainWindow()
{
    if (m_imagePane)
        m_imagePane->setImage(nullptr);
    if (MainWindowSlot() == this)
        SetMainWindowSlot(nullptr);
}

bool MainWindow::create()
{
    if (GetHandle())
        return false;
    if (!build())
    {
        Destroy();
        return false;
    }
    SetSize(ConvertDialogToPixels(wxSize(320, 240)));
    CentreOnScreen();
    std::vector<std::string> captions = m_sorter->captions();
    if (captions.empty())
        captions.push_back(std::string());
    m_list->setColumns(captions);
    guarded([this] { reloadFolders(true); });
    m_tree->SetFocus();
    return true;
}

bool MainWindow::build()
{
    wxString caption = ApplicationTitle();
    if (!m_title.empty())
        caption += " - " + FromUtf8(m_title);
    if (!Create(nullptr, 0, caption, wxDefaultPosition, wxDefaultSize,
                wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxCLOSE_BOX | wxRESIZE_BORDER |
                    wxDIALOG_NO_PARENT,
                "dialog"))
        return false;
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
    for (int id : {ID_ADD, ID_EDIT, ID_DELETE})
        m_mainToolBar->SetDropdownMenu(id, dropDownMenu(id));
    m_helpToolBar->SetDropdownMenu(ID_HELP, dropDownMenu(ID_HELP));
    // The phone upload comes with its own dialog; until then it is shown disabled.
    m_mainToolBar->EnableTool(ID_MOBILE, false);
    for (ToolBar* bar : {m_mainToolBar, m_helpToolBar})
    {
        bar->Realize();
        bar->fixWidth();
    }

    m_tree = new FoldersCtrl;
    const bool treeMade = m_tree->create(this, ID_TREE);
    m_list = new SubjectsCtrl;
    const bool listMade = m_list->create(this, ID_LIST);
    auto* details = new wxStaticBox(this, wxID_ANY, Tr("Details"));
    m_imagePane = new ImageCtrl;
    m_imagePane->create(this, wxID_ANY, wxRAISED_BORDER);
    m_imagePane->Bind(wxEVT_SIZE, &MainWindow::onPaneSize, this);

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
    for (int id : {ID_ACQUIRE, ID_SELECT_IMAGE, ID_SAVE, ID_CANCEL_CHANGES})
        m_imageToolBar->EnableTool(id, false);

    if (!treeMade || !listMade)
        return false;
    m_grid = new DetailsGrid(this, ID_GRID, GridFieldsOf(m_db->subjectColumns()), &g_cellEditing);
    m_grid->Bind(wxEVT_TEXT, &MainWindow::onGridText, this);

    const int border = ConvertDialogToPixels(wxSize(5, 0)).GetWidth();
    toolRow->Add(m_mainToolBar, 1, wxLEFT, 10);
    toolRow->Add(m_helpToolBar, 0, wxRIGHT | wxALIGN_RIGHT, 10);
    auto* treeColumn = new wxBoxSizer(wxVERTICAL);
    treeColumn->Add(m_tree, 1, wxEXPAND);
    body->Add(treeColumn, 3, wxEXPAND | wxALL, border);
    body->Add(m_list, 4, wxEXPAND | wxALL, border);
    auto* detailsSizer = new wxStaticBoxSizer(details, wxVERTICAL);
    detailsSizer->Add(m_imagePane, 1, wxEXPAND);
    detailsSizer->Add(m_grid, 1, wxEXPAND);
    body->Add(detailsSizer, 4, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, border);
    SetSizer(mainSizer);

    m_tree->Bind(wxEVT_TREE_ITEM_COLLAPSING, &MainWindow::onTreeCollapsing, this);
    m_tree->Bind(wxEVT_TREE_SEL_CHANGED, &MainWindow::onTreeSelChanged, this);
    m_list->Bind(wxEVT_LIST_COL_CLICK, &MainWindow::onColumnClick, this);
    m_list->Bind(wxEVT_LIST_ITEM_FOCUSED, &MainWindow::onItemSelected, this);
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &MainWindow::onItemSelected, this);
    Bind(wxEVT_GRID_CELL_CHANGED, &MainWindow::onGridCellChanged, this);
    Bind(wxEVT_GRID_LABEL_LEFT_CLICK, &MainWindow::onGridLabelClick, this);
    Bind(wxEVT_GRID_RANGE_SELECT, &MainWindow::onGridRangeSelect, this);
    Bind(wxEVT_CLOSE_WINDOW, &MainWindow::onClose, this);
    Bind(wxEVT_SIZE, &MainWindow::onSize, this);
    Bind(wxEVT_TOOL_DROPDOWN, &MainWindow::onDropDown, this);
    Bind(wxEVT_TOOL, &MainWindow::onCommand, this);
    Bind(wxEVT_MENU, &MainWindow::onCommand, this);
    return true;
}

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
    auto* bar = wxDynamicCast(event.GetEventObject(), wxToolBar);
    wxMenu* menu = bar ? bar->GetToolByPos(bar->GetToolPos(event.GetId()))->GetDropdownMenu() : nullptr;
    if (menu)
    {
        const bool shown = m_shownKey.has_value();
        if (menu->FindItem(ID_CLASS_VALUES))
            menu->Enable(ID_CLASS_VALUES, classSelected());
        if (menu->FindItem(ID_STUDENT_DETAILS))
            menu->Enable(ID_STUDENT_DETAILS, shown);
        if (menu->FindItem(ID_SELECT_DEVICE))
            menu->Enable(ID_SELECT_DEVICE, false);
        if (menu->FindItem(ID_DELETE_CLASS))
            menu->Enable(ID_DELETE_CLASS, classSelected());
        if (menu->FindItem(ID_DELETE_STUDENT))
            menu->Enable(ID_DELETE_STUDENT, false);
        if (menu->FindItem(ID_NEW_STUDENT))
            menu->Enable(ID_NEW_STUDENT, false);
        if (menu->FindItem(ID_HELP))
            menu->Enable(ID_HELP, false);
    }
    event.Skip();
}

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
    wxBusyCursor busy;
    switch (event.GetId())
    {
    case ID_REFRESH:
        guarded([this] { reloadFolders(true); });
        break;
    case ID_NEW_CLASS:
        newClass();
        break;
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
        Close(false);
        break;
    case ID_SAVE:
        guarded([this] { saveRecord(); });
        break;
    case ID_PRINT:
        if (savePrompt())
            guarded([this] { OpenPrintDialog(*this); });
        break;
    case ID_CANCEL_CHANGES:
        if (m_shownKey)
        {
            const std::string key = *m_shownKey;
            guarded([this, &key] { showRecord(key); });
        }
        break;
    // Adding and deleting students, help, printing, the phone upload and capture have no
    // command yet.
    default:
        wxBell();
        break;
    }
}

bool MainWindow::classSelected() const
{
    const std::optional<std::string> key = m_tree ? m_tree->selectedKey() : std::nullopt;
    return key && !key->empty();
}

std::string MainWindow::selectedClassKey() const
{
    return m_tree->selectedKey().value_or(std::string());
}

void MainWindow::reloadFolders(bool reloadList)
{
    if (m_db->queryFolders())
    {
        FillFoldersTree(*m_tree, *m_db);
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
        m_db->querySubjects(selectedClassKey());
        fillList(false, 0, false);
        if (m_shownKey && !m_modified)
            showRecord(*m_shownKey);
    }
    catch (...)
    {
        m_list->clearRows();
        m_rowKeys.clear();
        clearRecord();
        throw;
    }
}

void MainWindow::fillList(bool newKey, int key, bool descending)
{
    FreezeGuard<wxListCtrl> freeze(*m_list);
    const std::shared_ptr<DbInterface::Subjects> subjects = m_db->subjects();
    if (!subjects)
        return;
    try
    {
        const std::optional<std::string> remembered = m_shownKey;
        m_list->clearRows();
        m_rowKeys.clear();
        if (newKey)
            m_sorter->setKey(key, descending);
        std::vector<SubjectRow> rows = SortedSubjectRows(*subjects, *m_sorter);
        m_shownRow = -1;
        m_rowKeys.reserve(rows.size());
        for (const SubjectRow& row : rows)
            m_rowKeys.push_back(row.key);
        std::vector<int> contents;
        wxClientDC dc(m_list);
        dc.SetFont(m_list->GetFont());
        for (int c = 0; c < m_list->GetColumnCount(); ++c)
        {
            wxListItem item;
            item.SetMask(wxLIST_MASK_TEXT);
            m_list->GetColumn(c, item);
            int widest = dc.GetTextExtent(item.GetText()).GetWidth() + 24;
            for (size_t r = 0; r < rows.size() && r < 200; ++r)
                if (size_t(c) < rows[r].texts.size())
                    widest = std::max(widest,
                                      dc.GetTextExtent(FromUtf8(rows[r].texts[size_t(c)])).GetWidth() + 12);
            contents.push_back(widest);
        }
        const std::vector<int> widths = FitColumnWidths(contents, m_list->GetClientSize().GetWidth());
        for (size_t c = 0; c < widths.size(); ++c)
            m_list->SetColumnWidth(long(c), widths[c]);
        m_list->setRows(std::move(rows));
        if (remembered)
        {
            const auto found = std::find(m_rowKeys.begin(), m_rowKeys.end(), *remembered);
            if (found != m_rowKeys.end())
            {
                m_shownRow = long(found - m_rowKeys.begin());
                m_list->selectProgrammatically(m_shownRow);
            }
        }
        m_list->showSortArrow(m_sorter->key() - 1, m_sorter->descending());
        if (remembered && m_shownRow < 0)
            clearRecord();
    }
    catch (...)
    {
        m_shownKey.reset();
        m_modified = false;
        throw;
    }
}

void MainWindow::clearRecord()
{
    m_shownKey.reset();
    m_shownRow = -1;
    m_modified = false;
    m_image.reset();
    if (m_imagePane)
        m_imagePane->setImage(nullptr);
    if (m_grid)
    {
        m_grid->endEditing();
        m_grid->table().values().clear();
        m_grid->ForceRefresh();
    }
    updateImageTools();
}

void MainWindow::showRecord(const std::string& key)
{
    const std::shared_ptr<DbInterface::Subjects> subjects = m_db->subjects();
    const auto found = subjects ? subjects->find(key) : DbInterface::Subjects::iterator();
    if (!subjects || found == subjects->end())
    {
        clearRecord();
        return;
    }
    m_grid->endEditing();
    GridValues& values = m_grid->table().values();
    values.clear();
    for (size_t i = 0; i < found->second.values.size(); ++i)
        values.setValue(int(i), found->second.values[i]);
    m_grid->ForceRefresh();
    m_shownKey = key;
    m_modified = false;
    const auto row = std::find(m_rowKeys.begin(), m_rowKeys.end(), key);
    m_shownRow = row == m_rowKeys.end() ? -1 : long(row - m_rowKeys.begin());
    // The picture is decoded at the pane's scale where the engine can (a JPEG at a reduced
    // scale); a pane that grows loads it again (onPaneSize).
    const wxSize pane = m_imagePane->GetClientSize();
    std::string error;
    SubjectImageLoader loader(m_db.get());
    m_image = loader.loadImage(key, error, std::max(pane.GetWidth(), 1), std::max(pane.GetHeight(), 1));
    m_imagePane->setImage(m_image);
    updateImageTools();
    if (!m_image)
    {
        pw::DebugLine(kWindowLog, "picture of %s: %s", key.c_str(), error.c_str());
        showWarningBox(FromUtf8(error));
    }
}

void MainWindow::updateImageTools()
{
    if (!m_imageToolBar)
        return;
    m_imageToolBar->EnableTool(ID_SAVE, m_shownKey && m_modified);
    m_imageToolBar->EnableTool(ID_CANCEL_CHANGES, m_shownKey && m_modified);
}

bool MainWindow::saveRecord()
{
    if (!m_shownKey)
        return true;
    m_grid->endEditing();
    GridValues& values = m_grid->table().values();
    const int bad = values.validate();
    if (bad >= 0)
    {
        wxString text = Tr("The value for %s you entered is not correct.");
        text.Replace("%s", FromUtf8(values.fields()[size_t(bad)].name));
        showWarningBox(text);
        return false;
    }
    const std::string key = *m_shownKey;
    m_db->updateSubject(key, nullptr, nullptr, &values.values());
    m_modified = false;
    fillList(false, 0, false);
    showRecord(key);
    return true;
}

bool MainWindow::savePrompt()
{
    m_grid->endEditing();
    if (!m_shownKey || !m_modified)
        return true;
    const int answer = wxMessageBox(Tr("Do you want to save the changes to this student?"),
                                    ApplicationTitle(), wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
    if (answer == wxCANCEL)
        return false;
    if (answer == wxYES)
    {
        bool saved = false;
        guarded([this, &saved] { saved = saveRecord(); });
        return saved;
    }
    clearRecord();
    return true;
}

void MainWindow::showErrorBox(const std::exception& error)
{
    pw::DebugLine(kWindowLog, "error box: %s", error.what());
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
    event.Veto();
}

void MainWindow::onTreeSelChanged(wxTreeEvent&)
{
    if (m_tree->selectingProgrammatically())
        return;
    wxBusyCursor busy;
    guarded([this] { reloadSubjects(); });
}

void MainWindow::onColumnClick(wxListEvent& event)
{
    wxBusyCursor busy;
    guarded(
        [this, column = event.GetColumn()]
        {
            if (ApplyColumnClick(*m_sorter, column))
                fillList(false, 0, false);
        });
}

void MainWindow::onItemSelected(wxListEvent& event)
{
    if (m_list->selectingProgrammatically())
        return;
    const long row = m_list->focusedOrSelected();
    if (row < 0 || size_t(row) >= m_rowKeys.size() || row == m_shownRow)
        return;
    if (!savePrompt())
    {
        if (m_shownRow >= 0)
            m_list->selectProgrammatically(m_shownRow);
        return;
    }
    (void)event;
    const std::string key = m_rowKeys[size_t(row)];
    guarded([this, &key] { showRecord(key); });
}

void MainWindow::onGridCellChanged(wxGridEvent& event)
{
    if (m_shownKey)
    {
        m_modified = true;
        updateImageTools();
    }
    event.Skip();
}

void MainWindow::onGridText(wxCommandEvent& event)
{
    if (g_cellEditing && m_shownKey && !m_modified)
    {
        m_modified = true;
        updateImageTools();
    }
    event.Skip();
}

void MainWindow::onGridLabelClick(wxGridEvent& event)
{
    event.Veto();
}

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
    if (event.CanVeto() && !savePrompt())
    {
        event.Veto();
        return;
    }
    Destroy();
}

void MainWindow::onSize(wxSizeEvent& event)
{
    {
        wxWindowUpdateLocker noUpdates(this);
        Layout();
    }
    if (m_list && m_list->GetColumnCount() > 0)
    {
        std::vector<int> contents;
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
    m_imageToolBar->Move(client.GetWidth() - bar.GetWidth(), client.GetHeight() - bar.GetHeight());
    m_imagePane->setMargins(bar.GetWidth(), bar.GetWidth() / 2);
    // A picture decoded for a smaller pane is decoded again for this one.
    if (m_image && !m_image->empty() && !m_image->path().empty())
    {
        int width = 0, height = 0;
        m_image->size(width, height);
        const PictureRect area = m_image->drawArea(PictureRect{0, 0, client.GetWidth(), client.GetHeight()});
        auto fresh = std::make_shared<Image>();
        if ((area.width > width || area.height > height) &&
            fresh->loadFileFitted(m_image->path(), client.GetWidth(), client.GetHeight()))
        {
            m_image = fresh;
            m_imagePane->setImage(m_image);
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
        const std::string parent = selectedClassKey();
        std::string newKey;
        m_db->insertFolder(newKey, &parent, &dialog.name, &dialog.values());
        reloadFolders(false);
    }
    catch (const Db::FolderAlreadyExistsError&)
    {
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
    const std::string key = selectedClassKey();
    const std::shared_ptr<DbInterface::Folders> folders = m_db->folders();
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
            m_db->updateFolder(key, nullptr, &dialog.name, &dialog.values());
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
    const std::string key = selectedClassKey();
    if (wxMessageBox(Tr("Permanently delete this class from the database?"), ApplicationTitle(),
                     wxYES_NO | wxICON_WARNING, this) == wxYES)
    {
        try
        {
            m_db->deleteFolder(key);
        }
        catch (const Db::FolderNotEmptyError&)
        {
            showWarningBox(Tr("A class must be empty before it can be deleted."));
        }
        catch (const std::exception& error)
        {
            showErrorBox(error);
        }
    }
    guarded([this] { reloadFolders(false); });
}

void MainWindow::fileValues()
{
    EditFolderDlg dialog(this, wxID_ANY, Tr("File Values"), wxSize(192, 192), false,
                         GridFieldsOf(m_db->fileValueColumns()));
    try
    {
        m_db->queryFileValues();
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
    if (!m_shownKey)
    {
        wxBell();
        return;
    }
    m_grid->GetGridWindow()->SetFocus();
    m_grid->EnableCellEditControl();
}

void MainWindow::about()
{
    auto* splash = new SplashScreen(ViewerBitmap("IDB_Splash", 0),
                                    wxSPLASH_CENTRE_ON_PARENT | wxSPLASH_NO_TIMEOUT, 0, this, wxID_ANY);
    splash->Show();
}
