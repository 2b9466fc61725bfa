// The printing headers come before the toolkit's: its <fcntl.h> defines LOCK_WRITE, a name the
// compound files' declarations use.
#include "folidex/printing/PrintRun.h"
#include "folidex/printing/SubjectsForPrint.h"

#include "folidex/window/PrintDialog.h"

#include "folidex/printing/PrintDialogRules.h"
#include "folidex/printing/PrinterAccess.h"
#include "folidex/window/FoldersCtrl.h"
#include "folidex/window/MainWindow.h"
#include "folidex/window/MessageText.h"
#include "folidex/window/PagePreviewCtrl.h"
#include "folidex/window/PrinterSettingsStore.h"
#include "folidex/window/SubjectRows.h"
#include "folidex/window/SubjectsCtrl.h"
#include "folidex/window/ViewerGlobals.h"

#include <wx/artprov.h>
#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/renderer.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <wx/panel.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

using namespace folidex;

// Queued by layoutChanged and handled by checkLayout, so the check runs after the handler that
// changed the layout has returned.
wxDEFINE_EVENT(EVT_LAYOUT_CHANGED, wxCommandEvent);

namespace
{
// Shared by all print dialogs of the process. create() reads the path when it makes the settings
// store, so a later SetSettingsPath does not reach a dialog already created.
std::string g_settingsPath;
// When set, onProperties calls this in place of EditDeviceSettings; it has to follow the same
// convention, where a result of 1 means the choice was changed and is to be used.
PrintDialog::PropertiesEditor g_propertiesEditor;

// The header and footer size in points that the dialog starts with; the size is not among the
// stored settings.
constexpr int kTextSize = 9;

/// The index of a number field (8, 10, ... 18) in the dialog's field list.
int FieldIndex(int id)
{
    // The ids go up in twos because each field's spin button takes the id after it: 12 gives (12 -
    // 8) / 2 = 2. field() checks the result against the six slots.
    return (id - PrintDialog::ID_ACROSS) / 2;
}

/// A heading with a line after it.
wxSizer* Heading(wxWindow* parent, const wxString& text)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(parent, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    row->Add(new wxStaticLine(parent, wxID_ANY), 1, wxALIGN_CENTER_VERTICAL);
    return row;
}

/// The check box pictures of the class tree: 1 unchecked, 2 checked.
wxImageList* CheckImages(wxWindow* window)
{
    // Picture 0 stays blank white, so that the states 1 and 2 fall on the list indexes of the same
    // number. The caller hands the list to the tree, which then owns it.
    auto* images = new wxImageList(16, 16, true, 3);
    for (int state = 0; state < 3; ++state)
    {
        wxBitmap bitmap(16, 16);
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        if (state > 0)
            wxRendererNative::Get().DrawCheckBox(window, dc, wxRect(1, 1, 14, 14),
                                                 state == 2 ? int(wxCONTROL_CHECKED) : 0);
        // The bitmap has to be released by the DC before it is copied into the list.
        dc.SelectObject(wxNullBitmap);
        images->Add(bitmap);
    }
    return images;
}

// Visits the item first and then its children, depth first. An invalid item, such as the root of
// an empty tree, ends the walk at once. The cookie belongs to one level of the walk, so each call
// has its own.
void ForEachItem(wxTreeCtrl* tree, const wxTreeItemId& item,
                 const std::function<void(const wxTreeItemId&)>& visit)
{
    if (!item.IsOk())
        return;
    visit(item);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
         child = tree->GetNextChild(item, cookie))
        ForEachItem(tree, child, visit);
}
} // namespace

// The keys name classes when byClass is set and students otherwise. The printed students and the
// sorter of the visible list get the same key and direction here, and later changes of the sort
// have to reach both, or the list would show another order than the pages. The dialog keeps a
// reference to the database, which must outlive it.
PrintDialog::PrintDialog(DbInterface& db, bool byClass, const std::vector<std::string>& keys, int sortKey,
                         bool descending)
    : m_db(db), m_inches(LocaleUsesInches()), m_layout(PrinterMetrics)
{
    EnsureDrawingApplication();
    m_subjects = std::make_unique<SubjectsForPrint>(db);
    m_subjects->setSort(sortKey, descending);
    m_sorter = std::make_unique<SubjectSorter>(db);
    m_sorter->setKey(sortKey, descending);
    for (const std::string& key : keys)
        if (byClass)
            m_subjects->includeClass(key, true);
        else
            m_subjects->includeStudent(key, true);
}

PrintDialog::~PrintDialog() = default;

void PrintDialog::SetSettingsPath(const std::string& path)
{
    g_settingsPath = path;
}

void PrintDialog::SetPropertiesEditor(PropertiesEditor editor)
{
    g_propertiesEditor = std::move(editor);
}

// Returns null for an id outside the six number fields. The handlers below use the result
// untested, so they may call this only with ids of these fields.
wxTextCtrl* PrintDialog::field(int id) const
{
    const int index = FieldIndex(id);
    return index >= 0 && index < 6 ? m_fields[index] : nullptr;
}

// Second step of the construction: call it once before ShowModal, and do not show the dialog when
// it returns false. The controls stay empty here; init fills them when the dialog is about to
// appear.
bool PrintDialog::create(wxWindow* parent, const wxString& caption)
{
    // Keeps the dialog's command events from travelling on to the main window, whose handlers
    // could answer to the same ids.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
    if (!Create(parent, 0, caption, wxDefaultPosition, wxDefaultSize,
                wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER | wxCLIP_CHILDREN))
        return false;
    m_store = std::make_unique<PrinterSettingsStore>(g_settingsPath);
    buildControls();
    // 386 x 256 dialog units, or what the controls need where the theme's are larger.
    const wxSize units = ConvertDialogToPixels(wxSize(386, 256)), needed = GetBestSize();
    SetSize(wxSize(std::max(units.GetWidth(), needed.GetWidth()),
                   std::max(units.GetHeight(), needed.GetHeight())));
    // The handlers are bound after buildControls because several of them use the control pointers
    // without testing them.
    Bind(wxEVT_INIT_DIALOG, &PrintDialog::onInitDialog, this);
    Bind(wxEVT_SIZE, &PrintDialog::onSize, this);
    Bind(wxEVT_CLOSE_WINDOW, &PrintDialog::onCloseWindow, this);
    Bind(wxEVT_BUTTON, &PrintDialog::onCloseButton, this, wxID_CANCEL);
    Bind(wxEVT_BUTTON, &PrintDialog::onPrint, this, wxID_OK);
    Bind(wxEVT_COMBOBOX, &PrintDialog::onPrinterChosen, this, ID_PRINTER);
    Bind(wxEVT_BUTTON, &PrintDialog::onProperties, this, ID_PROPERTIES);
    Bind(wxEVT_COMBOBOX, &PrintDialog::onPaperSize, this, ID_PAPER_SIZE);
    Bind(wxEVT_COMBOBOX, &PrintDialog::onPaperSource, this, ID_PAPER_SOURCE);
    Bind(wxEVT_RADIOBUTTON, &PrintDialog::onOrientation, this, ID_PORTRAIT, ID_LANDSCAPE);
    Bind(wxEVT_LISTBOX, &PrintDialog::onTemplate, this, ID_TEMPLATE);
    Bind(wxEVT_TEXT, &PrintDialog::onText, this, ID_ACROSS, ID_TEXT_SIZE);
    // The arrows of the size control report through this event and typed digits through the text
    // event; both end in textSizeEntered.
    Bind(wxEVT_SPINCTRL, &PrintDialog::onText, this, ID_TEXT_SIZE);
    // One range covers the spin buttons of the number fields; onSpin finds the field from the
    // button's id.
    Bind(wxEVT_SPIN_UP, &PrintDialog::onSpin, this, ID_ACROSS_SPIN, ID_TOP_SPIN);
    Bind(wxEVT_SPIN_DOWN, &PrintDialog::onSpin, this, ID_ACROSS_SPIN, ID_TOP_SPIN);
    Bind(wxEVT_CHECKBOX, &PrintDialog::onHeaderFooterCheck, this, ID_HEADER_ON, ID_FOOTER_ON);
    Bind(wxEVT_TREE_ITEM_COLLAPSING, &PrintDialog::onTreeCollapsing, this, ID_CLASSES);
    Bind(wxEVT_TREE_STATE_IMAGE_CLICK, &PrintDialog::onTreeStateClick, this, ID_CLASSES);
    Bind(wxEVT_TREE_SEL_CHANGED, &PrintDialog::onTreeSelection, this, ID_CLASSES);
    Bind(wxEVT_LIST_COL_CLICK, &PrintDialog::onColumnClick, this, ID_STUDENTS);
    Bind(wxEVT_LIST_ITEM_CHECKED, &PrintDialog::onStudentChecked, this, ID_STUDENTS);
    Bind(wxEVT_LIST_ITEM_UNCHECKED, &PrintDialog::onStudentChecked, this, ID_STUDENTS);
    Bind(EVT_LAYOUT_CHANGED, &PrintDialog::checkLayout, this);
    return true;
}

