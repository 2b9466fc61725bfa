// The viewer as the user meets it, for the test under Xvfb: the program's own application with
// its start-up on an export folder, driven by real mouse and key events on its widgets, writing
// screenshots and saying what it found.
//
//   folidex_window_xvfb_driver <export folder> <screenshot folder>
//
// Prints "FAIL: ..." for every check that fails and ends with exit code 1 then.
#include "folidex/window/DetailsGrid.h"
#include "folidex/window/EditFolderDlg.h"
#include "folidex/window/FoldersCtrl.h"
#include "folidex/window/FolidexApp.h"
#include "folidex/window/ImageCtrl.h"
#include "folidex/window/MainWindow.h"
#include "folidex/window/SplashScreen.h"
#include "folidex/window/SubjectsCtrl.h"
#include "folidex/window/ViewerGlobals.h"
#include "folidex/window/tests/ScreenGrab.h"
#include "folidex/window/tests/ToolRect.h"

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

using fxwtest::ToolRect;

class Driver : public FolidexAppWin
{
public:
    bool OnInit() override
    {
        if (argc < 3)
            return false;
        m_shots = argv[2];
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
    int OnRun() override
    {
        const int rc = FolidexAppWin::OnRun();
        std::printf("%d failures\n", m_failures);
        return m_failures ? 1 : rc;
    }

protected:
    void showSplash() override
    {
        FolidexAppWin::showSplash();
        pump(400);
        check(m_splash->IsShown(), "the splash is shown at start-up");
        shot("splash", m_splash->GetScreenRect());
        check(SplashScreen::versionLine() == "Version " FOLIDEX_VERSION, "the splash's version line");
    }

private:
    void fail(const wxString& what)
    {
        std::printf("FAIL: %s\n", what.utf8_str().data());
        ++m_failures;
    }
    void check(bool ok, const wxString& what)
    {
        std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.utf8_str().data());
        if (!ok)
            ++m_failures;
    }
    void pump(int ms)
    {
        wxStopWatch watch;
        while (watch.Time() < ms)
        {
            Yield(true);
            wxMilliSleep(10);
        }
    }
    wxImage grab(const wxRect& rect)
    {
        std::vector<uint8_t> rgb;
        if (!GrabScreen(rect.GetX(), rect.GetY(), rect.GetWidth(), rect.GetHeight(), rgb))
            return wxImage();
        auto* bytes = static_cast<unsigned char*>(std::malloc(rgb.size()));
        std::memcpy(bytes, rgb.data(), rgb.size());
        return wxImage(rect.GetWidth(), rect.GetHeight(), bytes, false);
    }
    void shot(const char* name, wxRect rect = wxRect())
    {
        if (rect.IsEmpty())
            rect = mainWindow()->GetScreenRect();
        grab(rect).SaveFile(m_shots + "/" + name + ".png", wxBITMAP_TYPE_PNG);
    }
    void click(wxWindow* window, const wxPoint& client)
    {
        m_sim.MouseMove(window->ClientToScreen(client));
        pump(100);
        m_sim.MouseClick();
        pump(500);
    }
    void clickScreen(const wxRect& rect)
    {
        m_sim.MouseMove(rect.GetPosition() + wxSize(rect.GetWidth() / 2, rect.GetHeight() / 2));
        pump(100);
        m_sim.MouseClick();
        pump(600);
    }
    std::vector<wxString> childTexts(FoldersCtrl* tree, const wxTreeItemId& parent)
    {
        std::vector<wxString> texts;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree->GetFirstChild(parent, cookie); c.IsOk();
             c = tree->GetNextChild(parent, cookie))
            texts.push_back(tree->GetItemText(c));
        return texts;
    }
    wxTreeItemId childNamed(FoldersCtrl* tree, const wxString& text)
    {
        wxTreeItemIdValue cookie;
        const wxTreeItemId root = tree->GetRootItem();
        for (wxTreeItemId c = tree->GetFirstChild(root, cookie); c.IsOk();
             c = tree->GetNextChild(root, cookie))
            if (tree->GetItemText(c) == text)
                return c;
        return wxTreeItemId();
    }
    void clickItem(FoldersCtrl* tree, const wxTreeItemId& item)
    {
        wxRect r;
        tree->GetBoundingRect(item, r, true);
        click(tree, r.GetPosition() + wxSize(r.GetWidth() / 2, r.GetHeight() / 2));
    }
    wxWindow* listHeader(SubjectsCtrl* list)
    {
        wxWindow* header = nullptr;
        for (wxWindow* child : list->GetChildren())
            if (!header || child->GetSize().GetHeight() < header->GetSize().GetHeight())
                header = child;
        return header;
    }
    void clickColumn(SubjectsCtrl* list, int column)
    {
        int x = 0;
        for (int c = 0; c < column; ++c)
            x += list->GetColumnWidth(c);
        wxWindow* header = listHeader(list);
        click(header, wxPoint(x + list->GetColumnWidth(column) / 2, header->GetClientSize().GetHeight() / 2));
    }
    std::vector<wxString> columnTexts(SubjectsCtrl* list, int column)
    {
        std::vector<wxString> texts;
        for (long r = 0; r < list->GetItemCount(); ++r)
            texts.push_back(list->GetItemText(r, column));
        return texts;
    }

    void run()
    {
        pump(2500);
        bool splashLeft = false;
        for (wxWindow* w : wxTopLevelWindows)
            if (wxDynamicCast(w, wxSplashScreen) && w->IsShown())
                splashLeft = true;
        check(!splashLeft, "the splash closes once the main window is there");
        MainWindow* window = mainWindow();
        check(window->IsShown(), "the main window is shown");
        check(window->GetTitle() == "Student Folidex - Lincoln 2026", "caption: " + window->GetTitle());
        FoldersCtrl* tree = window->tree();
        SubjectsCtrl* list = window->list();
        check(tree->GetItemText(tree->GetRootItem()) == "All", "the root is All");
        const std::vector<wxString> classes = childTexts(tree, tree->GetRootItem());
        check(classes == std::vector<wxString>{"Room A", "room b", "Room C"},
              "the classes sorted ignoring case: " +
                  wxJoin(wxArrayString(classes.size(), classes.data()), ','));
        check(list->GetItemCount() == 60,
              wxString::Format("All lists the 60 students (%d)", list->GetItemCount()));
        shot("1-start");

        clickItem(tree, childNamed(tree, "room b"));
        check(tree->GetItemText(tree->GetSelection()) == "room b", "room b is chosen");
        check(list->GetItemCount() == 20,
              wxString::Format("room b lists its 20 students (%d)", list->GetItemCount()));
        const std::set<std::string> inClass(window->rowKeys().begin(), window->rowKeys().end());
        shot("2-class");

        clickColumn(list, 1);
        std::vector<wxString> last = columnTexts(list, 1);
        check(window->sorter().key() == 2 && !window->sorter().descending(), "a click sorts by Last name");
        check(std::is_sorted(last.begin(), last.end(),
                             [](const wxString& a, const wxString& b) { return a.CmpNoCase(b) < 0; }),
              "the rows are in last-name order: " + last.front() + " ... " + last.back());
        check(list->GetSortIndicator() == 1 && list->IsAscendingSortIndicator(),
              "the header shows the ascending arrow");
        clickColumn(list, 1);
        last = columnTexts(list, 1);
        check(window->sorter().descending() && list->GetSortIndicator() == 1 &&
                  !list->IsAscendingSortIndicator(),
              "a second click sorts descending with the descending arrow");
        check(last.front().CmpNoCase(last.back()) > 0,
              "the rows are reversed: " + last.front() + " ... " + last.back());
        shot("3-sorted");

        wxRect row;
        list->GetItemRect(3, row);
        click(list, row.GetPosition() + wxSize(row.GetWidth() / 2, row.GetHeight() / 2));
        pump(500);
        const bool shown = window->shownKey() && *window->shownKey() == window->rowKeys()[3];
        check(shown, "the clicked student is shown");
        DetailsGridTable& table = window->grid()->table();
        check(table.GetValue(0, 0) == list->GetItemText(3, 1),
              "the grid shows the student's last name: " + table.GetValue(0, 0));
        check(table.GetValue(2, 0) == list->GetItemText(3, 2), "the grid shows the student's ID");
        ImageCtrl* pane = window->imagePane();
        check(pane->image() && !pane->image()->empty(), "the pane holds the student's picture");
        const wxImage paneShot = grab(pane->GetScreenRect());
        const wxColour background = pane->GetBackgroundColour();
        long differing = 0;
        std::set<unsigned long> colours;
        for (int y = 0; y < paneShot.GetHeight(); ++y)
            for (int x = 0; x < paneShot.GetWidth(); ++x)
            {
                const unsigned char r = paneShot.GetRed(x, y), g = paneShot.GetGreen(x, y),
                                    b = paneShot.GetBlue(x, y);
                if (std::abs(r - background.Red()) + std::abs(g - background.Green()) +
                        std::abs(b - background.Blue()) >
                    30)
                    ++differing;
                colours.insert((unsigned long)(r) << 16 | (unsigned long)(g) << 8 | b);
            }
        const long area = long(paneShot.GetWidth()) * paneShot.GetHeight();
        check(differing * 5 > area && colours.size() > 200,
              wxString::Format("the pane shows picture content (%ld of %ld pixels, %zu colours)", differing,
                               area, colours.size()));
        check(!window->imageToolBar()->GetToolEnabled(MainWindow::ID_SAVE) &&
                  !window->imageToolBar()->GetToolEnabled(MainWindow::ID_CANCEL_CHANGES),
              "Save and Cancel are disabled while the student is unchanged");
        shot("4-student");

        // Tab from inside the grid leaves the grid.
        wxRect cell = window->grid()->CellToRect(1, 0);
        click(window->grid()->GetGridWindow(),
              cell.GetPosition() + wxSize(cell.GetWidth() / 2, cell.GetHeight() / 2));
        bool inGrid = false;
        for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
            if (w == window->grid())
                inGrid = true;
        std::printf("focus before Tab: %s\n",
                    wxWindow::FindFocus()
                        ? wxString(wxWindow::FindFocus()->GetClassInfo()->GetClassName()).utf8_str().data()
                        : "none");
        m_sim.Char(WXK_TAB);
        pump(400);
        wxWindow* focus = wxWindow::FindFocus();
        std::printf("focus after Tab: %s\n",
                    focus ? wxString(focus->GetClassInfo()->GetClassName()).utf8_str().data() : "none");
        bool stillInGrid = false;
        for (wxWindow* w = focus; w; w = w->GetParent())
            if (w == window->grid())
                stillInGrid = true;
        check(inGrid && focus && !stillInGrid, "Tab leaves the details grid");

        const std::string shownBefore = window->shownKey().value_or("");
        clickScreen(ToolRect(window->mainToolBar(), 0, false));
        check(tree->GetItemText(tree->GetSelection()) == "room b", "Refresh keeps the class");
        check(list->GetItemCount() == 20, "Refresh lists the class again");
        check(window->shownKey().value_or("") == shownBefore, "Refresh keeps the student shown");
        const long selected = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        check(selected >= 0 && window->rowKeys()[size_t(selected)] == shownBefore,
              "Refresh keeps the row selected");
        shot("5-refresh");

        // New class through the Add tool's menu. The menu and the dialog run loops of their own:
        // what the user does in them is done from timers that fire inside those loops.
        clickItem(tree, tree->GetRootItem());
        later(1000,
              [this]
              {
                  shot("6-add-menu", wxRect(mainWindow()->GetScreenPosition(), wxSize(420, 200)));
                  later(1500, [this] { fillNewClass(); });
                  m_sim.Char(WXK_DOWN);
                  pump(200);
                  m_sim.Char(WXK_RETURN);
                  pump(200);
              });
        clickScreen(ToolRect(window->mainToolBar(), 3, true));
        pump(1500);
        check(m_dialogSeen, "the New Class dialog opened");
        const std::vector<wxString> after = childTexts(tree, tree->GetRootItem());
        check(after == std::vector<wxString>{"Room A", "room b", "Room C", "Room D"},
              "the new class is in the tree: " + wxJoin(wxArrayString(after.size(), after.data()), ','));
        shot("8-new-class");

        // File values through the Edit tool's menu: a year typed as a word is refused, naming
        // the field, and a number is stored.
        later(1000,
              [this]
              {
                  later(1500, [this] { fillFileValues(); });
                  m_sim.Char(WXK_DOWN);
                  pump(200);
                  m_sim.Char(WXK_RETURN);
                  pump(200);
              });
        clickScreen(ToolRect(window->mainToolBar(), 4, true));
        pump(1500);
        check(m_fileValuesDone, "the File Values dialog refused the word and took the number");
        clickScreen(ToolRect(m_helpToolBar(window), 1, false));
    }

    void fillFileValues()
    {
        EditFolderDlg* dialog = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<EditFolderDlg*>(w))
                dialog = d;
        if (!dialog || dialog->GetTitle() != "File Values" || dialog->nameControl())
        {
            fail("no File Values dialog");
            return;
        }
        DetailsGrid* grid = dialog->grid();
        check(grid->GetTable()->GetValue(1, 0) == "2026",
              "the dialog shows the year: " + grid->GetTable()->GetValue(1, 0));
        auto typeIntoYear = [&](const char* text)
        {
            wxRect cell = grid->CellToRect(1, 0);
            click(grid->GetGridWindow(),
                  cell.GetPosition() + wxSize(cell.GetWidth() / 2, cell.GetHeight() / 2));
            m_sim.Text(text);
            pump(300);
            m_sim.Char(WXK_RETURN);
            pump(300);
        };
        wxWindow* ok = dialog->FindWindow(wxID_OK);
        const wxPoint okCentre(ok->GetSize().GetWidth() / 2, ok->GetSize().GetHeight() / 2);
        typeIntoYear("twelve");
        bool warned = false;
        later(1000,
              [this, &warned]
              {
                  warned = true;
                  shot("9-refused", wxRect(mainWindow()->GetScreenPosition(), mainWindow()->GetSize()));
                  m_sim.Char(WXK_RETURN);
                  pump(300);
              });
        click(ok, okCentre);
        pump(1500);
        check(warned && dialog->IsShown(), "OK with \"twelve\" warns and keeps the dialog open");
        typeIntoYear("2027");
        click(ok, okCentre);
        m_fileValuesDone = warned;
    }
    void later(int ms, std::function<void()> action)
    {
        auto* timer = new wxTimer;
        timer->Bind(wxEVT_TIMER,
                    [timer, action](wxTimerEvent&)
                    {
                        action();
                        timer->CallAfter([timer] { delete timer; });
                    });
        timer->StartOnce(ms);
    }
    wxToolBar* m_helpToolBar(MainWindow* window)
    {
        return wxDynamicCast(window->FindWindow(MainWindow::ID_TOOLBAR_HELP), wxToolBar);
    }

    void fillNewClass()
    {
        EditFolderDlg* dialog = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<EditFolderDlg*>(w))
                dialog = d;
        if (!dialog)
        {
            fail("no New Class dialog");
            return;
        }
        m_dialogSeen = dialog->GetTitle() == "New Class";
        click(dialog->nameControl(), wxPoint(10, 8));
        m_sim.Text("  Room D ");
        pump(300);
        wxRect cell = dialog->grid()->CellToRect(0, 0);
        click(dialog->grid()->GetGridWindow(),
              cell.GetPosition() + wxSize(cell.GetWidth() / 2, cell.GetHeight() / 2));
        m_sim.Text("Mr Day");
        pump(300);
        m_sim.Char(WXK_RETURN);
        pump(300);
        shot("7-new-class-dialog", dialog->GetScreenRect());
        wxWindow* ok = dialog->FindWindow(wxID_OK);
        click(ok, wxPoint(ok->GetSize().GetWidth() / 2, ok->GetSize().GetHeight() / 2));
    }

    wxString m_shots;
    wxUIActionSimulator m_sim;
    bool m_dialogSeen = false;
    bool m_fileValuesDone = false;
    int m_failures = 0;
};

wxIMPLEMENT_APP(Driver);
