// The viewer's part of the school-day test under Xvfb: the program's own application on the
// school folder that the viewer's installer made, driven by real mouse and key events on its
// widgets. It says what the window shows (every class with its students, as the list shows them),
// edits one student's first name and saves it, prints one class with the export's first template
// to the default printer, sends the phone copy to a phone typed as an address and a port, and
// saves the same copy on the desktop with Shift+Upload.
//
//   folidex_day_xvfb_driver <school folder> <screenshot folder> <class to print> <new first name> <port>
//
// Prints, tab-separated: "column <caption>..." once, "class <name> <count>", "row <class>
// <column texts>..." for every student shown, "edited <key> <ID>" and "print-count <students>" of
// the print dialog; "FAIL: ..." for every check that fails and ends with exit code 1 then.
// The storage interfaces before the toolkit's headers, whose system headers name LOCK_WRITE.
#include "folidex/printing/SubjectsForPrint.h"

#include "folidex/mobile/MobileUploadDialog.h"
#include "folidex/window/DetailsGrid.h"
#include "folidex/window/FoldersCtrl.h"
#include "folidex/window/ImageCtrl.h"
#include "folidex/window/MainWindow.h"
#include "folidex/window/PrintDialog.h"
#include "folidex/window/SubjectsCtrl.h"
#include "folidex/window/tests/ToolRect.h"
#include "folidex/window/tests/XvfbDriverApp.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <string>
#include <vector>

using fxwtest::ToolRect;

extern "C"
{
    FxGList* gtk_window_list_toplevels();
    int gtk_widget_get_visible(void* widget);
}

namespace
{
// The main tool bar's items in order, separators counted.
constexpr int kPrintTool = 1;
constexpr int kMobileTool = 7;
// The picture tool bar's Save.
constexpr int kSaveTool = 3;

wxString Joined(const std::vector<wxString>& texts)
{
    wxString line;
    for (const wxString& t : texts)
        line += "\t" + t;
    return line;
}
} // namespace

class Driver : public XvfbDriverApp
{
public:
    bool OnInit() override
    {
        if (argc < 6)
            return false;
        m_shots = argv[2];
        m_printClass = argv[3];
        m_newFirst = argv[4];
        m_port = argv[5];
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        wxInitAllImageHandlers();
        if (!FolidexAppWin::OnInit())
        {
            fail("the start-up failed");
            return false;
        }
        CallAfter([this] { run(); });
        return true;
    }

private:
    static void say(const wxString& line) { std::printf("%s\n", line.utf8_str().data()); }

