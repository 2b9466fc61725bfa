// The viewer as the user meets it, for the test under Xvfb: the program's own application with
// its start-up on an export folder, driven by real mouse and key events on its widgets, writing
// screenshots and saying what it found.
//
//   folidex_window_xvfb_driver <export folder> <screenshot folder> [<folder of picture files>]
//
// With the folder of picture files (portrait.jpg, a picture, and notes.jpg, a text), a student
// is edited, given a picture from a file and saved through the prompt, students are dragged
// onto another class, and a read-only export folder is met; the keys of those students are
// printed ("edited key=...") for the test to read them back.
//
// Prints "FAIL: ..." for every check that fails and ends with exit code 1 then.
#include "folidex/printing/PrintDialogRules.h"
#include "folidex/printing/SubjectsForPrint.h"
#include "folidex/window/DetailsGrid.h"
#include "folidex/window/EditFolderDlg.h"
#include "folidex/window/FoldersCtrl.h"
#include "folidex/window/FolidexApp.h"
#include "folidex/window/ImageCtrl.h"
#include "folidex/window/MainWindow.h"
#include "folidex/window/PagePreviewCtrl.h"
#include "folidex/window/PrintDialog.h"
#include "folidex/window/SplashScreen.h"
#include "folidex/window/SubjectsCtrl.h"
#include "folidex/window/ViewerGlobals.h"
#include "folidex/window/tests/ToolRect.h"
#include "folidex/window/tests/XvfbDriverApp.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dir.h>
#include <wx/display.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cups/cups.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using fxwtest::ToolRect;

// These GTK functions are declared by hand with `void*` for the widgets. The C linkage makes the
// names match those in the GTK library, so a changed parameter list here is not caught by the
// compiler.
extern "C"
{
    int gtk_widget_get_sensitive(void* widget);
    FxGList* gtk_window_get_icon_list(void* window);
    int gtk_widget_get_child_visible(void* widget);
}

namespace
{
/// A socket that takes connections and never reads them: a print server that does not answer,
/// as a stopped cupsd is.
int ListeningSocket(const std::string& path)
{
    // Nothing calls accept() on this socket. The kernel still completes a connection that fits the
    // backlog, so a client connects and can send a request, but waits in vain for the reply. That
    // is what sets this apart from a refused connection, which would fail at once.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // snprintf cuts a path that does not fit into `sun_path` and keeps the terminating zero. A
    // path such as /tmp/folidex-silent-XXXXXX/cups.sock has 36 characters and fits, which is why
    // the callers make their folder directly under /tmp.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    // bind() creates the socket's file at `path`, so its folder must exist and the file must not.
    // The caller owns the returned descriptor and closes it, then removes the folder with the
    // socket file in it.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}
} // namespace

// Drives one viewer process through a fixed course, so a step starts from the state the steps
// before it left: class chosen, sort order, student counts. Menus, dialogs and message boxes run
// loops of their own and block the click that opens them. What happens inside them is therefore
// set up beforehand with later() or whenShown(), and reports back through captured locals or the
// m_...Done members, which are checked after the click returns.
class Driver : public XvfbDriverApp
{
public:
    bool OnInit() override
    {
        if (!hasArguments(3))
            return false;
        // StartsWith() stores the rest of the argument in `m_expectedError` when the prefix
        // matches: "--start-up-error=No database" leaves "No database". With nothing after the
        // equals sign the member stays empty, and the viewer is started as usual. Any other text
        // than the two options is taken as the folder of picture files.
        const wxString third = argc > 3 ? argv[3] : wxString();
        if (third.StartsWith("--start-up-error=", &m_expectedError))
            ;
        else if (third == "--small-screen")
            m_smallScreen = true;
        else
            m_pick = third;
        m_folder = argv[1];
        if (!m_expectedError.empty())
        {
            // This path does not go through startViewer(). wxImage handles formats such as PNG
            // once their handlers are registered, so they are registered here, ahead of the first
            // screenshot.
            wxInitAllImageHandlers();
            return startUpError();
        }
        return startViewer();
    }

protected:
    // Runs in the middle of the application's start-up, after the base method has put the splash
    // up. The pump gives the window time to be painted; without it the screenshot could catch an
    // empty frame.
    void showSplash() override
    {
        FolidexAppWin::showSplash();
        pump(400);
        check(m_splash->IsShown(), "the splash is shown at start-up");
        shot("splash", m_splash->GetScreenRect());
        check(SplashScreen::versionLine() == "Version " FOLIDEX_VERSION, "the splash's version line");
    }

private:
    /// A start-up that fails: its error box, checked from inside the box's own loop, is on the
    /// screen with the splash gone and tells `m_expectedError`.
    bool startUpError()
    {
        // Set from the callback and read after OnInit() returns. The callback runs in the error
        // box's loop, inside the OnInit() call below, so this local is still alive then. Without
        // the flag, a start-up that fails without showing a box would pass.
        bool seen = false;
        whenShown("GtkMessageDialog",
                  [this, &seen]
                  {
                      seen = true;
                      check(!shownWindow<wxSplashScreen>() && !m_splash,
                            "the splash is gone when the error box shows");
                      const wxString text = messageBoxText();
                      check(text.Contains(m_expectedError), "the error box says: " + text);
                      shot("start-up-error",
                           wxRect(0, 0, wxGetDisplaySize().GetWidth(), wxGetDisplaySize().GetHeight()));
                      if (!clickMessageBoxButton("OK"))
                          fail("the error box has no OK button");
                  });
        // The base class's OnInit() is named explicitly, as a plain call would come back to this
        // class's override and start over. It returns once the callback has closed the error box,
        // so whenShown() has to be armed before it.
        check(!FolidexAppWin::OnInit(), "the start-up fails");
        check(seen, "the error box was shown");
        // The driven course in run() is not reached on this path, so the count of failures is
        // printed here before false ends the application.
        std::printf("%d failures\n", m_failures);
        return false;
    }
    /// On a screen below 1024 x 768 the window fits the screen and shows every tool.
    void smallScreen(MainWindow* window)
    {
        // The `u` matters: a plain 0 converts equally well to a display index and to a null window
        // pointer, which makes the constructor call ambiguous. The client area leaves out the
        // space taken by panels.
        const wxRect area = wxDisplay(0u).GetClientArea();
        const wxRect frame = window->GetScreenRect();
        check(area.Contains(frame),
              wxString::Format("the window (%d x %d at %d, %d) fits the screen's %d x %d", frame.width,
                               frame.height, frame.x, frame.y, area.width, area.height));
        // A tool that does not fit is hidden by the tool bar (or cut at its end).
        int tools = 0;
        wxString hidden;
        // The cast gives both elements of the braced list one type, which the loop needs to deduce
        // it. `index` starts again for each bar, while `tools` runs on over both, so the numbers
        // in `hidden` count from 1 across the two bars.
        for (wxToolBar* bar : {static_cast<wxToolBar*>(window->mainToolBar()), m_helpToolBar(window)})
        {
            std::vector<void*> widgets;
            fxwtest::Collect(bar->GetHandle(), widgets);
            int index = -1;
            for (void* item : widgets)
            {
                // Separators count as positions too, because ToolRect() is asked by position in
                // the bar. Leaving one type out here would shift the rectangles of the tools after
                // it.
                const std::string type = fxwtest::TypeName(item);
                if (type != "GtkToolButton" && type != "GtkMenuToolButton" && type != "GtkSeparatorToolItem")
                    continue;
                const wxRect tool = ToolRect(bar, ++index, false);
                ++tools;
                // A tool passes when the tool bar has not hidden it and its rectangle lies inside
                // both the bar and the window. One that GTK still shows but that is cut off at the
                // edge fails on the rectangle.
                if (!gtk_widget_get_child_visible(item) || !bar->GetScreenRect().Contains(tool) ||
                    !frame.Contains(tool))
                    hidden += wxString::Format(" %d", tools);
            }
        }
        // The exact count of 10 keeps the check from passing when no widget was collected at all,
        // in which case `hidden` would be empty as well.
        check(tools == 10 && hidden.empty(),
              wxString::Format("all %d tools and separators are shown inside the window (not:", tools) +
                  hidden + ")");
        shot("small-screen", area);
        clickScreen(ToolRect(m_helpToolBar(window), 1, false));
    }

    /// Where the check box of a tree item is.
    wxPoint checkBoxOf(FoldersCtrl* tree, const wxTreeItemId& item)
    {
        // With the last argument true the rectangle covers the label and not the whole row, so the
        // check box lies to the left of it. The search walks along the middle of the row from x =
        // 0 until the hit test reports the state icon. If it finds none, the point at the label's
        // left edge is returned.
        wxRect r;
        tree->GetBoundingRect(item, r, true);
        wxPoint box(r.GetX(), r.GetY() + r.GetHeight() / 2);
        for (int x = 0; x < r.GetX(); ++x)
        {
            int flags = 0;
            tree->HitTest(wxPoint(x, box.y), flags);
            if (flags & wxTREE_HITTEST_ONITEMSTATEICON)
            {
                // A few pixels inside the box, so that the click does not land on its border: with
                // the first hit at x = 22 the click goes to x = 26.
                box.x = x + 4;
                break;
            }
        }
        return box;
    }
    // The list is made of child windows, the header and the rows, and the header is taken to be
    // the lowest in height. The result is null for a list without children, which clickColumn()
    // does not expect.
    wxWindow* listHeader(wxListCtrl* list)
    {
        wxWindow* header = nullptr;
        for (wxWindow* child : list->GetChildren())
            if (!header || child->GetSize().GetHeight() < header->GetSize().GetHeight())
                header = child;
        return header;
    }
    void clickColumn(wxListCtrl* list, int column)
    {
        // The column's left edge is the sum of the widths before it, and the click goes to its
        // middle. With widths of 100 and 120, column 1 is clicked at 100 + 60 = 160. This holds
        // while the list is not scrolled sideways.
        int x = 0;
        for (int c = 0; c < column; ++c)
            x += list->GetColumnWidth(c);
        wxWindow* header = listHeader(list);
        click(header, wxPoint(x + list->GetColumnWidth(column) / 2, header->GetClientSize().GetHeight() / 2));
    }