// Creates the controls and sizers without content. The preview handler comes first because the
// notebook pages ask it for their windows. It is not deleted by the dialog: it goes after the last
// preview window has been destroyed.
void PrintDialog::buildControls()
{
    m_previews = new PagePreviewCtrl(m_layout);
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(Heading(this, Tr("Printer")), 0, wxEXPAND | wxALL, 6);
    auto* printerRow = new wxBoxSizer(wxHORIZONTAL);
    printerRow->Add(new wxStaticText(this, wxID_ANY, Tr("&Name:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_printer = new wxComboBox(this, ID_PRINTER, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                               wxCB_READONLY);
    printerRow->Add(m_printer, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_properties = new wxButton(this, ID_PROPERTIES, Tr("&Properties..."));
    printerRow->Add(m_properties, 0, wxALIGN_CENTER_VERTICAL);
    main->Add(printerRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);

    m_notebook = new wxNotebook(this, wxID_ANY);
    // Not every theme reports a notebook colour; the window's own background then stands in, so
    // that the previews blend into their page.
    const wxColour pageColour = m_notebook->GetThemeBackgroundColour().IsOk()
                                    ? m_notebook->GetThemeBackgroundColour()
                                    : m_notebook->GetBackgroundColour();
    const auto preview = [&](wxWindow* page)
    {
        PagePreviewCtrl::Window* w = m_previews->createWindow(page);
        w->SetBackgroundColour(pageColour);
        w->SetMinSize(wxSize(80, 80));
        return w;
    };

    // Template
    auto* templatePage = new wxPanel(m_notebook);
    auto* templateRow = new wxBoxSizer(wxHORIZONTAL);
    m_templates = new wxListBox(templatePage, ID_TEMPLATE);
    templateRow->Add(m_templates, 3, wxEXPAND | wxALL, 6);
    templateRow->Add(preview(templatePage), 4, wxEXPAND | wxALL, 6);
    templatePage->SetSizer(templateRow);
    m_notebook->AddPage(templatePage, Tr("Template"));

    // Layout
    auto* layoutPage = new wxPanel(m_notebook);
    auto* layoutRow = new wxBoxSizer(wxHORIZONTAL);
    auto* numbers = new wxBoxSizer(wxVERTICAL);
    // Adds one line of label, text field and spin button. The button gets the field's id plus one,
    // which onSpin reverses, and the field is stored at its FieldIndex, where field() finds it.
    const auto numberRow = [&](const char* label, int id)
    {
        auto* grid = new wxBoxSizer(wxHORIZONTAL);
        auto* caption = new wxStaticText(layoutPage, wxID_ANY, Tr(label), wxDefaultPosition,
                                         wxSize(layoutPage->FromDIP(60), -1), wxALIGN_RIGHT);
        grid->Add(caption, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        auto* text = new wxTextCtrl(layoutPage, id, wxEmptyString, wxDefaultPosition,
                                    wxSize(layoutPage->FromDIP(70), -1));
        // Focus events do not travel up to the dialog as command events do, so the handler is
        // bound to the field itself.
        text->Bind(wxEVT_KILL_FOCUS, &PrintDialog::onFocusLost, this);
        m_fields[FieldIndex(id)] = text;
        grid->Add(text, 0, wxALIGN_CENTER_VERTICAL);
        auto* spin = new wxSpinButton(layoutPage, id + 1, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
        // The range lies around zero, and onSpin puts the value back to zero, so both arrows can
        // be pressed however high or low the field's number is.
        spin->SetRange(-1000, 1000);
        spin->SetValue(0);
        grid->Add(spin, 0, wxALIGN_CENTER_VERTICAL);
        numbers->Add(grid, 0, wxLEFT | wxBOTTOM, 4);
    };
    numbers->Add(Heading(layoutPage, Tr("Number of templates per page")), 0, wxEXPAND | wxALL, 4);
    numberRow("Across:", ID_ACROSS);
    numberRow("Down:", ID_DOWN);
    numbers->Add(Heading(layoutPage, Tr("Page margins")), 0, wxEXPAND | wxALL, 4);
    numberRow("Left:", ID_LEFT);
    numberRow("Top:", ID_TOP);
    numbers->Add(Heading(layoutPage, Tr("Gap between images")), 0, wxEXPAND | wxALL, 4);
    numberRow("Across:", ID_GAP_ACROSS);
    numberRow("Down:", ID_GAP_DOWN);
    layoutRow->Add(numbers, 0, wxEXPAND | wxALL, 2);
    layoutRow->Add(preview(layoutPage), 1, wxEXPAND | wxALL, 6);
    layoutPage->SetSizer(layoutRow);
    m_notebook->AddPage(layoutPage, Tr("Layout"));

    // Header/Footer
    auto* textPage = new wxPanel(m_notebook);
    auto* textRow = new wxBoxSizer(wxHORIZONTAL);
    auto* texts = new wxBoxSizer(wxVERTICAL);
    m_headerOn = new wxCheckBox(textPage, ID_HEADER_ON, Tr("Print a header on each page"));
    m_header = new wxTextCtrl(textPage, ID_HEADER);
    m_footerOn = new wxCheckBox(textPage, ID_FOOTER_ON, Tr("Print a footer on each page"));
    m_footer = new wxTextCtrl(textPage, ID_FOOTER);
    texts->Add(m_headerOn, 0, wxALL, 4);
    texts->Add(m_header, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    texts->Add(m_footerOn, 0, wxALL, 4);
    texts->Add(m_footer, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    auto* sizeRow = new wxBoxSizer(wxHORIZONTAL);
    sizeRow->Add(new wxStaticText(textPage, wxID_ANY, Tr("Text size:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                 4);
    m_textSize = new wxSpinCtrl(textPage, ID_TEXT_SIZE, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxSP_ARROW_KEYS, 1, 72, kTextSize);
    m_textSize->Bind(wxEVT_KILL_FOCUS, &PrintDialog::onFocusLost, this);
    sizeRow->Add(m_textSize, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    sizeRow->Add(new wxStaticText(textPage, wxID_ANY, Tr("points")), 0, wxALIGN_CENTER_VERTICAL);
    texts->Add(sizeRow, 0, wxALL, 4);
    for (wxWindow* w : {static_cast<wxWindow*>(m_header), static_cast<wxWindow*>(m_footer)})
        w->Bind(wxEVT_KILL_FOCUS, &PrintDialog::onFocusLost, this);
    textRow->Add(texts, 1, wxEXPAND | wxALL, 2);
    textRow->Add(preview(textPage), 1, wxEXPAND | wxALL, 6);
    textPage->SetSizer(textRow);
    m_notebook->AddPage(textPage, Tr("Header/Footer"));

    // Students to Include
    auto* studentPage = new wxPanel(m_notebook);
    auto* studentRow = new wxBoxSizer(wxHORIZONTAL);
    m_tree = new FoldersCtrl;
    m_tree->create(studentPage, ID_CLASSES);
    // The tree takes ownership of the picture list.
    m_tree->AssignStateImageList(CheckImages(m_tree));
    m_list = new ListCtrl;
    m_list->Create(studentPage, ID_STUDENTS, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    m_list->setCheckBoxes(true);
    studentRow->Add(m_tree, 2, wxEXPAND | wxALL, 6);
    studentRow->Add(m_list, 3, wxEXPAND | wxALL, 6);
    studentPage->SetSizer(studentRow);
    m_notebook->AddPage(studentPage, Tr("Students to Include"));

    // Sorting
    auto* sortPage = new wxPanel(m_notebook);
    auto* sortRow = new wxBoxSizer(wxHORIZONTAL);
    auto* sorts = new wxBoxSizer(wxVERTICAL);
    sorts->Add(Heading(sortPage, Tr("When printing")), 0, wxEXPAND | wxALL, 4);
    // The two labels stay empty until setSortLabels writes the name of the sort column into them.
    m_sortClassFirst =
        new wxRadioButton(sortPage, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_sortAll = new wxRadioButton(sortPage, wxID_ANY, wxEmptyString);
    sorts->Add(m_sortClassFirst, 0, wxALL, 4);
    sorts->Add(m_sortAll, 0, wxALL, 4);
    sortRow->Add(sorts, 1, wxEXPAND | wxALL, 2);
    sortRow->Add(preview(sortPage), 1, wxEXPAND | wxALL, 6);
    sortPage->SetSizer(sortRow);
    m_notebook->AddPage(sortPage, Tr("Sorting"));
    main->Add(m_notebook, 1, wxEXPAND | wxLEFT | wxRIGHT, 6);

    // Paper and orientation
    auto* paperRow = new wxBoxSizer(wxHORIZONTAL);
    auto* paper = new wxBoxSizer(wxVERTICAL);
    paper->Add(Heading(this, Tr("Paper")), 0, wxEXPAND | wxBOTTOM, 4);
    auto* paperGrid = new wxFlexGridSizer(2, 4, 4);
    paperGrid->AddGrowableCol(1);
    paperGrid->Add(new wxStaticText(this, wxID_ANY, Tr("Si&ze:")), 0, wxALIGN_CENTER_VERTICAL);
    m_paperSize = new wxComboBox(this, ID_PAPER_SIZE, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                 nullptr, wxCB_READONLY);
    paperGrid->Add(m_paperSize, 1, wxEXPAND);
    paperGrid->Add(new wxStaticText(this, wxID_ANY, Tr("&Source:")), 0, wxALIGN_CENTER_VERTICAL);
    m_paperSource = new wxComboBox(this, ID_PAPER_SOURCE, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                   nullptr, wxCB_READONLY);
    paperGrid->Add(m_paperSource, 1, wxEXPAND);
    paper->Add(paperGrid, 0, wxEXPAND);
    paperRow->Add(paper, 1, wxEXPAND | wxALL, 6);
    paperRow->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL), 0,
                  wxEXPAND | wxTOP | wxBOTTOM, 6);
    auto* orientation = new wxBoxSizer(wxVERTICAL);
    orientation->Add(Heading(this, Tr("Orientation")), 0, wxEXPAND | wxBOTTOM, 4);
    m_portrait =
        new wxRadioButton(this, ID_PORTRAIT, Tr("P&ortrait"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_landscape = new wxRadioButton(this, ID_LANDSCAPE, Tr("L&andscape"));
    orientation->Add(m_portrait, 0, wxBOTTOM, 4);
    orientation->Add(m_landscape, 0);
    paperRow->Add(orientation, 0, wxEXPAND | wxALL, 6);
    main->Add(paperRow, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

    // Status and buttons
    main->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
    auto* status = new wxBoxSizer(wxHORIZONTAL);
    m_icon = new wxStaticBitmap(this, wxID_ANY,
                                wxArtProvider::GetBitmap(wxART_WARNING, wxART_OTHER, wxSize(16, 16)));
    // A long text (a folder's path) keeps its beginning and its end in sight.
    m_warning = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxST_ELLIPSIZE_MIDDLE);
    // onPrint handles this button without passing the event on, so the dialog stays open after
    // printing, although the id is the standard OK.
    m_print = new wxButton(this, wxID_OK, Tr("Print"));
    auto* close = new wxButton(this, wxID_CANCEL, Tr("Close"));
    status->Add(m_icon, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    status->Add(m_warning, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    status->Add(m_print, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    status->Add(close, 0, wxALIGN_CENTER_VERTICAL);
    main->Add(status, 0, wxEXPAND | wxALL, 6);
    SetSizer(main);
    m_icon->Hide();
}

// Runs an action and shows a std::exception it throws in the error box, so that the exception does
// not leave an event handler. The code after the call runs in either case; handlers rely on this
// to refresh the dialog or close it after a failure.
template <typename F> void PrintDialog::guarded(F&& action)
{
    try
    {
        action();
    }
    catch (const std::exception& error)
    {
        showError(error);
    }
}

void PrintDialog::showError(const std::exception& error)
{
    wxBell();
    wxString text = FromUtf8(ErrorBoxText(error));
    if (text.length() > 1023)
        text.Truncate(1023);
    // Keeps the text last shown; onPrint clears it before a run, so afterwards it belongs to that
    // run.
    m_lastError = text;
    wxMessageBox(text, ApplicationTitle(), wxOK | wxICON_EXCLAMATION, this);
}

void PrintDialog::onInitDialog(wxInitDialogEvent&)
{
    // Even when init fails the building flag is cleared below, and the dialog then reacts to input
    // with whatever could be filled.
    guarded([this] { init(); });
    m_building = false;
}

// Fills the controls from the printers, the stored settings, the templates and the database. The
// order matters: the printer names must be listed before the stored one can be selected, the
// columns must exist before the student rows, and the tree needs a selection before the list can
// be filled for it. An exception ends the filling at that point and is shown by onInitDialog.
void PrintDialog::init()
{
    // A print server that does not answer is asked nothing more: the dialog says so at once
    // instead of waiting for each of its questions.
    try
    {
        CheckPrintServer();
        m_serverProblem.clear();
    }
    catch (const PrinterError& error)
    {
        // A non-empty text here has three effects: no printer is listed or chosen, checkLayout
        // shows the text while the layout is incomplete, and storeSettings keeps the printer
        // stored earlier.
        m_serverProblem = FromUtf8(error.what());
    }
    if (m_serverProblem.empty())
        for (const std::string& name : ListPrinters())
            m_printer->Append(FromUtf8(name));
    loadSettingsAndChoosePrinter();

    // Row i of the list box stands for m_entries[i]; onTemplate and onPrint use the selected row
    // as the index, so the box must not be sorted or filtered on its own.
    m_entries = ListTemplates(m_db.templatesDir());
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_templates->Append(FromUtf8(m_entries[i].name));
    m_templatesProblem = m_entries.empty()
                             ? wxString::Format(Tr("There are no templates to print in the folder %s."),
                                                FromUtf8(m_db.templatesDir()))
                             : wxString();

    std::vector<std::string> captions = m_subjects->sortCaptions();
    // A report list needs a column before it can show rows, so one without a caption is made when
    // there are none.
    if (captions.empty())
        captions.push_back(std::string());
    for (size_t c = 0; c < captions.size(); ++c)
        m_list->InsertColumn(long(c), FromUtf8(captions[c]));
    // While this is set, onTreeSelection ignores the selection events that filling can cause; the
    // list is filled once below instead.
    m_fillingTree = true;
    FillFoldersTree(*m_tree, m_db);
    m_fillingTree = false;
    // Without a selection from the filling the root is taken, so that the student list has a class
    // to show.
    if (!m_tree->GetSelection().IsOk() && m_tree->GetRootItem().IsOk())
        m_tree->selectProgrammatically(m_tree->GetRootItem());
    setTreeChecks();
    fillStudentList(false, 0, false);
    setSortLabels();

    wxFont font = m_templates->GetFont();
    font.SetPointSize(font.GetPointSize() + 1);
    m_templates->SetFont(font);

    fillPaperLists();
    layoutChanged();
}

// Selects the stored printer or, failing that, the default one, then puts the stored numbers into
// the layout and the fields. Header and footer start switched off and empty, as their texts are
// not stored.
void PrintDialog::loadSettingsAndChoosePrinter()
{
    const PrinterSettings stored = m_store->read();
    // Takes its own copy of the choice, because EnsureDeviceSettings can change it. The row is
    // selected only after the layout has accepted the printer, so the box does not show one the
    // layout refused. False lets the caller fall back to the default printer.
    const auto choose = [this](PrinterChoice choice)
    {
        if (!EnsureDeviceSettings(choice, true))
            return false;
        const int index = m_printer->FindString(FromUtf8(choice.name), true);
        if (index == wxNOT_FOUND)
            return false;
        try
        {
            m_layout.setPrinter(choice);
        }
        catch (const std::exception&)
        {
            return false;
        }
        m_printer->SetSelection(index);
        return true;
    };
    // The default printer is tried when no name is stored or the stored one cannot be used. With a
    // server problem neither is tried, and the layout is left without a new printer.
    if (m_serverProblem.empty() &&
        (stored.printerName.empty() || !choose(PrinterChoice{stored.printerName, stored.deviceSettings})))
        choose(PrinterChoice{DefaultPrinter(), {}});

    m_header->Disable();
    m_footer->Disable();
    m_textSize->Disable();
    // The settings are changed in a copy and handed back through setSettings; the handlers below
    // follow the same pattern.
    LayoutSettings s = m_layout.settings();
    s.numAcross = stored.numAcross;
    s.numDown = stored.numDown;
    s.gapAcross = stored.gapAcross;
    s.gapDown = stored.gapDown;
    s.leftMargin = stored.leftMargin;
    s.topMargin = stored.topMargin;
    s.headerText.clear();
    s.footerText.clear();
    s.textSize = kTextSize;
    m_layout.setSettings(s);
    // The fields show what the layout holds after setSettings rather than the stored values, so
    // the two agree from the start.
    const LayoutSettings& kept = m_layout.settings();
    // ChangeValue sends no text event, unlike SetValue, so filling the field does not count as
    // typing. A count of 0 is shown as an empty field.
    field(ID_ACROSS)->ChangeValue(kept.numAcross == 0 ? wxString() : wxString::Format("%d", kept.numAcross));
    field(ID_DOWN)->ChangeValue(kept.numDown == 0 ? wxString() : wxString::Format("%d", kept.numDown));
    field(ID_GAP_ACROSS)->ChangeValue(FromUtf8(FormatMeasurement(kept.gapAcross, m_inches)));
    field(ID_GAP_DOWN)->ChangeValue(FromUtf8(FormatMeasurement(kept.gapDown, m_inches)));
    field(ID_LEFT)->ChangeValue(FromUtf8(FormatMeasurement(kept.leftMargin, m_inches)));
    field(ID_TOP)->ChangeValue(FromUtf8(FormatMeasurement(kept.topMargin, m_inches)));
    m_textSize->SetValue(kTextSize);
    (stored.sortByClass ? m_sortClassFirst : m_sortAll)->SetValue(true);
}

// Called by the Close button and before each print run, but not when the window is closed from its
// title bar. The template, the chosen students and the header and footer are not stored.
void PrintDialog::storeSettings()
{
    const LayoutSettings& s = m_layout.settings();
    PrinterSettings stored;
    stored.printerName = m_layout.printer().name;
    stored.deviceSettings = m_layout.printer().settings;
    // A print server that did not answer offered no printer to choose: the one chosen before
    // is kept for the next time.
    if (!m_serverProblem.empty() && stored.printerName.empty())
    {
        const PrinterSettings before = m_store->read();
        stored.printerName = before.printerName;
        stored.deviceSettings = before.deviceSettings;
    }
    stored.numAcross = s.numAcross;
    stored.numDown = s.numDown;
    stored.gapAcross = s.gapAcross;
    stored.gapDown = s.gapDown;
    stored.leftMargin = s.leftMargin;
    stored.topMargin = s.topMargin;
    stored.sortByClass = m_sortClassFirst->GetValue();
    m_store->write(stored);
}

// Brings the paper controls in line with the layout's current printer. The feature bits of the
// printer decide which controls are enabled, and the lists are filled only for those enabled. It
// also lays out the previews again, since another printer or setting can mean another paper.
void PrintDialog::fillPaperLists()
{
    m_paperSize->Clear();
    m_paperSource->Clear();
    const PrinterChoice& printer = m_layout.printer();
    // When the layout's printer is not the one the box shows, the box shows none, so that the user
    // does not take the visible name for the one in use.
    if (printer.name.empty() || ToUtf8(m_printer->GetStringSelection()) != printer.name)
        m_printer->SetSelection(wxNOT_FOUND);
    // Without a printer no bit is set, which leaves the paper and orientation controls disabled.
    const uint32_t fields = printer.name.empty() ? 0 : SupportedFields(printer.name);
    m_properties->Enable(!printer.settings.empty());
    layoutChanged();
    m_paperSize->Enable((fields & kFieldPaperSize) != 0);
    m_paperSource->Enable((fields & kFieldDefaultSource) != 0);
    m_portrait->Enable((fields & kFieldOrientation) != 0);
    m_landscape->Enable((fields & kFieldOrientation) != 0);
    m_previews->relayoutAll();
    setOrientationButtons();
    const std::optional<DeviceSettings> settings = DeviceSettings::FromBytes(printer.settings);
    if (m_paperSize->IsEnabled())
        for (const PaperEntry& paper : PaperSizes(printer))
        {
            // The paper's number travels as the row's client data, stored as a pointer-sized
            // integer; onPaperSize casts it back. The source list below does the same.
            const int at =
                m_paperSize->Append(FromUtf8(paper.name), reinterpret_cast<void*>(intptr_t(paper.number)));
            // The number counts only when its bit in fields is set; otherwise the settings do not
            // name a paper and no row is selected.
            if (settings && (settings->fields & kFieldPaperSize) && settings->paperSize == paper.number)
                m_paperSize->SetSelection(at);
        }
    if (m_paperSource->IsEnabled())
    {
        for (const PaperEntry& bin : PaperSources(printer))
        {
            const int at =
                m_paperSource->Append(FromUtf8(bin.name), reinterpret_cast<void*>(intptr_t(bin.number)));
            if (settings && (settings->fields & kFieldDefaultSource) && settings->defaultSource == bin.number)
                m_paperSource->SetSelection(at);
        }
        // A printer can support the setting and still list no sources; an empty box is then
        // disabled.
        m_paperSource->Enable(m_paperSource->GetCount() > 0);
    }
}

// The buttons follow the shape of the paper, not the stored orientation: 2100 by 2970 selects
// portrait, 2970 by 2100 landscape, and a square counts as portrait. Without a paper size the
// buttons stay as they are.
void PrintDialog::setOrientationButtons()
{
    const DeviceMetrics& m = m_layout.metrics();
    const int w = m.paper.width(), h = m.paper.height();
    if (w > 0 && h > 0)
        (h >= w ? m_portrait : m_landscape)->SetValue(true);
}

// To be called after a change of the layout, the students or the printer. Print is disabled at
// once and comes back only through checkLayout, so a click cannot start a run with a layout that
// has not been checked. Several calls in one handler queue several checks, which is harmless
// because a check works from the current state.
void PrintDialog::layoutChanged()
{
    m_icon->Hide();
    m_warning->SetLabel(wxEmptyString);
    m_print->Disable();
    m_previews->refreshAll();
    QueueEvent(new wxCommandEvent(EVT_LAYOUT_CHANGED));
}

// Decides whether printing is possible and what the status line says. Print needs a complete
// layout and at least one included student; layout problems bring a warning but do not block it.
void PrintDialog::checkLayout(wxCommandEvent&)
{
    ++m_layoutChecks;
    const bool complete = m_layout.compute();
    const int problems = m_layout.problems();
    const bool included = !m_subjects->includedOf(std::string()).empty();
    m_print->Enable(complete && included);
    m_icon->Show(complete && problems > 0);
    m_warning->SetLabel(complete ? FromUtf8(LayoutWarning(problems)) : wxString());
    // Why nothing can be printed, where the user cannot see it otherwise.
    const wxString& blocked = !m_serverProblem.empty() ? m_serverProblem : m_templatesProblem;
    // The reason is shown only while the layout is incomplete, and a server problem goes before
    // missing templates.
    if (!blocked.empty() && !complete)
    {
        m_icon->Show();
        m_warning->SetLabel(blocked);
    }
    // The label can be shortened in the middle, so the tooltip carries the whole text.
    m_warning->SetToolTip(m_warning->GetLabel());
    // Showing or hiding the icon changes the room left for the text, so the sizers have to run
    // again.
    Layout();
}

void PrintDialog::onSize(wxSizeEvent& event)
{
    event.Skip();
    // The columns are fitted in a later turn of the event loop, because the list gets its new size
    // only while this event is processed further. Early size events arrive before the columns
    // exist and are left out.
    if (m_list && m_list->GetColumnCount() > 0)
        CallAfter(
            [this]
            {
                for (int c = 0; c < m_list->GetColumnCount(); ++c)
                    m_list->SetColumnWidth(c, wxLIST_AUTOSIZE_USEHEADER);
            });
}

void PrintDialog::onCloseWindow(wxCloseEvent&)
{
    EndModal(wxID_CANCEL);
}

void PrintDialog::onCloseButton(wxCommandEvent&)
{
    // A failure to store is shown, and the dialog closes all the same.
    guarded([this] { storeSettings(); });
    EndModal(wxID_CANCEL);
}

// Prints the included students with the selected template. The settings are stored first, so they
// are kept even when the run fails or is cancelled; if storing itself fails, nothing is printed.
void PrintDialog::onPrint(wxCommandEvent&)
{
    wxBusyCursor busy;
    const int selected = m_templates->GetSelection();
    if (selected == wxNOT_FOUND || size_t(selected) >= m_entries.size())
        return;
    m_lastError.clear();
    guarded(
        [&]
        {
            storeSettings();
            m_subjects->order(m_sortClassFirst->GetValue());
            std::exception_ptr failure;
            {
                // The progress dialog has a button to press, so the busy cursor is taken off while
                // it is open.
                wxBusyCursorSuspender suspended;
                failure = runPrint(m_entries[size_t(selected)].path);
            }
            // runPrint returns its failure instead of throwing it, so the students are rewound
            // after a failed run too, before the error goes on to guarded.
            m_subjects->rewind();
            if (failure)
                std::rethrow_exception(failure);
        });
}

// Returns the exception that ended the run, or null after a success or a cancel. The worker uses
// locals of this method by reference, so the thread must be joined before the method returns.
std::exception_ptr PrintDialog::runPrint(const std::string& templatePath)
{
    // The run draws and sends on a thread of its own, so that this window keeps repainting and
    // Cancel acts at once while the print server is slow or silent; the dialog is modal over
    // this one meanwhile, so nothing else touches the layout or the students.
    wxDialog progress(this, wxID_ANY, Tr("Printing"), wxDefaultPosition, wxDefaultSize, wxCAPTION);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* label = new wxStaticText(&progress, wxID_ANY, Tr("Printing..."));
    column->Add(label, 0, wxALL, 12);
    auto* cancelButton = new wxButton(&progress, wxID_CANCEL, Tr("Cancel"));
    column->Add(cancelButton, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    progress.SetSizerAndFit(column);
    progress.SetMinSize(wxSize(progress.FromDIP(280), -1));
    progress.Fit();
    progress.CentreOnParent();

    std::atomic<bool> cancel{false}, done{false};
    // Needs no lock: the worker writes it before it ends, and this thread reads it only after the
    // join.
    std::exception_ptr failure;
    // Read before the thread starts, so that the worker does not have to ask the database object
    // for it.
    const std::string graphicsDir = m_db.graphicsDir();
    std::thread worker(
        [&]
        {
            try
            {
                CupsOutput output(&cancel);
                PrintRun(m_layout, templatePath, graphicsDir, *m_subjects, output, &cancel);
            }
            catch (const PrintCancelled&)
            {
            }
            catch (...)
            {
                failure = std::current_exception();
            }
            // Set last on each path, caught exceptions included; without it the progress dialog
            // would stay open.
            done = true;
        });
    cancelButton->Bind(wxEVT_BUTTON,
                       [&](wxCommandEvent&)
                       {
                           // This only asks the run to stop. The dialog stays until the worker has
                           // ended, as the event is not passed on to the default handler that
                           // would close it.
                           cancel = true;
                           label->SetLabel(Tr("Cancelling..."));
                           cancelButton->Disable();
                       });
    // Closing the window counts as Cancel and likewise leaves the dialog open until the worker is
    // done.
    progress.Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent&) { cancel = true; });
    wxTimer watch;
    watch.Bind(wxEVT_TIMER,
               [&](wxTimerEvent&)
               {
                   // The worker must not touch windows itself, so the timer looks at its flag
                   // every 50 ms on this thread. A run that ends before the dialog is modal is
                   // noticed at a later tick.
                   if (done && progress.IsModal())
                       progress.EndModal(wxID_OK);
               });
    watch.Start(50);
    progress.ShowModal();
    watch.Stop();
    worker.join();
    // Records that a cancel was asked for, even if the run reached its end before it noticed.
    m_lastPrintCancelled = cancel.load();
    return failure;
}

void PrintDialog::onPrinterChosen(wxCommandEvent&)
{
    wxBusyCursor busy;
    const int selected = m_printer->GetSelection();
    if (selected != wxNOT_FOUND)
    {
        const std::string name = ToUtf8(m_printer->GetString(unsigned(selected)));
        // Choosing the current printer again keeps its settings; another printer starts with empty
        // ones, which EnsureDeviceSettings is asked to fill in.
        if (name != m_layout.printer().name)
        {
            try
            {
                PrinterChoice choice{name, {}};
                EnsureDeviceSettings(choice, false);
                m_layout.setPrinter(choice);
                fillPaperLists();
            }
            catch (const std::exception& error)
            {
                showError(error);
                // After a failure the box shows no printer, which tells the user that the choice
                // did not take effect.
                m_printer->SetSelection(wxNOT_FOUND);
            }
        }
    }
    layoutChanged();
}

void PrintDialog::onProperties(wxCommandEvent&)
{
    guarded(
        [this]
        {
            // The editor works on a copy, and only a result of 1 hands it to the layout; a
            // cancelled edit or an exception from the editor leaves the printer as it was.
            PrinterChoice choice = m_layout.printer();
            const int result =
                g_propertiesEditor ? g_propertiesEditor(choice, this) : EditDeviceSettings(choice, this);
            if (result == 1)
            {
                m_layout.setPrinter(choice);
                fillPaperLists();
                layoutChanged();
            }
        });
}

void PrintDialog::onPaperSize(wxCommandEvent&)
{
    try
    {
        const int selected = m_paperSize->GetSelection();
        if (selected != wxNOT_FOUND)
        {
            PrinterChoice choice = m_layout.printer();
            SetPaperSize(choice,
                         int(reinterpret_cast<intptr_t>(m_paperSize->GetClientData(unsigned(selected)))));
            // The orientation shown by the buttons is applied again to the new paper, so that a
            // change of size does not turn the page.
            if (m_portrait->GetValue())
                MakeOrientation(choice, false);
            else if (m_landscape->GetValue())
                MakeOrientation(choice, true);
            m_layout.setPrinter(choice);
            m_previews->relayoutAll();
        }
    }
    catch (const std::exception& error)
    {
        showError(error);
        m_paperSize->SetSelection(wxNOT_FOUND);
    }
    layoutChanged();
    // The buttons are then set from the paper the layout really has, also after a failure.
    setOrientationButtons();
}

void PrintDialog::onPaperSource(wxCommandEvent&)
{
    try
    {
        const int selected = m_paperSource->GetSelection();
        if (selected != wxNOT_FOUND)
        {
            PrinterChoice choice = m_layout.printer();
            SetPaperSource(choice,
                           int(reinterpret_cast<intptr_t>(m_paperSource->GetClientData(unsigned(selected)))));
            m_layout.setPrinter(choice);
            // Fills both lists again, so that their selections come from the settings the layout
            // now holds.
            fillPaperLists();
        }
    }
    catch (const std::exception& error)
    {
        showError(error);
        m_paperSize->SetSelection(wxNOT_FOUND);
        m_paperSource->SetSelection(wxNOT_FOUND);
    }
    layoutChanged();
}

void PrintDialog::onOrientation(wxCommandEvent& event)
{
    guarded(
        [&]
        {
            PrinterChoice choice = m_layout.printer();
            // The printer is set again only when MakeOrientation reports true. Otherwise
            // setOrientationButtons below moves the buttons back to the shape of the paper still
            // in use.
            if (MakeOrientation(choice, event.GetId() == ID_LANDSCAPE))
            {
                m_layout.setPrinter(choice);
                m_previews->relayoutAll();
            }
        });
    layoutChanged();
    setOrientationButtons();
}

void PrintDialog::onTemplate(wxCommandEvent&)
{
    wxBusyCursor busy;
    try
    {
        const int selected = m_templates->GetSelection();
        // A size of 0 by 0 stands for no template. The same is set after a failure, so that the
        // previous template's size does not stay in the layout without a selected row.
        int width = 0, height = 0;
        if (selected != wxNOT_FOUND && size_t(selected) < m_entries.size())
            MeasureTemplate(m_entries[size_t(selected)].path, width, height);
        m_layout.setTemplateSize(width, height);
    }
    catch (const std::exception& error)
    {
        showError(error);
        m_templates->SetSelection(wxNOT_FOUND);
        m_layout.setTemplateSize(0, 0);
    }
    layoutChanged();
}

// Takes over a number of templates across or down. While the user is typing, text that ParseCount
// refuses is left alone, because it may be half finished. When the focus leaves, such text is
// erased with a beep and counts as 0.
void PrintDialog::countEntered(int id, bool focusLost)
{
    wxTextCtrl* text = field(id);
    std::optional<int> value = ParseCount(ToUtf8(text->GetValue()));
    if (!value)
    {
        if (!focusLost)
            return;
        wxBell();
        text->ChangeValue(wxEmptyString);
        value = 0;
    }
    LayoutSettings s = m_layout.settings();
    int& count = id == ID_ACROSS ? s.numAcross : s.numDown;
    // Leaving a field unchanged ends here and does not start another check of the layout.
    if (*value == count)
        return;
    count = *value;
    m_layout.setSettings(s);
    layoutChanged();
}

// The same rule as countEntered for the margins and gaps: unreadable text waits while it is typed
// and becomes 0 when the focus leaves. The text is read in inches or the metric unit, as m_inches
// says, and kept in twips.
void PrintDialog::lengthEntered(int id, bool focusLost)
{
    wxTextCtrl* text = field(id);
    int twips = 0;
    const std::string typed = ToUtf8(text->GetValue());
    // A field of blanks is valid and means 0, since twips then keeps its starting value.
    bool valid =
        typed.find_first_not_of(" \t") == std::string::npos || ParseMeasurement(typed, m_inches, twips);
    if (!valid)
    {
        if (!focusLost)
            return;
        wxBell();
        text->ChangeValue(wxEmptyString);
        // Set again in case the failed parse has already written something.
        twips = 0;
    }
    LayoutSettings s = m_layout.settings();
    int* length = id == ID_GAP_ACROSS ? &s.gapAcross
                  : id == ID_GAP_DOWN ? &s.gapDown
                  : id == ID_LEFT     ? &s.leftMargin
                                      : &s.topMargin;
    if (*length == twips)
        return;
    *length = twips;
    m_layout.setSettings(s);
    layoutChanged();
}

void PrintDialog::textSizeEntered()
{
    // The control keeps its value within 1 to 72 points.
    LayoutSettings s = m_layout.settings();
    s.textSize = std::max(m_textSize->GetValue(), 0);
    m_layout.setSettings(s);
    layoutChanged();
}

void PrintDialog::onText(wxCommandEvent& event)
{
    // Text events that come while the dialog is being filled are not the user's and must not
    // change the layout.
    if (m_building)
        return;
    const int id = event.GetId();
    switch (id)
    {
    case ID_ACROSS:
    case ID_DOWN:
        countEntered(id, false);
        break;
    case ID_GAP_ACROSS:
    case ID_GAP_DOWN:
    case ID_LEFT:
    case ID_TOP:
        lengthEntered(id, false);
        break;
    case ID_HEADER:
    case ID_FOOTER:
    {
        // A header or footer text reaches the layout only while its box is checked; otherwise the
        // text already in the layout stays.
        LayoutSettings s = m_layout.settings();
        if (id == ID_HEADER && m_headerOn->IsChecked())
            s.headerText = ToUtf8(m_header->GetValue());
        if (id == ID_FOOTER && m_footerOn->IsChecked())
            s.footerText = ToUtf8(m_footer->GetValue());
        m_layout.setSettings(s);
        layoutChanged();
        break;
    }
    case ID_TEXT_SIZE:
        textSizeEntered();
        break;
    default:
        break;
    }
}

void PrintDialog::onFocusLost(wxFocusEvent& event)
{
    // The control needs this event itself to finish losing the focus, so it is passed on in every
    // case.
    event.Skip();
    if (m_building)
        return;
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    const int id = window ? window->GetId() : wxID_ANY;
    // The even ids are the text fields and the odd ones their spin buttons, so the test for
    // evenness below keeps the buttons out of the range.
    if (id == ID_ACROSS || id == ID_DOWN)
        countEntered(id, true);
    else if (id >= ID_GAP_ACROSS && id <= ID_TOP && id % 2 == 0)
        lengthEntered(id, true);
    else if (id == ID_TEXT_SIZE)
        textSizeEntered();
}

void PrintDialog::onSpin(wxSpinEvent& event)
{
    // The buttons' own position never moves: every press is one step.
    event.Veto();
    // The event's value is not used, only its direction. With the position back at 0 the button
    // cannot run into the end of its range.
    if (auto* button = dynamic_cast<wxSpinButton*>(event.GetEventObject()))
        button->SetValue(0);
    const int steps = event.GetEventType() == wxEVT_SPIN_UP ? 1 : -1;
    // Reverses the numbering of numberRow: the field's id is one below that of its button.
    const int id = event.GetId() - 1;
    LayoutSettings s = m_layout.settings();
    if (id == ID_ACROSS || id == ID_DOWN)
    {
        int& count = id == ID_ACROSS ? s.numAcross : s.numDown;
        // No value means that the step is refused; field and layout then stay as they are.
        const std::optional<int> stepped = StepCount(count, steps);
        if (!stepped)
            return;
        count = *stepped;
        // Again without a text event, so onText does not take the same number over a second time.
        field(id)->ChangeValue(wxString::Format("%d", count));
    }
    else
    {
        int* length = id == ID_GAP_ACROSS ? &s.gapAcross
                      : id == ID_GAP_DOWN ? &s.gapDown
                      : id == ID_LEFT     ? &s.leftMargin
                                          : &s.topMargin;
        // The step is made in the unit the user sees, so the field moves by a readable amount
        // although the length is kept in twips.
        const std::optional<int> stepped = StepLength(*length, steps, m_inches);
        if (!stepped)
            return;
        *length = *stepped;
        field(id)->ChangeValue(FromUtf8(FormatMeasurement(*length, m_inches)));
    }
    m_layout.setSettings(s);
    layoutChanged();
}

// Unchecking empties the text in the layout but not in the field, so checking the box again brings
// the typed text back. The size field serves both texts and is enabled while either box is
// checked.
void PrintDialog::onHeaderFooterCheck(wxCommandEvent&)
{
    LayoutSettings s = m_layout.settings();
    s.headerText = m_headerOn->IsChecked() ? ToUtf8(m_header->GetValue()) : std::string();
    s.footerText = m_footerOn->IsChecked() ? ToUtf8(m_footer->GetValue()) : std::string();
    m_header->Enable(m_headerOn->IsChecked());
    m_footer->Enable(m_footerOn->IsChecked());
    m_textSize->Enable(m_headerOn->IsChecked() || m_footerOn->IsChecked());
    m_layout.setSettings(s);
    layoutChanged();
}

void PrintDialog::onTreeCollapsing(wxTreeEvent& event)
{
    // Refusing to collapse keeps the opened classes, and with them their check marks, in sight.
    event.Veto();
}

// Copies the state of each class from m_subjects, which holds the truth, into the tree. To be
// called after a change of the included students; items without a key are passed over.
void PrintDialog::setTreeChecks()
{
    ForEachItem(m_tree, m_tree->GetRootItem(),
                [this](const wxTreeItemId& item)
                {
                    if (const std::optional<std::string> key = m_tree->keyOf(item))
                        m_tree->setCheckState(item, m_subjects->classState(*key));
                });
}

// Includes or excludes a class together with the classes below it, then selects it, so that the
// list shows the students affected.
void PrintDialog::toggleClass(const wxTreeItemId& item, bool include)
{
    wxBusyCursor busy;
    ForEachItem(m_tree, item,
                [&](const wxTreeItemId& it)
                {
                    if (const std::optional<std::string> key = m_tree->keyOf(it))
                        m_subjects->includeClass(*key, include);
                    // Set directly as well, because setTreeChecks does not reach items without a
                    // key.
                    m_tree->setCheckState(it, include);
                });
    // The whole tree is read again, as the change can alter the state of classes outside this
    // branch, such as the ones above it.
    setTreeChecks();
    if (m_tree->GetSelection() != item)
        m_tree->selectProgrammatically(item);
    fillStudentList(false, 0, false);
    layoutChanged();
}

void PrintDialog::onTreeStateClick(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    if (item.IsOk())
        toggleClass(item, !m_tree->checkState(item));
}

void PrintDialog::onTreeSelection(wxTreeEvent&)
{
    if (m_fillingTree || m_building)
        return;
    wxBusyCursor busy;
    fillStudentList(false, 0, false);
}

// Lists the students of the selected class, included and excluded ones sorted together, with a
// check mark for the included. key and descending are used only with newSort; otherwise the
// current sort stays.
void PrintDialog::fillStudentList(bool newSort, int key, bool descending)
{
    // Setting the check marks below can send the events that a click sends; onStudentChecked
    // ignores them while this is set.
    m_fillingList = true;
    m_list->Freeze();
    m_list->DeleteAllItems();
    // Runs parallel to the rows of the list: onStudentChecked finds the student by row number, so
    // rows and keys must be added together.
    m_rowKeys.clear();
    const std::string classKey = m_tree->selectedKey().value_or(std::string());
    const std::vector<std::string> included = m_subjects->includedOf(classKey);
    const std::vector<std::string> excluded = m_subjects->excludedOf(classKey);
    if (newSort)
    {
        m_sorter->setKey(key, descending);
        m_subjects->setSort(key, descending);
    }
    DbInterface::Subjects shown;
    // The keys are looked up in the loaded students. A key not found there gets no row, and
    // without loaded students the list stays empty.
    if (const std::shared_ptr<DbInterface::Subjects> all = m_db.subjects())
        for (const std::vector<std::string>* keys : {&included, &excluded})
            for (const std::string& k : *keys)
                if (const auto at = all->find(k); at != all->end())
                    shown.insert(*at);
    const std::vector<SubjectRow> rows = SortedSubjectRows(shown, *m_sorter);
    const std::set<std::string> in(included.begin(), included.end());
    for (const SubjectRow& row : rows)
    {
        const long at = m_list->InsertItem(m_list->GetItemCount(),
                                           row.texts.empty() ? wxString() : FromUtf8(row.texts[0]));
        for (size_t c = 1; c < row.texts.size() && int(c) < m_list->GetColumnCount(); ++c)
            m_list->SetItem(at, long(c), FromUtf8(row.texts[c]));
        // With nobody excluded a row is checked without a look into the set.
        m_list->setCheckState(at, excluded.empty() || in.count(row.key) > 0);
        m_rowKeys.push_back(row.key);
    }
    m_list->Thaw();
    for (int c = 0; c < m_list->GetColumnCount(); ++c)
        m_list->SetColumnWidth(c, wxLIST_AUTOSIZE_USEHEADER);
    // Sort keys count from 1 and columns from 0, so key 3 marks column 2. A key without a column
    // of its own gets no mark.
    if (m_sorter->key() >= 1 && m_sorter->key() <= m_list->GetColumnCount())
        m_list->ShowSortIndicator(m_sorter->key() - 1, !m_sorter->descending());
    m_fillingList = false;
}

void PrintDialog::setSortLabels()
{
    const wxString caption = FromUtf8(SortLabelCaption(m_subjects->sortCaptions(), m_subjects->sortKey()));
    m_sortClassFirst->SetLabel(wxString::Format(Tr("Sort by &class first, then %s"), caption));
    m_sortAll->SetLabel(wxString::Format(Tr("Sort &all by %s"), caption));
    for (wxRadioButton* button : {m_sortClassFirst, m_sortAll})
    {
        // The new text can be longer than the old one. The remembered size is dropped and the new
        // one set as the minimum, so that the layout below does not cut the label.
        button->InvalidateBestSize();
        button->SetMinSize(button->GetBestSize());
    }
    m_sortAll->GetParent()->Layout();
}

void PrintDialog::onColumnClick(wxListEvent& event)
{
    // Changes the sorter in place and returns false when there is nothing to do. The new key then
    // goes to the printed students, the list and the labels of the sort page, which all name or
    // use the same order.
    if (!ApplyColumnClick(*m_sorter, event.GetColumn()))
        return;
    m_subjects->setSort(m_sorter->key(), m_sorter->descending());
    fillStudentList(false, 0, false);
    setSortLabels();
}

void PrintDialog::onStudentChecked(wxListEvent& event)
{
    if (m_fillingList)
        return;
    // The event gives only a row number, which is checked against the keys before it is used as an
    // index.
    const long row = event.GetIndex();
    if (row < 0 || size_t(row) >= m_rowKeys.size())
        return;
    m_subjects->includeStudent(m_rowKeys[size_t(row)], event.GetEventType() == wxEVT_LIST_ITEM_CHECKED);
    // One student can change the state of a class and of those above it, so the marks of the tree
    // are read again.
    setTreeChecks();
    layoutChanged();
}

// Shows the printer's settings and returns 1 when they were accepted and 2 when the dialog was
// cancelled. choice is written only at the very end, so a cancel or an exception leaves it
// untouched. An empty printer name throws before anything is shown.
int EditDeviceSettings(PrinterChoice& choice, wxWindow* parent)
{
    if (choice.name.empty())
        throw PrinterError("The printer name is invalid.");
    PrinterChoice edited = choice;
    EnsureDeviceSettings(edited, false);
    // Settings that cannot be decoded are replaced by default ones, so the dialog still opens.
    DeviceSettings s = DeviceSettings::FromBytes(edited.settings).value_or(DeviceSettings{});
    const std::vector<PaperEntry> papers = PaperSizes(edited), bins = PaperSources(edited);
    const std::vector<int> resolutions = PrinterResolutions(edited.name);

    wxDialog dialog(parent, wxID_ANY, wxString::Format(Tr("%s Properties"), FromUtf8(edited.name)));
    auto* grid = new wxFlexGridSizer(2, 6, 6);
    grid->AddGrowableCol(1);
    // Adds a labelled choice box and returns it. wxNOT_FOUND leaves the box without a selection,
    // and a box without items is disabled.
    const auto row = [&](const char* label, const std::vector<wxString>& items, int selected)
    {
        grid->Add(new wxStaticText(&dialog, wxID_ANY, Tr(label)), 0, wxALIGN_CENTER_VERTICAL);
        auto* choiceBox = new wxChoice(&dialog, wxID_ANY);
        for (const wxString& item : items)
            choiceBox->Append(item);
        choiceBox->SetSelection(selected);
        choiceBox->Enable(!items.empty());
        grid->Add(choiceBox, 1, wxEXPAND);
        return choiceBox;
    };
    std::vector<wxString> names;
    // Ends as the index of the current paper in the list, or stays wxNOT_FOUND when the printer
    // does not offer it; the two loops below work the same way.
    int at = wxNOT_FOUND;
    for (size_t i = 0; i < papers.size(); ++i)
    {
        names.push_back(FromUtf8(papers[i].name));
        if (papers[i].number == s.paperSize)
            at = int(i);
    }
    wxChoice* paperBox = row("Paper size:", names, at);
    names.clear();
    at = wxNOT_FOUND;
    for (size_t i = 0; i < bins.size(); ++i)
    {
        names.push_back(FromUtf8(bins[i].name));
        if (bins[i].number == s.defaultSource)
            at = int(i);
    }
    wxChoice* binBox = row("Paper source:", names, at);
    wxChoice* orientationBox = row("Orientation:", {Tr("Portrait"), Tr("Landscape")},
                                   s.orientation == kOrientationLandscape ? 1 : 0);
    orientationBox->Enable((SupportedFields(edited.name) & kFieldOrientation) != 0);
    names.clear();
    at = wxNOT_FOUND;
    for (size_t i = 0; i < resolutions.size(); ++i)
    {
        names.push_back(wxString::Format(Tr("%d dpi"), resolutions[i]));
        if (resolutions[i] == s.resolution)
            at = int(i);
    }
    wxChoice* resolutionBox = row("Resolution:", names, at);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND | wxALL, 10);
    sizer->Add(dialog.CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    dialog.SetSizerAndFit(sizer);
    dialog.CallAfter([paperBox] { paperBox->SetFocus(); });
    if (dialog.ShowModal() != wxID_OK)
        return 2;
    // A box left without a selection changes nothing, so a paper the printer does not list
    // survives the edit.
    if (paperBox->GetSelection() != wxNOT_FOUND)
        SetPaperSize(edited, papers[size_t(paperBox->GetSelection())].number);
    if (binBox->GetSelection() != wxNOT_FOUND)
        SetPaperSource(edited, bins[size_t(binBox->GetSelection())].number);
    // The two calls above wrote into the encoded settings. They are decoded again here, or the
    // older values in s would overwrite the new paper and source below.
    s = DeviceSettings::FromBytes(edited.settings).value_or(s);
    if (orientationBox->IsEnabled())
    {
        // The bit marks the orientation as set; without it the value beside it would not count.
        s.fields |= kFieldOrientation;
        s.orientation = orientationBox->GetSelection() == 1 ? kOrientationLandscape : kOrientationPortrait;
    }
    if (resolutionBox->GetSelection() != wxNOT_FOUND)
        s.resolution = resolutions[size_t(resolutionBox->GetSelection())];
    edited.settings = s.toBytes();
    choice = edited;
    return 1;
}

// Opens the print dialog for what is selected in the main window: the class when the tree has the
// focus, the selected students otherwise. The dialog takes over the window's sort.
void OpenPrintDialog(MainWindow& window)
{
    // The dialog works on its own database object, so the queries below do not change what the
    // main window shows. It is declared before the dialog, which refers to it, and so outlives it.
    DbInterface copy(window.db());
    FoldersCtrl* tree = window.tree();
    // The focus has to be read before the dialog opens and takes it. A focused tree without a
    // selected class falls back to the list.
    const bool byClass = wxWindow::FindFocus() == tree && tree->GetSelection().IsOk();
    std::vector<std::string> keys;
    if (byClass)
        keys.push_back(tree->selectedKey().value_or(std::string()));
    else
        for (long row = window.list()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
             row = window.list()->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
            if (size_t(row) < window.rowKeys().size())
                keys.push_back(window.rowKeys()[size_t(row)]);
    copy.queryFileValues();
    // Every student of the school can be printed, whatever class the window shows.
    copy.querySubjects(std::string());
    PrintDialog dialog(copy, byClass, keys, window.sorter().key(), window.sorter().descending());
    if (dialog.create(&window, Tr("Print")))
    {
        // The command's busy cursor is not the dialog's: it has its own while it works.
        wxBusyCursorSuspender suspended;
        dialog.ShowModal();
    }
}