    std::vector<wxTreeItemId> classes(FoldersCtrl* tree)
    {
        std::vector<wxTreeItemId> items;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree->GetFirstChild(tree->GetRootItem(), cookie); c.IsOk();
             c = tree->GetNextChild(tree->GetRootItem(), cookie))
            items.push_back(c);
        return items;
    }
    void clickItem(FoldersCtrl* tree, const wxTreeItemId& item)
    {
        tree->EnsureVisible(item);
        pump(200);
        wxRect r;
        tree->GetBoundingRect(item, r, true);
        click(tree, r.GetPosition() + wxSize(r.GetWidth() / 2, r.GetHeight() / 2));
    }
    std::vector<wxString> rowTexts(wxListCtrl* list, long row)
    {
        std::vector<wxString> texts;
        for (int c = 0; c < list->GetColumnCount(); ++c)
            texts.push_back(list->GetItemText(row, c));
        return texts;
    }
    bool messageBoxShown()
    {
        bool shown = false;
        FxGList* windows = gtk_window_list_toplevels();
        for (FxGList* w = windows; w; w = w->next)
            if (gtk_widget_get_visible(w->data) &&
                std::string(fxwtest::TypeName(w->data)) == "GtkMessageDialog")
                shown = true;
        g_list_free(windows);
        return shown;
    }
    // Answers the next message box with Enter once it shows (looked for every 200 ms for at most
    // `seconds`), after a screenshot.
    void answerWhenShown(const char* name, bool* seen, int seconds) { answerWithin(name, seen, seconds * 5); }
    void answerWithin(const char* name, bool* seen, int ticks)
    {
        later(200,
              [this, name, seen, ticks]
              {
                  if (messageBoxShown())
                  {
                      pump(300);
                      *seen = true;
                      shot(name, wxRect(0, 0, 1280, 1024));
                      // Shift may still be held from Shift+Upload: Enter alone answers.
                      m_sim.KeyUp(WXK_SHIFT);
                      pump(100);
                      m_sim.Char(WXK_RETURN);
                      pump(300);
                  }
                  else if (ticks > 0)
                      answerWithin(name, seen, ticks - 1);
                  else
                      fail(wxString("no message box for ") + name);
              });
    }
    template <typename T> T* shownDialog()
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<T*>(w); d && d->IsShown())
                return d;
        return nullptr;
    }
    void typeInto(wxTextCtrl* field, const wxString& text)
    {
        field->SetFocus();
        field->SelectAll();
        pump(100);
        m_sim.Char(WXK_BACK);
        pump(100);
        m_sim.Text(text.utf8_str().data());
        pump(300);
    }
    // Typed over the field's text, then Tab to the next field, as the print dialog's fields take it.
    void typeAndTab(wxWindow* field, const char* text)
    {
        clickCentre(field);
        m_sim.Char('a', wxMOD_CONTROL);
        pump(100);
        m_sim.Text(text);
        pump(300);
        m_sim.Char(WXK_TAB);
        pump(400);
    }
    void clickCentre(wxWindow* window)
    {
        click(window, wxPoint(window->GetSize().GetWidth() / 2, window->GetSize().GetHeight() / 2));
    }

    void run()
    {
        pump(2500);
        MainWindow* window = mainWindow();
        check(window->IsShown(), "the main window is shown: " + window->GetTitle());
        FoldersCtrl* tree = window->tree();
        SubjectsCtrl* list = window->list();
        std::vector<wxString> captions;
        for (int c = 0; c < list->GetColumnCount(); ++c)
        {
            wxListItem column;
            column.SetMask(wxLIST_MASK_TEXT);
            list->GetColumn(c, column);
            captions.push_back(column.GetText());
        }
        say("column" + Joined(captions));
        say(wxString::Format("all\t%d", list->GetItemCount()));
        shot("1-school");

        // Every class clicked in the tree: its students as the list shows them.
        wxTreeItemId printed;
        for (const wxTreeItemId& item : classes(tree))
        {
            const wxString name = tree->GetItemText(item);
            clickItem(tree, item);
            say(wxString::Format("class\t%s\t%d", name, list->GetItemCount()));
            for (long r = 0; r < list->GetItemCount(); ++r)
                say("row\t" + name + Joined(rowTexts(list, r)));
            if (name == m_printClass)
                printed = item;
        }
        check(printed.IsOk(), "the class to print is in the tree: " + m_printClass);
        if (!printed.IsOk())
            return quit();
        clickItem(tree, printed);
        shot("2-class");

        // The class's second student: the first name typed into the grid, then Save.
        wxRect row;
        list->GetItemRect(1, row);
        click(list, row.GetPosition() + wxSize(row.GetWidth() / 2, row.GetHeight() / 2));
        pump(500);
        const std::string key = window->shownKey().value_or("");
        check(!key.empty(), "a student is shown");
        DetailsGrid* grid = window->grid();
        const wxString id = grid->table().GetValue(2, 0);
        const wxRect cell = grid->CellToRect(1, 0);
        click(grid->GetGridWindow(), cell.GetPosition() + wxSize(cell.GetWidth() / 2, cell.GetHeight() / 2));
        m_sim.Text(m_newFirst.utf8_str().data());
        pump(300);
        m_sim.Char(WXK_RETURN);
        pump(300);
        check(window->modified(), "the typed first name is a change");
        shot("3-edited");
        clickScreen(ToolRect(window->imageToolBar(), kSaveTool, false));
        pump(800);
        check(!window->modified(), "Save stored the change");
        say(wxString::Format("edited\t%s\t%s", wxString::FromUTF8(key.c_str()), id));

        // The class printed: the tree has the class chosen.
        clickItem(tree, printed);
        later(1500, [this] { print(); });
        clickScreen(ToolRect(window->mainToolBar(), kPrintTool, false));
        pump(1000);
        check(m_printed, "the print dialog printed the class");

        // The phone copy to the phone, then the same copy on the desktop.
        bool noDiscovery = false, uploaded = false;
        answerWhenShown("6-no-discovery", &noDiscovery, 10);
        later(2500, [this, &uploaded] { upload(false, &uploaded); });
        clickScreen(ToolRect(window->mainToolBar(), kMobileTool, false));
        pump(1000);
        check(uploaded && !shownDialog<MobileUploadDialog>(), "the phone copy was sent");
        bool saved = false;
        answerWhenShown("8-no-discovery", &noDiscovery, 10);
        later(2500, [this, &saved] { upload(true, &saved); });
        clickScreen(ToolRect(window->mainToolBar(), kMobileTool, false));
        pump(1000);
        check(saved && !shownDialog<MobileUploadDialog>(), "the desktop copy was saved");
        quit();
    }

    void quit()
    {
        clickScreen(ToolRect(wxDynamicCast(mainWindow()->FindWindow(MainWindow::ID_TOOLBAR_HELP), wxToolBar),
                             1, false));
    }

    void print()
    {
        auto* d = shownDialog<PrintDialog>();
        if (!d)
        {
            fail("the Print tool opened no print dialog");
            return;
        }
        pump(500);
        check(d->templateList()->GetCount() >= 1, "the export's template is listed");
        click(d->templateList(), wxPoint(30, 10));
        pump(500);
        // Margins inside the printer's printable area, on the Layout page.
        d->notebook()->SetSelection(1);
        pump(500);
        typeAndTab(d->field(PrintDialog::ID_LEFT), "0.5 in");
        typeAndTab(d->field(PrintDialog::ID_TOP), "0.5 in");
        shot("4-print-layout", d->GetScreenRect());
        d->notebook()->SetSelection(0);
        pump(500);
        shot("4-print-dialog", d->GetScreenRect());
        say(wxString::Format("print-count\t%zu", d->subjects().includedOf("").size()));
        check(d->printButton()->IsEnabled(), "Print is enabled with the template and the class");
        click(d->printButton(), wxPoint(10, 10));
        pump(1500);
        shot("4-printed", wxRect(0, 0, 1280, 1024));
        m_printed = true;
        wxWindow* close = d->FindWindow(wxID_CANCEL);
        if (close)
            clickCentre(close);
    }

    // The upload dialog: manual entry with the phone's address and port, then Upload (with Shift
    // held: saved on the desktop); the message at its end answered.
    void upload(bool desktop, bool* seen)
    {
        auto* d = shownDialog<MobileUploadDialog>();
        if (!d)
        {
            fail("no upload dialog");
            return;
        }
        click(d->deviceList(), wxPoint(20, 8));
        typeInto(d->addressField(), "127.0.0.1");
        typeInto(d->portField(), m_port);
        check(d->ready(), "the phone's address and port enable Upload");
        shot(desktop ? "7-desktop" : "5-phone", d->GetScreenRect());
        answerWhenShown(desktop ? "7-saved" : "5-sent", seen, 600);
        wxWindow* button = d->FindWindow(wxID_OK);
        m_sim.MouseMove(button->ClientToScreen(
            wxPoint(button->GetSize().GetWidth() / 2, button->GetSize().GetHeight() / 2)));
        pump(100);
        if (desktop)
        {
            m_sim.KeyDown(WXK_SHIFT);
            later(1000, [this] { m_sim.KeyUp(WXK_SHIFT); });
        }
        pump(200);
        m_sim.MouseClick();
        pump(300);
    }

    wxString m_printClass, m_newFirst, m_port;
    bool m_printed = false;
};

wxIMPLEMENT_APP(Driver);