    // The order of the stages matters. The descending sort by last name made here is what the
    // print dialog later takes over, the student shown is the one Refresh must keep, and the new
    // class must exist before its name is looked for. Add a stage where the counts and the
    // selection it leaves do not disturb the ones after it.
    void run() override
    {
        pump(2500);
        check(!shownWindow<wxSplashScreen>(), "the splash closes once the main window is there");
        MainWindow* window = mainWindow();
        check(window->IsShown(), "the main window is shown");
        // The list returned is a new one, but the icons in it still belong to the window.
        // g_list_free() below therefore releases the links and must not be replaced by a call that
        // frees the elements too.
        FxGList* icons = gtk_window_get_icon_list(window->GetHandle());
        int iconCount = 0;
        for (FxGList* i = icons; i; i = i->next)
            ++iconCount;
        g_list_free(icons);
        // GetIcon(16) may fall back to an icon of another size when there is none of 16 pixels, so
        // the width of what it returned is checked as well.
        check(iconCount == 2 && window->GetIcons().GetIcon(16).GetWidth() == 16,
              wxString::Format("the window shows its icon at 16 pixels and at the system's size (%d)",
                               iconCount));
        // The small-screen run ends here, because the rest of the course clicks and photographs a
        // window laid out for a larger screen.
        if (m_smallScreen)
            return smallScreen(window);
        check(window->GetTitle() == "Student Folidex - Lincoln 2026", "caption: " + window->GetTitle());
        FoldersCtrl* tree = window->tree();
        SubjectsCtrl* list = window->list();
        check(tree->GetItemText(tree->GetRootItem()) == "All", "the root is All");
        const std::vector<wxString> classes = childTexts(tree, tree->GetRootItem());
        // The lower-case name is what tests the ordering: compared by character code, "room b"
        // would come after "Room C".
        check(classes == std::vector<wxString>{"Room A", "room b", "Room C"},
              "the classes sorted ignoring case: " +
                  wxJoin(wxArrayString(classes.size(), classes.data()), ','));
        check(list->GetItemCount() == 60,
              wxString::Format("All lists the 60 students (%d)", list->GetItemCount()));
        shot("1-start");
        // "All" with no student shown: the class and student items are disabled, as their tools
        // would beep.
        checkMenus(window, "with All and no student",
                   {{"Class name & values", false},
                    {"Student details", false},
                    {"File values", true},
                    {"Select camera/image device", true}},
                   {{"Delete class", false}, {"Delete student", false}},
                   {{"Contents", false}, {"About", true}});
        // Tab from the class tree into the list, where no student is chosen: the first row is
        // chosen and its student shown.
        clickItem(tree, tree->GetRootItem());
        m_sim.Char(WXK_TAB);
        pump(800);
        // `shownKey()` has three states: no value when no student is shown, an empty key for a new
        // student not yet saved, and a key otherwise. The value must be tested before it is read.
        // `rowKeys()` runs parallel to the rows of the list, so row 0 of the list is
        // `rowKeys()[0]`.
        const long firstRow = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        check(wxWindow::FindFocus() == list && firstRow == 0 && window->shownKey() &&
                  *window->shownKey() == window->rowKeys()[0],
              wxString::Format("Tab into the list chooses and shows its first student (row %ld)", firstRow));
        shot("1-tab-into-list");

        clickItem(tree, childNamed(tree, "room b"));
        check(tree->GetItemText(tree->GetSelection()) == "room b", "room b is chosen");
        check(list->GetItemCount() == 20,
              wxString::Format("room b lists its 20 students (%d)", list->GetItemCount()));
        const std::set<std::string> inClass(window->rowKeys().begin(), window->rowKeys().end());
        shot("2-class");

        clickColumn(list, 1);
        std::vector<wxString> last = columnTexts(list, 1);
        // Sort keys count from 1 and list columns from 0, so a click on column 1 gives key 2.
        check(window->sorter().key() == 2 && !window->sorter().descending(), "a click sorts by Last name");
        // The comparison is strict, as is_sorted requires, and so students with the same last name
        // do not fail the check. It ignores case, as the list's order does.
        check(std::is_sorted(last.begin(), last.end(),
                             [](const wxString& a, const wxString& b) { return a.CmpNoCase(b) < 0; }),
              "the rows are in last-name order: " + last.front() + " ... " + last.back());
        // GetSortIndicator() gives the column's index counted from 0, so it is 1 here where the
        // sorter's key is 2.
        check(list->GetSortIndicator() == 1 && list->IsAscendingSortIndicator(),
              "the header shows the ascending arrow");
        clickColumn(list, 1);
        last = columnTexts(list, 1);
        check(window->sorter().descending() && list->GetSortIndicator() == 1 &&
                  !list->IsAscendingSortIndicator(),
              "a second click sorts descending with the descending arrow");
        // Comparing the ends is enough to tell the direction, provided the class holds at least
        // two different last names.
        check(last.front().CmpNoCase(last.back()) > 0,
              "the rows are reversed: " + last.front() + " ... " + last.back());
        shot("3-sorted");

        wxRect row;
        // Row 3 is not the row that Tab chose earlier, so a pane left unchanged from that step
        // would not pass for the student clicked here.
        list->GetItemRect(3, row);
        clickIn(list, row);
        pump(500);
        const bool shown = window->shownKey() && *window->shownKey() == window->rowKeys()[3];
        check(shown, "the clicked student is shown");
        DetailsGridTable& table = window->grid()->table();
        // The details grid holds one value per row in column 0: row 0 is the last name, row 1 the
        // first name and row 2 the ID. The list has them as columns 1, 0 and 2, so the two sides
        // of these comparisons use different indexes.
        check(table.GetValue(0, 0) == list->GetItemText(3, 1),
              "the grid shows the student's last name: " + table.GetValue(0, 0));
        check(table.GetValue(2, 0) == list->GetItemText(3, 2), "the grid shows the student's ID");
        ImageCtrl* pane = window->imagePane();
        check(pane->image() && !pane->image()->empty(), "the pane holds the student's picture");
        // The picture is judged by the pixels on the screen, since `image()` being set does not
        // prove that the pane painted it.
        const wxImage paneShot = grab(pane->GetScreenRect());
        const wxColour background = pane->GetBackgroundColour();
        long differing = 0;
        std::set<unsigned long> colours;
        for (int y = 0; y < paneShot.GetHeight(); ++y)
            for (int x = 0; x < paneShot.GetWidth(); ++x)
            {
                const unsigned char r = paneShot.GetRed(x, y), g = paneShot.GetGreen(x, y),
                                    b = paneShot.GetBlue(x, y);
                // The differences of the three channels are added up, and a sum of up to 30 still
                // counts as background. A pixel that is 10 off in each channel is background; 11
                // off in each, 33 in all, is picture.
                if (std::abs(r - background.Red()) + std::abs(g - background.Green()) +
                        std::abs(b - background.Blue()) >
                    30)
                    ++differing;
                // The three channels are packed into one number so that equal colours meet in the
                // set: 18, 52, 86 becomes 0x123456. The casts widen the bytes before they are
                // shifted.
                colours.insert((unsigned long)(r) << 16 | (unsigned long)(g) << 8 | b);
            }
        const long area = long(paneShot.GetWidth()) * paneShot.GetHeight();
        // Two conditions together: more than a fifth of the pane must differ from the background,
        // and there must be more than 200 colours. A pane of 200 x 250 pixels needs more than
        // 10000 differing ones. A flat fill would meet the first condition but not the second.
        check(differing * 5 > area && colours.size() > 200,
              wxString::Format("the pane shows picture content (%ld of %ld pixels, %zu colours)", differing,
                               area, colours.size()));
        check(!window->imageToolBar()->GetToolEnabled(MainWindow::ID_SAVE) &&
                  !window->imageToolBar()->GetToolEnabled(MainWindow::ID_CANCEL_CHANGES),
              "Save and Cancel are disabled while the student is unchanged");
        shot("4-student");
        checkMenus(window, "with a class and a student shown",
                   {{"Class name & values", true},
                    {"Student details", true},
                    {"File values", true},
                    {"Select camera/image device", true}},
                   {{"Delete class", true}, {"Delete student", true}},
                   {{"Contents", false}, {"About", true}});

        // Tab from inside the grid leaves the grid.
        wxRect cell = window->grid()->CellToRect(1, 0);
        click(window->grid()->GetGridWindow(), centreOf(cell));
        bool inGrid = false;
        // The focus sits on a window inside the grid, such as its cell area or an open editor, and
        // not on the grid itself. The walk up the parents recognises any of them.
        for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
            if (w == window->grid())
                inGrid = true;
        // The converted class name is a temporary that lives until the end of the full expression,
        // so its data stays valid during the printf. Storing the pointer first would leave it
        // dangling.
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
        // `inGrid` is part of the condition because a focus that never was in the grid would
        // otherwise count as having left it. A focus of null fails too: Tab has to arrive
        // somewhere.
        check(inGrid && focus && !stillInGrid, "Tab leaves the details grid");

        // The key is copied before Refresh, as the list and the student shown are filled again by
        // it and have to be compared with what was there before.
        const std::string shownBefore = window->shownKey().value_or("");
        clickScreen(ToolRect(window->mainToolBar(), 0, false));
        check(tree->GetItemText(tree->GetSelection()) == "room b", "Refresh keeps the class");
        check(list->GetItemCount() == 20, "Refresh lists the class again");
        check(window->shownKey().value_or("") == shownBefore, "Refresh keeps the student shown");
        const long selected = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        // Refresh may give the student another row, so the row is looked up through its key.
        // GetNextItem() returns -1 when nothing is selected, and that has to be ruled out before
        // the cast to an unsigned index.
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
                  // Armed before the keys are sent: Enter chooses the menu item, which opens the
                  // dialog in its own loop, and nothing after that keystroke can be relied on to
                  // run until the dialog closes. The 1500 ms cover the two key presses and the
                  // opening of the dialog.
                  later(1500, [this] { fillNewClass(); });
                  m_sim.Char(WXK_DOWN);
                  pump(200);
                  m_sim.Char(WXK_RETURN);
                  pump(200);
              });
        // The last argument of ToolRect() picks the tool's drop-down arrow; with false the click
        // goes to the tool itself. For Add the arrow opens the menu, while the tool starts a new
        // student, as editStudents() uses it.
        clickScreen(ToolRect(window->mainToolBar(), 3, true));
        pump(1500);
        check(m_dialogSeen, "the New Class dialog opened");
        const std::vector<wxString> after = childTexts(tree, tree->GetRootItem());
        // The dialog was given the name with blanks around it, "  Room D ", so this also checks
        // that the name is trimmed before it is stored.
        check(after == std::vector<wxString>{"Room A", "room b", "Room C", "Room D"},
              "the new class is in the tree: " + wxJoin(wxArrayString(after.size(), after.data()), ','));
        shot("8-new-class");

        // File values through the Edit tool's menu: a year typed as a word is refused, naming
        // the field, and a number is stored.
        later(1000,
              [this]
              {
                  // One press of Down has to reach File values. checkMenus() has found the class
                  // and student items disabled with All chosen, and GTK's menu keys pass over
                  // disabled items. Should another item be reached, fillFileValues() notices it by
                  // the dialog's title.
                  later(1500, [this] { fillFileValues(); });
                  m_sim.Char(WXK_DOWN);
                  pump(200);
                  m_sim.Char(WXK_RETURN);
                  pump(200);
              });
        clickScreen(ToolRect(window->mainToolBar(), 4, true));
        pump(1500);
        check(m_fileValuesDone, "the File Values dialog refused the word and took the number");
        if (!m_pick.empty())
            editStudents(window);

        // Printing the whole school: the tree has the focus with All selected.
        for (int opening = 1; opening <= 2; ++opening)
        {
            // The dialog is opened twice because the second opening shows what the first one
            // stored. `opening` is captured by value, so the callback keeps the number of the
            // round that set it up.
            clickItem(tree, tree->GetRootItem());
            later(1500, [this, opening] { opening == 1 ? drivePrintDialog() : reopenPrintDialog(); });
            clickScreen(ToolRect(window->mainToolBar(), 1, false));
            pump(1000);
        }
        check(m_printDialogDone, "the print dialog was driven to its end");
        check(m_printDialogReopened, "the print dialog opened a second time");
        // PW_CUPS_QUEUE tells that a print server with that queue is running; without it these
        // steps are left out. The whole school's document is moved away before the class is
        // printed, as the queue writes both to the same file name. explainUnprintable() comes last
        // because it takes the template and the server away for a while.
        if (std::getenv("PW_CUPS_QUEUE"))
        {
            // Print opened from one class prints the students of another as well.
            keepPrintedDocument();
            clickItem(tree, childNamed(tree, "Room A"));
            later(1500, [this] { driveClassPrint(); });
            clickScreen(ToolRect(window->mainToolBar(), 1, false));
            pump(1000);
            check(m_classPrintDone, "the print dialog opened from Room A was driven to its end");
            explainUnprintable(window);
        }
        clickScreen(ToolRect(m_helpToolBar(window), 1, false));
    }

    /// The items of the popup menu on the screen with whether each can be chosen (the menu's
    /// GTK widgets), in menu order.
    std::vector<std::pair<wxString, bool>> shownMenuItems()
    {
        std::vector<std::pair<wxString, bool>> items;
        // GTK shows a popup menu in a top-level window of its own, so it is found among these and
        // not inside the main window. The list is a fresh one and its links are freed below; the
        // windows stay GTK's.
        FxGList* windows = gtk_window_list_toplevels();
        for (FxGList* w = windows; w; w = w->next)
        {
            if (!gtk_widget_get_visible(w->data))
                continue;
            std::vector<void*> widgets;
            fxwtest::Collect(w->data, widgets);
            for (size_t i = 0; i < widgets.size(); ++i)
            {
                const std::string type = fxwtest::TypeName(widgets[i]);
                if (type.find("MenuItem") == std::string::npos || !gtk_widget_get_visible(widgets[i]))
                    continue;
                // An item's text is in a label inside it, taken here as the first label that
                // follows it in the collected order. Searching for "Label" in the type name also
                // finds GtkAccelLabel, the kind used for items with a shortcut.
                // gtk_label_get_text() leaves out the mnemonic underscore, so expected texts are
                // written without it.
                for (size_t j = i + 1; j < widgets.size(); ++j)
                    if (std::string(fxwtest::TypeName(widgets[j])).find("Label") != std::string::npos)
                    {
                        wxString label = wxString::FromUTF8(gtk_label_get_text(widgets[j]));
                        items.emplace_back(label, gtk_widget_get_sensitive(widgets[i]) != 0);
                        break;
                    }
            }
        }
        g_list_free(windows);
        return items;
    }
    using MenuStates = std::vector<std::pair<wxString, bool>>;
    /// Opens the drop-down menu of the tool (its arrow clicked), reads its items from the screen
    /// and closes it with Escape.
    MenuStates dropDownStates(wxToolBar* bar, int index, const char* shotName)
    {
        // Filled by reference from the timer. Should the click open no menu, the timer still fires
        // within the 1200 ms pumped below, before this local goes out of scope. Keep that pump
        // longer than the timer's 1000 ms.
        MenuStates states;
        later(1000,
              [this, &states, shotName]
              {
                  states = shownMenuItems();
                  shot(shotName, wxRect(mainWindow()->GetScreenPosition(), wxSize(850, 300)));
                  m_sim.Char(WXK_ESCAPE);
                  pump(200);
              });
        clickScreen(ToolRect(bar, index, true));
        pump(1200);
        return states;
    }
    void checkMenus(MainWindow* window, const wxString& when, const MenuStates& edit,
                    const MenuStates& remove, const MenuStates& help)
    {
        // Kept between calls so that the screenshots do not overwrite one another: the first call
        // writes 4-menu-1 to 4-menu-3, the second goes on with 4-menu-4.
        static int n = 0;
        const struct
        {
            wxToolBar* bar;
            int index;
            const MenuStates& expected;
        } menus[] = {{window->mainToolBar(), 4, edit},
                     {window->mainToolBar(), 5, remove},
                     {m_helpToolBar(window), 0, help}};
        for (const auto& menu : menus)
        {
            const std::string name = wxString::Format("4-menu-%d", ++n).ToStdString();
            const MenuStates shown = dropDownStates(menu.bar, menu.index, name.c_str());
            wxString seen;
            for (const auto& [label, enabled] : shown)
                seen += label + (enabled ? " (on), " : " (off), ");
            // A menu that showed nothing fails even if nothing was expected of it. Each expected
            // item must be there with the right state, while further items in the menu do not fail
            // the check; they can be read in the message.
            bool all = !shown.empty();
            for (const auto& [label, enabled] : menu.expected)
            {
                const auto found = std::find_if(shown.begin(), shown.end(),
                                                [&](const auto& item) { return item.first == label; });
                all = all && found != shown.end() && found->second == enabled;
            }
            check(all, "the menu " + when + ": " + seen);
        }
    }

    PrintDialog* printDialog() { return shownWindow<PrintDialog>(); }
    /// Clicks into the field, replaces its text by typing and leaves it with Tab.
    void typeInto(wxWindow* field, const char* text)
    {
        // The click gives the field the focus, and Ctrl+A selects the old text so that the first
        // character typed replaces it. Leaving the field with Tab belongs to the step, since the
        // callers read the layout straight afterwards and expect the value to be taken by then.
        clickCentre(field);
        m_sim.Char('a', wxMOD_CONTROL);
        pump(100);
        m_sim.Text(text);
        pump(300);
        m_sim.Char(WXK_TAB);
        pump(400);
    }
    /// The pixels of the preview's cell colour in the window, and the leftmost column holding one.
    std::pair<long, int> cellPixels(wxWindow* preview)
    {
        // Counted on the screen, so a preview that is covered or not yet painted gives {0, -1}.
        // The colour may be off by 6 over the three channels together: 234, 238, 238 is off by 2 +
        // 2 + 1 = 5 and counts, 232, 238, 238 is off by 7 and does not.
        const wxImage picture = grab(preview->GetScreenRect());
        long count = 0;
        int leftmost = -1;
        for (int y = 0; y < picture.GetHeight(); ++y)
            for (int x = 0; x < picture.GetWidth(); ++x)
                if (std::abs(picture.GetRed(x, y) - 236) + std::abs(picture.GetGreen(x, y) - 240) +
                        std::abs(picture.GetBlue(x, y) - 239) <=
                    6)
                {
                    ++count;
                    if (leftmost < 0 || x < leftmost)
                        leftmost = x;
                }
        return {count, leftmost};
    }
    // Runs from a timer inside the dialog's own loop and has to end by closing the dialog, or the
    // click in run() that opened it does not return. `m_printDialogDone` is set at the end of both
    // courses, with and without a print server, so an early return shows up as a failure in run().
    void drivePrintDialog()
    {
        PrintDialog* d = printDialog();
        if (!found(d, "the Print tool opened no print dialog"))
            return;
        pump(500);
        const bool cups = std::getenv("PW_CUPS_QUEUE") != nullptr;
        shot("10-print-dialog", d->GetScreenRect());
        if (cups)
        {
            wxComboBox* printers = d->printerBox();
            check(printers->FindString("Studio_PDF", true) != wxNOT_FOUND &&
                      printers->FindString("Office_PDF", true) != wxNOT_FOUND,
                  "the printers are listed from CUPS");
            check(printers->GetStringSelection() == std::getenv("PW_CUPS_QUEUE"),
                  "the default printer is chosen: " + printers->GetStringSelection());
            wxComboBox* papers = d->paperSizeBox();
            check(papers->GetCount() == 3 && papers->GetStringSelection() == "Letter",
                  wxString::Format("the printer's papers are listed (%u), Letter chosen: ",
                                   papers->GetCount()) +
                      papers->GetStringSelection());
            check(d->paperSourceBox()->GetCount() == 2, "the printer's two trays are listed");
        }
        else
            std::printf("no CUPS server: the printer checks are skipped\n");
        check(!d->printButton()->IsEnabled(), "Print is disabled until a template is chosen");
        check(d->templateList()->GetCount() == 1 && d->templateList()->GetString(0) == "Portrait card",
              "the export's template is listed");
        click(d->templateList(), wxPoint(30, 10));
        pump(500);
        check(d->templateList()->GetSelection() == 0, "the template is chosen");
        wxWindow* close = d->FindWindow(wxID_CANCEL);
        // The course without a print server ends in this branch, so `cups` is true in everything
        // below it. The later comparisons with `cups` then simply ask for an enabled Print button.
        if (!cups)
        {
            // No print server: nothing to choose and nothing to print, and the dialog says why.
            check(d->printerBox()->GetCount() == 0 &&
                      !d->FindWindow(PrintDialog::ID_PROPERTIES)->IsEnabled() &&
                      !d->paperSizeBox()->IsEnabled() && !d->paperSourceBox()->IsEnabled() &&
                      !d->printButton()->IsEnabled() &&
                      d->warningText()->GetLabel().EndsWith(" does not answer."),
                  "without a print server the printer's controls and Print are disabled: " +
                      d->warningText()->GetLabel());
            shot("11-no-printer", d->GetScreenRect());
            clickCentre(close);
            m_printDialogDone = true;
            return;
        }
        check(d->printButton()->IsEnabled(), "Print is enabled with a template and students");
        const std::pair<long, int> one = cellPixels(d->previews()->windows()[0]);
        check(one.first > 200,
              wxString::Format("the preview shows the template's cell (%ld pixels)", one.first));
        shot("11-template", d->GetScreenRect());

        // The notebook's pages are addressed by position: 0 holds the templates, 1 the layout, 2
        // the header, 3 the classes and students, 4 the sorting. A page inserted in between moves
        // these numbers here and in driveClassPrint().
        d->notebook()->SetSelection(1);
        pump(500);
        wxWindow* layoutPreview = d->previews()->windows()[1];
        const std::pair<long, int> before = cellPixels(layoutPreview);
        typeInto(d->field(PrintDialog::ID_ACROSS), "2");
        typeInto(d->field(PrintDialog::ID_DOWN), "2");
        const std::pair<long, int> four = cellPixels(layoutPreview);
        // These counts are also what keepPrintedDocument() reckons with, four students to a page,
        // and what reopenPrintDialog() expects to find stored.
        check(d->layout().settings().numAcross == 2 && d->layout().settings().numDown == 2,
              "2 across and 2 down are taken");
        // Four cells are asked to cover more than three times the pixels of the first layout, not
        // exactly four times, because cells need not be drawn in quite the same size. With 1000
        // pixels before, 3001 are enough.
        check(four.first > 3 * before.first,
              wxString::Format("the preview follows: 4 cells (%ld pixels against %ld)", four.first,
                               before.first));
        typeInto(d->field(PrintDialog::ID_LEFT), "0.5 in");
        typeInto(d->field(PrintDialog::ID_TOP), "1 in");
        const std::pair<long, int> moved = cellPixels(layoutPreview);
        // A twip is 1/1440 inch, so "0.5 in" becomes 720 and "1 in" becomes 1440. The unit is
        // typed along with the number, which keeps the result independent of the unit the dialog
        // shows by itself.
        check(d->layout().settings().leftMargin == 720 && d->layout().settings().topMargin == 1440,
              wxString::Format("the margins are taken in twips (%d, %d)", d->layout().settings().leftMargin,
                               d->layout().settings().topMargin));
        check(moved.second > four.second,
              wxString::Format("the preview's cells move right with the margin (%d to %d)", four.second,
                               moved.second));
        shot("12-layout-2x2", d->GetScreenRect());

        wxWindow* spin = d->FindWindow(PrintDialog::ID_ACROSS_SPIN);
        // GTK draws the spin button as "-" and "+" side by side.
        click(spin, wxPoint(spin->GetSize().GetWidth() * 3 / 4, spin->GetSize().GetHeight() / 2));
        // The click at three quarters of the width falls on "+", the one at a quarter on "-". On a
        // button 60 pixels wide that is x = 45 and x = 15.
        check(d->field(PrintDialog::ID_ACROSS)->GetValue() == "3" && d->layout().settings().numAcross == 3,
              "the spin's up arrow steps to 3: " + d->field(PrintDialog::ID_ACROSS)->GetValue());
        click(spin, wxPoint(spin->GetSize().GetWidth() / 4, spin->GetSize().GetHeight() / 2));
        check(d->field(PrintDialog::ID_ACROSS)->GetValue() == "2", "and its down arrow back to 2");
        // 2147483648 is one more than the largest 32-bit signed integer, so it must be refused as
        // a whole and not wrap round to a negative count. The field is emptied and the layout
        // holds 0.
        typeInto(d->field(PrintDialog::ID_ACROSS), "2147483648");
        check(d->field(PrintDialog::ID_ACROSS)->GetValue().empty() && d->layout().settings().numAcross == 0,
              "a count of 2^31 is refused and emptied");
        check(!d->printButton()->IsEnabled() && d->warningText()->GetLabel().empty(),
              "without a count Print is disabled and nothing is warned");
        shot("13-count-refused", d->GetScreenRect());
        typeInto(d->field(PrintDialog::ID_ACROSS), "2");
        check(d->printButton()->IsEnabled() == cups, "2 again enables Print");

        d->notebook()->SetSelection(2);
        pump(400);
        wxWindow* headerOn = d->FindWindow(PrintDialog::ID_HEADER_ON);
        // The click goes 8 pixels from the left edge, onto the check box itself. The header is
        // switched on before its text is typed into the field next to it.
        click(headerOn, wxPoint(8, headerOn->GetSize().GetHeight() / 2));
        wxWindow* header = d->FindWindow(PrintDialog::ID_HEADER);
        click(header, wxPoint(20, header->GetSize().GetHeight() / 2));
        m_sim.Text("Lincoln Elementary");
        pump(500);
        check(d->layout().settings().headerText == "Lincoln Elementary", "the header text is taken");
        shot("14-header", d->GetScreenRect());
        // No top margin for the header: a warning, and Print stays enabled.
        d->notebook()->SetSelection(1);
        pump(400);
        typeInto(d->field(PrintDialog::ID_TOP), "0");
        check(d->warningIcon()->IsShown() && !d->warningText()->GetLabel().empty() &&
                  d->printButton()->IsEnabled() == cups,
              "a top margin of 0 warns: " + d->warningText()->GetLabel());
        shot("14-warning", d->GetScreenRect());
        typeInto(d->field(PrintDialog::ID_TOP), "1 in");
        check(!d->warningIcon()->IsShown() && d->warningText()->GetLabel().empty(),
              "1 in clears the warning");

        // The main window's list was sorted by last name: the sorting labels say so.
        d->notebook()->SetSelection(4);
        pump(400);
        // GetLabel() returns the label with its `&` mnemonic marks, so they are part of the
        // expected texts. Sorting all students together is what the dialog starts with; class
        // first is chosen next and read back by reopenPrintDialog().
        check(d->sortClassFirstButton()->GetLabel() == "Sort by &class first, then last name" &&
                  d->sortAllButton()->GetLabel() == "Sort &all by last name" &&
                  d->sortAllButton()->GetValue(),
              "the sorting labels name the list's sort key: " + d->sortClassFirstButton()->GetLabel());
        shot("14-sorting", d->GetScreenRect());
        click(d->sortClassFirstButton(), wxPoint(8, d->sortClassFirstButton()->GetSize().GetHeight() / 2));
        check(d->sortClassFirstButton()->GetValue(), "class first is chosen");

        d->notebook()->SetSelection(3);
        pump(400);
        FoldersCtrl* classes = d->classTree();
        // The empty key stands for All, so this is the number of included students over the whole
        // school. It is taken before the boxes are touched and serves as the measure when All is
        // ticked again.
        const size_t everyone = d->subjects().includedOf("").size();
        const wxPoint box = checkBoxOf(classes, classes->GetRootItem());
        click(classes, box);
        check(d->subjects().includedOf("").empty() && !d->printButton()->IsEnabled(),
              "unchecking All excludes every student and disables Print");
        shot("15-none-included", d->GetScreenRect());
        // The student list sorts as the main window's: the current key's column flips the
        // direction, another column sorts by itself, and the sorting labels follow.
        const bool descending = d->subjects().descending();
        clickColumn(d->studentList(), 1);
        const std::vector<wxString> lastNames = columnTexts(d->studentList(), 1);
        // The old direction says which order to expect now. If it was descending, the list is now
        // ascending and the first name comes before the last, so both sides are true; if it was
        // ascending, both are false. The names at the two ends must differ for this.
        check(d->subjects().sortKey() == 2 && d->subjects().descending() != descending &&
                  (lastNames.front().CmpNoCase(lastNames.back()) < 0) == descending,
              "a click on Last name flips the direction: " + lastNames.front() + " ... " + lastNames.back());
        clickColumn(d->studentList(), 0);
        check(d->subjects().sortKey() == 1 && d->sortAllButton()->GetLabel() == "Sort &all by first name",
              "a click on First name sorts by it: " + d->sortAllButton()->GetLabel());
        // The same point is clicked again: the tree has neither moved nor scrolled since it was
        // worked out. The tick has to come back before printing, as the number of included
        // students is taken from it.
        click(classes, box);
        check(d->subjects().includedOf("").size() == everyone && d->printButton()->IsEnabled() == cups,
              "checking All includes every student again");
        if (cups)
        {
            // The printer's own options: A4 chosen in the first box (it has the focus), then OK.
            bool optionsSeen = false;
            later(1500,
                  [this, &optionsSeen]
                  {
                      // The options dialog is found by the end of its title, because the printer's
                      // name stands before it. If none is shown, the callback returns with
                      // `optionsSeen` still false, and the check after the click reports it.
                      wxDialog* options = nullptr;
                      for (wxWindow* w : wxTopLevelWindows)
                          if (auto* dialog = dynamic_cast<wxDialog*>(w);
                              dialog && dialog->IsShown() && dialog->GetTitle().EndsWith(" Properties"))
                              options = dialog;
                      if (!options)
                          return;
                      optionsSeen = true;
                      m_sim.Select("A4");
                      pump(400);
                      shot("15-printer-options", options->GetScreenRect());
                      wxWindow* ok = options->FindWindow(wxID_OK);
                      clickCentre(ok);
                  });
            wxWindow* properties = d->FindWindow(PrintDialog::ID_PROPERTIES);
            clickCentre(properties);
            pump(1500);
            check(optionsSeen, "Properties... opens the printer's options");
            check(d->paperSizeBox()->GetStringSelection() == "A4" &&
                      d->layout().metrics().paper == (folidex::PixelRect{0, 0, 4958, 7017}),
                  "A4 chosen there becomes the paper: " + d->paperSizeBox()->GetStringSelection());
            // Remembered for keepPrintedDocument(), which works out the number of pages from it,
            // and printed for the test. It is read just before the click, with A4 and all students
            // in place, so that it describes the document that is sent.
            m_printedStudents = d->subjects().includedOf("").size();
            std::printf("printed key=%zu\n", m_printedStudents);
            click(d->printButton(), wxPoint(10, 10));
            pump(1500);
            check(printDialog() == d, "the dialog stays open after printing");
        }
        clickCentre(close);
        m_printDialogDone = true;
    }
    /// The document of the whole school, once the queue has written all its pages, is kept as
    /// "<queue>-all.pdf" for the test: the next print replaces the queue's file.
    void keepPrintedDocument()
    {
        const std::string file = std::string(std::getenv("PW_CUPS_OUT")) + "/" + std::getenv("PW_CUPS_QUEUE");
        // Four students go on a page, and adding 3 before the division rounds up: 60 students give
        // 63 / 4 = 15 pages, 61 give 64 / 4 = 16. The pattern is anchored at both ends, so 15 does
        // not match a count of 150. A document that is still being written fails in pdfinfo or in
        // grep and is asked for again.
        const std::string pages = "pdfinfo '" + file + ".pdf' 2>/dev/null | grep -q '^Pages: *" +
                                  std::to_string((m_printedStudents + 3) / 4) + "$'";
        // Printing goes on in the queue after the dialog has closed, so the file is polled, up to
        // 200 times with 100 ms between. If it never gets its pages, the loop simply ends and the
        // rename decides about the check.
        for (int i = 0; i < 200 && std::system(pages.c_str()) != 0; ++i)
            pump(100);
        check(std::rename((file + ".pdf").c_str(), (file + "-all.pdf").c_str()) == 0,
              "the whole school's document was printed");
    }
    /// The time from `clock`'s start until the next message box shows, its text, and the box
    /// answered with Enter after a screenshot.
    void timeMessageBox(const wxStopWatch& clock, long& after, wxString& text, const char* shotName,
                        int tries = 300)
    {
        // Looks every 50 ms and arms itself again until a box shows or the tries run out, about 15
        // seconds with 300 of them. `clock`, `after` and `text` are held by reference from one
        // round to the next, so they must outlive the polling. When no box comes, `after` and
        // `text` keep the values the caller gave them.
        later(50,
              [this, &clock, &after, &text, shotName, tries]
              {
                  if (!gtkWindowShown("GtkMessageDialog"))
                  {
                      if (tries > 0)
                          timeMessageBox(clock, after, text, shotName, tries - 1);
                      return;
                  }
                  // Read before the pump, so the 800 ms given to the box for painting are not
                  // counted as time the program took.
                  after = clock.Time();
                  pump(800);
                  text = messageBoxText();
                  shot(shotName, wxRect(0, 0, 1280, 1024));
                  m_sim.Char(WXK_RETURN);
                  pump(300);
              });
    }
    /// Opens the print dialog with All chosen and hands it to `look` once it is shown.
    void withPrintDialog(MainWindow* window, int wait, const std::function<void(PrintDialog*)>& look)
    {
        // `look` runs inside the dialog's loop and need not close the dialog; that is done after
        // it returns. The dialog is looked for once, `wait` milliseconds after the timer is set,
        // and `seen` stays false if it is not up by then. The caller with the silent print server
        // passes a longer wait than the one without templates.
        FoldersCtrl* tree = window->tree();
        bool seen = false;
        clickItem(tree, tree->GetRootItem());
        later(wait,
              [this, look, &seen]
              {
                  if (PrintDialog* d = printDialog())
                  {
                      seen = true;
                      look(d);
                      wxWindow* close = d->FindWindow(wxID_CANCEL);
                      clickCentre(close);
                  }
              });
        clickScreen(ToolRect(window->mainToolBar(), 1, false));
        pump(1000);
        check(seen, "the print dialog opened");
    }
    /// The dialog says why nothing can be printed: no template in the templates folder, a print
    /// server that does not answer.
    void explainUnprintable(MainWindow* window)
    {
        const std::filesystem::path templates = window->db().templatesDir();
        // mkdtemp() writes the name it made into this buffer, so it must be a writable array and
        // not a pointer to a literal.
        char aside[] = "/tmp/folidex-aside-XXXXXX";
        const std::filesystem::path kept = ::mkdtemp(aside);
        // The template is moved aside, not deleted. std::filesystem::rename() does not copy from
        // one file system to another, so the export folder has to be on the same one as /tmp.
        std::filesystem::rename(templates / "Portrait card.pit", kept / "Portrait card.pit");
        withPrintDialog(window, 1500,
                        [this, templates](PrintDialog* d)
                        {
                            const wxString said = d->warningText()->GetLabel();
                            check(d->templateList()->GetCount() == 0 && !d->printButton()->IsEnabled() &&
                                      d->warningIcon()->IsShown() &&
                                      said == "There are no templates to print in the folder " +
                                                  wxString::FromUTF8(templates.string()) + ".",
                                  "without a template the dialog says so, naming the folder: " + said);
                            shot("25-no-templates", d->GetScreenRect());
                        });
        // Put back before the silent server is tried: the next check compares the whole warning
        // text, and it must be the one about the server and not the one about templates.
        std::filesystem::rename(kept / "Portrait card.pit", templates / "Portrait card.pit");
        std::filesystem::remove_all(kept);

        char folder[] = "/tmp/folidex-silent-XXXXXX";
        const std::string silent = std::string(::mkdtemp(folder)) + "/cups.sock";
        const int fd = ListeningSocket(silent);
        // CUPS_SERVER must be set whenever PW_CUPS_QUEUE is, because a std::string cannot be made
        // from the null that getenv() gives for a missing variable. The value is a copy, as
        // setenv() may replace what the pointer refers to.
        const std::string server = std::getenv("CUPS_SERVER");
        ::setenv("CUPS_SERVER", silent.c_str(), 1);
        // libcups reads the variable when it first needs a server and then keeps the name,
        // separately for each thread. This thread has talked to CUPS before, so it has to be told
        // directly; the variable reaches threads that start later. Both are set back together
        // below.
        cupsSetServer(silent.c_str());
        withPrintDialog(window, 6000,
                        [this, silent](PrintDialog* d)
                        {
                            const wxString said = d->warningText()->GetLabel();
                            check(d->printerBox()->GetCount() == 0 && !d->printButton()->IsEnabled() &&
                                      d->warningIcon()->IsShown() &&
                                      said == "The print server " + silent + " does not answer.",
                                  "with the print server silent the dialog says why Print is disabled: " +
                                      said);
                            shot("26-server-silent", d->GetScreenRect());
                        });
        ::setenv("CUPS_SERVER", server.c_str(), 1);
        cupsSetServer(server.c_str());
        ::close(fd);
        // Removes the socket's file along with the folder made for it, after the descriptor is
        // closed and the server name is restored.
        std::filesystem::remove_all(std::filesystem::path(silent).parent_path());
    }
    // Runs from a timer inside the print dialog opened with Room A chosen. The same dialog is
    // printed from three times: cancelled against a silent server, left to give up against it, and
    // at last with the real server back. `m_classPrintDone` is set after the third and tells run()
    // that no early return was taken.
    void driveClassPrint()
    {
        PrintDialog* d = printDialog();
        if (!found(d, "the Print tool opened no print dialog from Room A"))
            return;
        pump(500);
        d->notebook()->SetSelection(0);
        pump(400);
        click(d->templateList(), wxPoint(30, 10));
        d->notebook()->SetSelection(3);
        pump(400);
        FoldersCtrl* classes = d->classTree();
        const wxTreeItemId roomB = childNamed(classes, "room b");
        clickItem(classes, roomB);
        const std::string keyB = classes->selectedKey().value_or("");
        // Included and excluded students together make up the class, whatever is ticked, so the
        // sum can be compared with the rows of the list. It is taken before room b is ticked and
        // is what the included count must reach afterwards.
        const size_t roomBStudents =
            d->subjects().excludedOf(keyB).size() + d->subjects().includedOf(keyB).size();
        check(!keyB.empty() && roomBStudents > 0 && d->studentList()->GetItemCount() == long(roomBStudents) &&
                  d->subjects().includedOf(keyB).empty(),
              wxString::Format("Print from Room A lists the %zu students of room b, none ticked (%d rows)",
                               roomBStudents, d->studentList()->GetItemCount()));
        shot("21-other-class", d->GetScreenRect());
        click(classes, checkBoxOf(classes, roomB));
        check(d->subjects().includedOf(keyB).size() == roomBStudents && d->printButton()->IsEnabled(),
              "ticking room b includes its students");
        // Counts Room A, ticked from the start, and room b, ticked just now. It is printed as the
        // "classprint" line once the real server is back, for the test to compare with the
        // document.
        const size_t included = d->subjects().includedOf("").size();

        // A print server that does not answer, as a stopped cupsd: it takes the connection and
        // never reads it. The run goes on a thread of its own: Cancel ends it at once.
        char folder[] = "/tmp/folidex-silent-XXXXXX";
        const std::string silent = std::string(::mkdtemp(folder)) + "/cups.sock";
        const int fd = ListeningSocket(silent);
        check(fd >= 0, "a print server that does not answer");
        // Here the variable alone is changed, without cupsSetServer(): the print run has a thread
        // of its own, which takes the server name from the environment when it first uses CUPS.
        const std::string server = std::getenv("CUPS_SERVER");
        ::setenv("CUPS_SERVER", silent.c_str(), 1);
        // -1 stands for a run that was not cancelled. It remains if the progress dialog was not
        // found or was still open after five seconds, and the check on the time then fails.
        long cancelledAfter = -1;
        bool repainted = false;
        // Armed before the click on Print. It fires in the progress dialog's loop, while the click
        // below has not returned, so capturing the locals by reference holds.
        later(1000,
              [&]
              {
                  wxDialog* progress = nullptr;
                  for (wxWindow* w : wxTopLevelWindows)
                      if (auto* dialog = dynamic_cast<wxDialog*>(w);
                          dialog && dialog->IsShown() && dialog->GetTitle() == "Printing")
                          progress = dialog;
                  if (!progress)
                      return;
                  // The print dialog under it repaints while the server is silent.
                  d->Refresh();
                  pump(300);
                  const wxImage painted = grab(d->GetScreenRect());
                  std::set<unsigned long> colours;
                  for (int y = 0; painted.IsOk() && y < painted.GetHeight(); y += 2)
                      for (int x = 0; x < painted.GetWidth(); x += 2)
                          colours.insert((unsigned long)painted.GetRed(x, y) << 16 |
                                         (unsigned long)painted.GetGreen(x, y) << 8 | painted.GetBlue(x, y));
                  // Every second pixel in both directions is enough to tell a painted dialog from
                  // an empty one. An area filled with one colour stays far below the limit of 8; a
                  // failed grab leaves the set empty.
                  repainted = colours.size() > 8;
                  shot("22-printing", wxRect(d->GetScreenPosition(), d->GetSize()));
                  wxWindow* cancelButton = progress->FindWindow(wxID_CANCEL);
                  m_sim.MouseMove(cancelButton->ClientToScreen(centreOf(wxRect(cancelButton->GetSize()))));
                  pump(100);
                  // The clock starts after the mouse is on the button, so it measures the time
                  // from the click until the dialog is no longer modal. The loop pumps events so
                  // the click can be handled, and gives up after 5000 ms.
                  wxStopWatch clock;
                  m_sim.MouseClick();
                  while (progress->IsModal() && clock.Time() < 5000)
                      pump(20);
                  cancelledAfter = progress->IsModal() ? -1 : clock.Time();
              });
        click(d->printButton(), wxPoint(10, 10));
        pump(1500);
        check(repainted, "the print dialog repaints while the print server is silent");
        check(cancelledAfter >= 0 && cancelledAfter < 1000 && d->lastPrintCancelled() &&
                  d->lastError().empty(),
              wxString::Format("Cancel ends the run within a second (%ld ms), without a message",
                               cancelledAfter));

        // Left alone, the run says that the server does not answer, naming it, within seconds.
        wxStopWatch clock;
        long saidAfter = -1;
        wxString said;
        timeMessageBox(clock, saidAfter, said, "23-server-does-not-answer");
        click(d->printButton(), wxPoint(10, 10));
        // Waits on the text and not on the time, because timeMessageBox() fills the time first and
        // the text 800 ms later. When `said` is no longer empty, both are there. The loop ends
        // after about ten seconds if no box comes.
        for (int i = 0; i < 100 && said.empty(); ++i)
            pump(100);
        check(said.Contains("The print server " + silent + " does not answer.") && saidAfter > 0 &&
                  saidAfter < 6000,
              wxString::Format("Print says the server does not answer after %ld ms: ", saidAfter) + said);
        ::setenv("CUPS_SERVER", server.c_str(), 1);
        ::close(fd);
        std::filesystem::remove_all(std::filesystem::path(silent).parent_path());

        // The server answers again: Room A and room b are printed.
        std::printf("classprint key=%zu\n", included);
        click(d->printButton(), wxPoint(10, 10));
        pump(2000);
        check(d->lastError().empty() && !d->lastPrintCancelled(),
              "Room A and room b are printed: " + d->lastError());
        wxWindow* close = d->FindWindow(wxID_CANCEL);
        clickCentre(close);
        m_classPrintDone = true;
    }
    // Checks what the first opening stored, so it depends on the last values drivePrintDialog()
    // left in the fields: 2 by 2, margins of 0.5 and 1 inch, class first. A change there has to be
    // followed here.
    void reopenPrintDialog()
    {
        PrintDialog* d = printDialog();
        if (!found(d, "the print dialog did not open again"))
            return;
        pump(500);
        wxWindow* close = d->FindWindow(wxID_CANCEL);
        m_printDialogReopened = true;
        if (!std::getenv("PW_CUPS_QUEUE"))
        {
            // Without a printer nothing but the printer's name (none) was stored.
            clickCentre(close);
            return;
        }
        check(d->field(PrintDialog::ID_ACROSS)->GetValue() == "2" &&
                  d->field(PrintDialog::ID_DOWN)->GetValue() == "2",
              "the counts are read back");
        // The expected text is made with the program's own formatter from the twips and the
        // dialog's unit, so the check holds whether the dialog shows inches or not.
        check(d->field(PrintDialog::ID_LEFT)->GetValue() == folidex::FormatMeasurement(720, d->inches()) &&
                  d->field(PrintDialog::ID_TOP)->GetValue() == folidex::FormatMeasurement(1440, d->inches()),
              "the margins are read back: " + d->field(PrintDialog::ID_LEFT)->GetValue() + " " +
                  d->field(PrintDialog::ID_TOP)->GetValue());
        check(d->printerBox()->GetStringSelection() == std::getenv("PW_CUPS_QUEUE"),
              "the printer is read back");
        check(d->sortClassFirstButton()->GetValue(), "class first is read back");
        shot("16-reopened", d->GetScreenRect());
        clickCentre(close);
    }

    void fillFileValues()
    {
        EditFolderDlg* dialog = newestWindow<EditFolderDlg>();
        // The same dialog class serves for classes and for the file. The one for File Values has
        // no control for a name, and that together with the title tells them apart.
        if (!dialog || dialog->GetTitle() != "File Values" || dialog->nameControl())
        {
            fail("no File Values dialog");
            return;
        }
        DetailsGrid* grid = dialog->grid();
        check(grid->GetTable()->GetValue(1, 0) == "2026",
              "the dialog shows the year: " + grid->GetTable()->GetValue(1, 0));
        // Typing on a chosen cell opens its editor with the old value replaced, and Enter puts the
        // text into the table. The cell's place is worked out anew each time, in case the grid has
        // moved.
        auto typeIntoYear = [&](const char* text)
        {
            wxRect cell = grid->CellToRect(1, 0);
            click(grid->GetGridWindow(), centreOf(cell));
            m_sim.Text(text);
            pump(300);
            m_sim.Char(WXK_RETURN);
            pump(300);
        };
        wxWindow* ok = dialog->FindWindow(wxID_OK);
        const wxPoint okCentre = centreOf(wxRect(ok->GetSize()));
        typeIntoYear("twelve");
        bool warned = false;
        // The refusal is a message box with a loop of its own, opened by the click on OK. The
        // timer that answers it has to be armed first, and it sets `warned` by reference while
        // that click is being handled.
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
        // Set last, after the second OK, so it stays false if the dialog was not the expected one
        // or if the word was accepted without a warning.
        m_fileValuesDone = warned;
    }
    // A method in spite of its prefix. The bar is looked up by its ID, and the result is null if
    // the window found is not a tool bar.
    wxToolBar* m_helpToolBar(MainWindow* window)
    {
        return wxDynamicCast(window->FindWindow(MainWindow::ID_TOOLBAR_HELP), wxToolBar);
    }

    void fillNewClass()
    {
        // The blanks around the name are there on purpose: run() expects "Room D" without them in
        // the tree.
        EditFolderDlg* dialog = typeClassName("  Room D ");
        if (!dialog)
            return;
        m_dialogSeen = dialog->GetTitle() == "New Class";
        wxRect cell = dialog->grid()->CellToRect(0, 0);
        click(dialog->grid()->GetGridWindow(), centreOf(cell));
        m_sim.Text("Mr Day");
        pump(300);
        m_sim.Char(WXK_RETURN);
        pump(300);
        shot("7-new-class-dialog", dialog->GetScreenRect());
        wxWindow* ok = dialog->FindWindow(wxID_OK);
        clickCentre(ok);
    }

    /// Answers the message box that the next step opens with Enter (its default button) after
    /// a screenshot; its text goes to `text`.
    void answerMessageBox(const char* shotName, wxString& text)
    {
        whenShown("GtkMessageDialog",
                  [this, shotName, &text]
                  {
                      text = messageBoxText();
                      shot(shotName, wxRect(0, 0, 1280, 1024));
                      m_sim.Char(WXK_RETURN);
                      pump(300);
                  });
    }
    void clickRow(SubjectsCtrl* list, long index)
    {
        wxRect row;
        list->GetItemRect(index, row);
        clickIn(list, row);
        pump(300);
    }
    void typeIntoCell(DetailsGrid* grid, int row, const char* text)
    {
        const wxRect cell = grid->CellToRect(row, 0);
        clickIn(grid->GetGridWindow(), cell);
        m_sim.Text(text);
        pump(300);
        // Enter closes the editor and commits the text. typedTextIsAskedFor() leaves this key out
        // on purpose, to test text that is still in the editor.
        m_sim.Char(WXK_RETURN);
        pump(300);
    }
    /// Select student's image file, the file's path typed into the file dialog.
    void chooseImageFile(MainWindow* window, const wxString& path, const char* shotName)
    {
        whenShown("GtkFileChooserDialog",
                  [this, path, shotName]
                  {
                      // Ctrl+L opens the location entry of GTK's file dialog, so that the path can
                      // be typed whole instead of being clicked together from folders.
                      m_sim.Char('l', wxMOD_CONTROL);
                      pump(400);
                      m_sim.Text(path.utf8_str().data());
                      pump(400);
                      shot(shotName, wxRect(0, 0, 1280, 1024));
                      m_sim.Char(WXK_RETURN);
                      pump(300);
                  });
        clickScreen(ToolRect(window->imageToolBar(), 1, false));
        pump(2500);
    }
    /// Drags a list row onto a tree item with the real mouse (Ctrl held for a copy). The drag runs
    /// a loop of its own: every move after the press comes from a timer of its own.
    void dragRow(SubjectsCtrl* list, long index, FoldersCtrl* tree, const wxTreeItemId& target, bool copy)
    {
        // The target item has to be visible in the tree, as the drop goes to the middle of its
        // rectangle. Both ends are turned into screen coordinates before the mouse is pressed,
        // because the list may change once the drop is done.
        wxRect row, item;
        list->GetItemRect(index, row);
        tree->GetBoundingRect(target, item, true);
        const wxPoint from =
            list->ClientToScreen(row.GetPosition() + wxSize(row.GetWidth() / 3, row.GetHeight() / 2));
        const wxPoint to = tree->ClientToScreen(centreOf(item));
        if (copy)
            m_sim.KeyDown(WXK_CONTROL);
        m_sim.MouseMove(from);
        pump(200);
        m_sim.MouseDown();
        const int steps = 16;
        // The timers start together after the press, so move i comes at 100 + 80 * i ms and the
        // sixteenth at 1380 ms. Many small moves are made because a drag starts only after the
        // pointer has moved some way with the button down, and the tree has to see it arrive.
        for (int i = 1; i <= steps; ++i)
            later(100 + 80 * i,
                  [this, from, to, i] {
                      // Multiplying before dividing keeps the integer steps even: over a distance
                      // of 200 the fourth move is at 200 * 4 / 16 = 50. The sixteenth lands
                      // exactly on the target, without a rounding error.
                      m_sim.MouseMove(from +
                                      wxPoint((to.x - from.x) * i / steps, (to.y - from.y) * i / steps));
                  });
        // One more pixel of movement at 1780 ms, with the pointer already resting on the item,
        // gives the drop target another motion event before the button is released at 2180 ms.
        later(100 + 80 * steps + 400, [this] { m_sim.MouseMove(wxGetMousePosition() + wxPoint(1, 0)); });
        later(100 + 80 * steps + 800, [this] { m_sim.MouseUp(); });
        // Lasts 3880 ms, so it covers the release and leaves 1700 ms for the drop to be carried
        // out. Ctrl is let go only after that, as the choice between copy and move depends on it
        // being held at the drop.
        pump(100 + 80 * steps + 2500);
        if (copy)
            m_sim.KeyUp(WXK_CONTROL);
        pump(300);
    }
    // Counts entries of the images folder whose name starts with "~", the mark of a picture that
    // waits to be saved. The checks expect 0 after a refused file and after a finished save.
    size_t pendingFiles(const DbInterface& db)
    {
        size_t count = 0;
        wxDir dir(FromUtf8(db.imagesDir()));
        wxString name;
        for (bool more = dir.GetFirst(&name, "~*"); more; more = dir.GetNext(&name))
            ++count;
        return count;
    }

    // The counts follow from one another. Room b goes from 20 to 19 by the move and stays there
    // with the copy; Room C goes from 20 to 22 by the two drops, to 23 with the new student and
    // back to 22 when that one is deleted. The total is 60 again at the end, which the printing
    // stage builds on.
    void editStudents(MainWindow* window)
    {
        FoldersCtrl* tree = window->tree();
        SubjectsCtrl* list = window->list();
        ToolBar* tools = window->imageToolBar();
        clickItem(tree, childNamed(tree, "Room A"));
        clickRow(list, 0);
        const std::string edited = window->shownKey().value_or("");
        check(!edited.empty(), "a student of Room A is shown");
        std::printf("edited key=%s\n", edited.c_str());
        typeIntoCell(window->grid(), 1, "Zed");
        check(tools->GetToolEnabled(MainWindow::ID_SAVE) &&
                  tools->GetToolEnabled(MainWindow::ID_CANCEL_CHANGES),
              "an edited first name enables Save and Cancel");

        // A file that is no picture: the message, and nothing pending.
        const ImagePtr before = window->editor().image();
        wxString refused;
        // Two watchers are armed in turn, this one for the message box and the one in
        // chooseImageFile() for the file dialog. They wait for different window types, so the
        // order in which they are set does not mix them up.
        answerMessageBox("11-not-a-picture", refused);
        chooseImageFile(window, m_pick + "/notes.jpg", "10-file-dialog");
        pump(2500);
        check(refused.Contains("That doesn't look like a valid image file."),
              "a text file is refused: " + refused);
        // The pointers are compared, not the pixels: the editor must still hold the very same
        // image object. The opposite comparison further down shows that the good file did replace
        // it.
        check(window->editor().image() == before && pendingFiles(window->db()) == 0,
              "the refused file leaves the picture and no file behind");

        chooseImageFile(window, m_pick + "/portrait.jpg", "12-file-dialog");
        check(window->editor().image() != before &&
                  window->imagePane()->image() == window->editor().image() &&
                  (window->editor().edits().modified & RecordEdits::NewImage),
              "the chosen picture is shown and waits to be saved");
        shot("13-picture-chosen");

        // Another class: the save prompt, answered Yes.
        wxString prompt;
        answerMessageBox("14-save-prompt", prompt);
        clickItem(tree, childNamed(tree, "room b"));
        pump(2000);
        check(prompt.Contains("Do you want to save your changes?"), "choosing another class asks: " + prompt);
        check(tree->GetItemText(tree->GetSelection()) == "room b" && list->GetItemCount() == 20,
              "the other class is listed after the save");
        check(pendingFiles(window->db()) == 0, "the saved picture left no temporary file");
        shot("15-saved");

        // Dragged onto Room C: moved; with Ctrl: copied.
        const wxTreeItemId roomC = childNamed(tree, "Room C");
        // Copied before the drag, because row 0 holds another student once this one has left the
        // class. The key then also serves to show that it is no longer among the rows.
        const std::string moved = window->rowKeys()[0];
        dragRow(list, 0, tree, roomC, false);
        std::printf("moved key=%s\n", moved.c_str());
        check(list->GetItemCount() == 19 && std::find(window->rowKeys().begin(), window->rowKeys().end(),
                                                      moved) == window->rowKeys().end(),
              wxString::Format("the dragged student left room b (%d rows)", list->GetItemCount()));
        shot("16-moved");
        const std::string copied = window->rowKeys()[0];
        dragRow(list, 0, tree, roomC, true);
        std::printf("copied key=%s\n", copied.c_str());
        check(list->GetItemCount() == 19 && window->rowKeys()[0] == copied,
              "the student dragged with Ctrl stays in room b");
        clickItem(tree, roomC);
        check(list->GetItemCount() == 22,
              wxString::Format("Room C lists the moved and the copied student (%d)", list->GetItemCount()));
        shot("17-room-c");

        // A new student through Add, saved twice from the same view: one student, selected.
        clickScreen(ToolRect(window->mainToolBar(), 3, false));
        check(window->shownKey() && window->shownKey()->empty(), "Add starts a new student");
        // Typed without a click first, so this relies on Add putting the cursor into the last-name
        // cell by itself.
        m_sim.Text("Newkid");
        pump(300);
        m_sim.Char(WXK_RETURN);
        pump(300);
        clickScreen(ToolRect(tools, 3, false));
        const std::string added = window->shownKey().value_or("");
        const long addedRow = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        check(
            list->GetItemCount() == 23 && !added.empty() && addedRow >= 0 &&
                window->rowKeys()[size_t(addedRow)] == added,
            wxString::Format("the saved new student is listed and selected (%d rows)", list->GetItemCount()));
        std::printf("new key=%s\n", added.c_str());
        typeIntoCell(window->grid(), 1, "Nia");
        clickScreen(ToolRect(tools, 3, false));
        // The row count and the key must both stay as they were. A save that still took the
        // student for a new one would make it 24 rows and another key.
        check(list->GetItemCount() == 23 && window->shownKey().value_or("") == added,
              "a second save updates the new student instead of adding one");
        shot("18-new-student");
        // Delete student through the Delete tool, answered Yes.
        wxString question;
        answerMessageBox("18-delete-question", question);
        clickScreen(ToolRect(window->mainToolBar(), 5, false));
        pump(1500);
        check(question.Contains("Permanently delete this student from the database?"),
              "Delete asks: " + question);
        check(list->GetItemCount() == 22 && !window->shownKey(),
              "the student is deleted and no longer shown");

        // A read-only export folder: the change and the picture are refused with a message;
        // what was saved stays.
        const std::string images = window->db().imagesDir();
        // The immutable attribute stops entries from being created, renamed or removed in these
        // folders, for root as well, which plain permissions would not do. Setting it needs the
        // matching privilege and a file system that knows the attribute, so the result of the
        // command is checked.
        const std::string readOnly = "chattr +i '" + m_folder.ToStdString() + "' '" + images + "'";
        check(std::system(readOnly.c_str()) == 0, "the export folder is made read-only");
        clickRow(list, 1);
        std::printf("readonly key=%s\n", window->shownKey().value_or("").c_str());
        typeIntoCell(window->grid(), 1, "Ro");
        wxString refusedSave, refusedPicture;
        answerMessageBox("19-read-only-save", refusedSave);
        clickScreen(ToolRect(tools, 3, false));
        pump(1500);
        check(!refusedSave.empty() && window->modified(),
              "Save in a read-only folder says why and keeps the change: " + refusedSave);
        answerMessageBox("20-read-only-picture", refusedPicture);
        chooseImageFile(window, m_pick + "/portrait.jpg", "20-file-dialog");
        pump(2500);
        check(!refusedPicture.empty(), "a picture in a read-only folder is refused: " + refusedPicture);
        clickScreen(ToolRect(tools, 4, false));
        check(!window->modified(), "Cancel drops the refused change");
        // Has to be undone before going on: the typed-text steps that follow save again, and a
        // folder still marked immutable could not be cleaned up after the test.
        const std::string writable = "chattr -i '" + m_folder.ToStdString() + "' '" + images + "'";
        check(std::system(writable.c_str()) == 0, "the export folder is writable again");
        typedTextIsAskedFor(window);
    }

    /// Clicks the button of the message box on the screen that shows `label`; false when none.
    bool clickMessageBoxButton(const wxString& label)
    {
        // The button is recognised by a label somewhere inside it, compared with its mnemonic
        // underscore already removed, so "Yes" matches a button written "_Yes". The button and its
        // box are kept so that the list of windows can be freed before the click.
        void* target = nullptr;
        void* box = nullptr;
        FxGList* windows = gtk_window_list_toplevels();
        for (FxGList* w = windows; w && !target; w = w->next)
        {
            if (!gtk_widget_get_visible(w->data) ||
                std::string(fxwtest::TypeName(w->data)) != "GtkMessageDialog")
                continue;
            std::vector<void*> widgets;
            fxwtest::Collect(w->data, widgets);
            for (size_t i = 0; i < widgets.size() && !target; ++i)
                if (std::string(fxwtest::TypeName(widgets[i])) == "GtkButton")
                {
                    std::vector<void*> inside;
                    fxwtest::Collect(widgets[i], inside);
                    for (void* widget : inside)
                        if (std::string(fxwtest::TypeName(widget)) == "GtkLabel" &&
                            wxString::FromUTF8(gtk_label_get_text(widget)) == label)
                        {
                            target = widgets[i];
                            box = w->data;
                        }
                }
        }
        g_list_free(windows);
        if (!target)
            return false;
        clickWidget(target, box);
        return true;
    }
    /// Answers the message box that the next step opens with the button of that label after a
    /// screenshot; its text goes to `text`.
    void answerMessageBoxWith(const char* button, const char* shotName, wxString& text)
    {
        whenShown("GtkMessageDialog",
                  [this, button, shotName, &text]
                  {
                      text = messageBoxText();
                      shot(shotName, wxRect(0, 0, 1280, 1024));
                      if (!clickMessageBoxButton(button))
                          fail(wxString("the message box has no button ") + button);
                  });
    }
    /// Text typed into a details cell and left in its editor (no Enter) is offered for saving
    /// when the user goes to another student, another class or Refresh: Yes stores it, No drops
    /// it. The first key typed enables Save. Each student's key and text are printed ("typed
    /// key=... stored=1 text=...") for the test to read them back.
    void typedTextIsAskedFor(MainWindow* window)
    {
        FoldersCtrl* tree = window->tree();
        SubjectsCtrl* list = window->list();
        DetailsGrid* grid = window->grid();
        ToolBar* tools = window->imageToolBar();
        clickItem(tree, childNamed(tree, "Room A"));
        // The lambdas refer to the locals above and are called within this method. Row 6 is a way
        // out for the student case because that case edits rows 1 and 2, so the click always goes
        // to another student.
        const struct
        {
            const char* way;
            std::function<void()> leave;
        } ways[] = {
            {"student", [&] { clickRow(list, 6); }},
            {"class", [&] { clickItem(tree, childNamed(tree, "room b")); }},
            {"refresh", [&] { clickScreen(ToolRect(window->mainToolBar(), 0, false)); }},
        };
        int n = 0;
        for (const auto& way : ways)
            for (const char* answer : {"Yes", "No"})
            {
                // Runs from 1 to 6 over the three ways and two answers, and picks the row as well
                // as the text. Each round therefore has a student of its own: Typed1 and Typed2
                // for the student case, Typed3 and Typed4 for the class, Typed5 and Typed6 for
                // Refresh.
                ++n;
                // The class case ends in room b after a successful round, so Room A is chosen
                // again when needed. The other two ways stay in Room A, and a further click there
                // would be an extra step.
                if (tree->GetItemText(tree->GetSelection()) != "Room A")
                    clickItem(tree, childNamed(tree, "Room A"));
                clickRow(list, n);
                const std::string key = window->shownKey().value_or("");
                const wxString typed = wxString::Format("Typed%d", n);
                const wxRect cell = grid->CellToRect(1, 0);
                click(grid->GetGridWindow(), centreOf(cell));
                // The first character is sent alone so that the tools can be looked at while the
                // cell holds just that one. The rest follows into the same open editor, without
                // Enter.
                m_sim.Text(typed.Left(1).utf8_str().data());
                pump(300);
                const bool saveOnFirstKey = tools->GetToolEnabled(MainWindow::ID_SAVE) &&
                                            tools->GetToolEnabled(MainWindow::ID_CANCEL_CHANGES);
                m_sim.Text(typed.Mid(1).utf8_str().data());
                pump(300);
                check(!key.empty() && grid->IsCellEditControlShown() && saveOnFirstKey,
                      wxString::Format("the first key typed into the cell enables Save and Cancel (%s)",
                                       way.way));
                wxString prompt;
                const std::string shotName =
                    wxString::Format("21-typed-%s-%s", way.way, answer).ToStdString();
                // The callback keeps the bare pointer, so `shotName` has to live until the box has
                // been answered. It does, since the leaving and the pump below are in the same
                // round.
                answerMessageBoxWith(answer, shotName.c_str(), prompt);
                way.leave();
                pump(1500);
                check(prompt.Contains("Do you want to save your changes?"),
                      wxString::Format("leaving by %s with text in the cell asks (answered %s): ", way.way,
                                       answer) +
                          prompt);
                check(!window->modified(), "no change is left pending");
                // 1 after Yes and 0 after No. The driver itself does not read the database here;
                // whether the text was stored is left to the test that gets these lines.
                std::printf("typed key=%s stored=%d text=%s\n", key.c_str(), answer[0] == 'Y',
                            typed.utf8_str().data());
            }
        shot("22-typed-done");
    }

    // `m_pick` is empty when no picture folder was given, and editStudents() is then left out.
    // `m_expectedError` is filled only in a run that tests a failing start-up.
    wxString m_pick, m_folder, m_expectedError;
    bool m_smallScreen = false;
    // These flags are set inside callbacks and read in run() once the click that opened the dialog
    // has returned. False means the callback did not run or turned back early, which would
    // otherwise go unnoticed.
    bool m_dialogSeen = false;
    bool m_fileValuesDone = false;
    bool m_printDialogDone = false;
    bool m_printDialogReopened = false;
    bool m_classPrintDone = false;
    // Passed from drivePrintDialog() to keepPrintedDocument(), which runs after the dialog has
    // closed and can no longer ask it.
    size_t m_printedStudents = 0;
};

wxIMPLEMENT_APP(Driver);
