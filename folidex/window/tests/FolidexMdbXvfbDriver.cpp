// The viewer on an older export under Xvfb: the program's own application with its start-up on
// a folder holding an Access-format "school.mdb" (and a "school.db" that is no database, which
// must not be chosen), showing its classes and students, and refusing a new class with the
// engine's read-only message. Writes screenshots and says what it found.
//
//   folidex_window_mdb_xvfb_driver <export folder> <screenshot folder> [<a last name of All>]
//
// Prints "FAIL: ..." for every check that fails and ends with exit code 1 then.
#include "folidex/window/DetailsGrid.h"
#include "folidex/window/EditFolderDlg.h"
#include "folidex/window/FoldersCtrl.h"
#include "folidex/window/FolidexApp.h"
#include "folidex/window/ImageCtrl.h"
#include "folidex/window/MainWindow.h"
#include "folidex/window/SubjectsCtrl.h"
#include "folidex/window/tests/ToolRect.h"
#include "folidex/window/tests/XvfbDriverApp.h"
#include "platform/win/DebugLog.h"

#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The texts of the error boxes the main window showed, as its log gives them.
std::string& ErrorBoxes()
{
    static std::string texts;
    return texts;
}

void CollectErrorBoxes(const char* area, const char* text)
{
    if (std::strcmp(area, "folidex.window") == 0 && std::strncmp(text, "error box: ", 11) == 0)
        ErrorBoxes() += text + 11;
}
} // namespace

// The viewer on the Access file, with the error boxes of its log collected from the start.
class Driver : public XvfbDriverApp
{
public:
    bool OnInit() override
    {
        pw::SetDebugSink(CollectErrorBoxes);
        if (!hasArguments(3))
            return false;
        if (argc > 3)
            m_expectedName = wxString::FromUTF8(argv[3].utf8_str());
        return startViewer();
    }

private:
    wxRect screenOfWindow() { return wxRect(mainWindow()->GetScreenPosition(), mainWindow()->GetSize()); }

    void run() override
    {
        pump(2500);
        MainWindow* window = mainWindow();
        check(window->IsShown(), "the main window is shown on the Access database");
        FoldersCtrl* tree = window->tree();
        SubjectsCtrl* list = window->list();
        const wxTreeItemId root = tree->GetRootItem();
        check(childTexts(tree, root) == std::vector<wxString>{"Grade 1"}, "the top class is Grade 1");
        check(list->GetItemCount() == 4,
              wxString::Format("All lists the 4 students (%d)", list->GetItemCount()));
        if (!m_expectedName.empty())
        {
            const std::vector<wxString> all = columnTexts(list, 1);
            check(std::find(all.begin(), all.end(), m_expectedName) != all.end(),
                  "All lists " + m_expectedName + " as the file's code page spells it");
        }
        shot("1-mdb-start", screenOfWindow());

        const wxTreeItemId grade = childNamed(tree, root, "Grade 1");
        tree->Expand(grade);
        pump(300);
        check(childTexts(tree, grade) == std::vector<wxString>{"Room 1", "Room 2"},
              "Grade 1 holds Room 1 and Room 2");
        clickItem(tree, childNamed(tree, grade, "Room 1"));
        std::vector<wxString> names = columnTexts(list, 1);
        std::sort(names.begin(), names.end());
        check(names == std::vector<wxString>{"Adams", "Baker"},
              wxString::Format("Room 1 lists Adams and Baker (%d rows)", list->GetItemCount()));
        shot("2-mdb-class", screenOfWindow());

        // A student's details as the file holds them.
        wxRect row;
        list->GetItemRect(0, row);
        clickIn(list, row);
        pump(500);
        DetailsGridTable& table = window->grid()->table();
        check(table.GetValue(0, 0) == list->GetItemText(0, 1) &&
                  table.GetValue(2, 0) == list->GetItemText(0, 2),
              "the grid shows the student's last name and ID: " + table.GetValue(0, 0) + ", " +
                  table.GetValue(2, 0));
        check(table.GetValue(3, 0) == (list->GetItemText(0, 1) == "Adams" ? "1" : "2"),
              "the grid shows the student's grade: " + table.GetValue(3, 0));
        const ImagePtr& picture = window->imagePane()->image();
        int width = 0, height = 0;
        const bool shown = picture && picture->size(width, height) && width > 0 && width == height;
        check(shown,
              wxString::Format("the image pane shows the student's square picture (%d x %d)", width, height));
        shot("2-mdb-student", screenOfWindow());

        // A new class through the Add tool's menu: the dialog takes the name, the database
        // refuses the row, and the error box says so.
        clickItem(tree, root);
        later(1000,
              [this]
              {
                  later(1500, [this] { fillNewClass(); });
                  m_sim.Char(WXK_DOWN);
                  pump(200);
                  m_sim.Char(WXK_RETURN);
                  pump(200);
              });
        // The Add tool's drop-down arrow (the fourth item of the main tool bar).
        const wxRect add = fxwtest::ToolRect(window->mainToolBar(), 3, true);
        clickScreen(add);
        pump(4000 - m_screenClickSettle);
        check(m_dialogSeen, "the New Class dialog opened");
        check(m_refusalSeen, "OK shows the engine's read-only message in an error box");
        check(childTexts(tree, root) == std::vector<wxString>{"Grade 1"}, "no class was added");
        shot("4-mdb-after", screenOfWindow());

        // Mobile: an Access-format school cannot be copied for the phone, and the box says so.
        check(window->mainToolBar()->GetToolEnabled(MainWindow::ID_MOBILE), "the Mobile tool can be clicked");
        wxString mobile;
        whenShown("GtkMessageDialog",
                  [this, &mobile]
                  {
                      mobile = messageBoxText();
                      shot("5-mdb-mobile", wxRect(0, 0, 1280, 1024));
                      m_sim.Char(WXK_RETURN);
                      pump(300);
                  });
        const wxRect mobileTool = fxwtest::ToolRect(window->mainToolBar(), 7, false);
        clickScreen(mobileTool);
        pump(2500 - m_screenClickSettle);
        check(mobile.Contains("Sorry, this database is not compatible with Folidex Mobile. You need to use a "
                              "database created with a more recent version of our Plenwick application."),
              "Mobile on the Access file says why it cannot: " + mobile);
        window->Close(true);
    }

    void fillNewClass()
    {
        EditFolderDlg* dialog = typeClassName("Room 3");
        if (!dialog)
            return;
        m_dialogSeen = dialog->GetTitle() == "New Class";
        shot("3-mdb-new-class", dialog->GetScreenRect());
        later(1500,
              [this]
              {
                  std::printf("error box: %s\n", ErrorBoxes().c_str());
                  m_refusalSeen = ErrorBoxes() == "Cannot update. Database or object is read-only.";
                  shot("3-mdb-refused", screenOfWindow());
                  m_sim.Char(WXK_RETURN);
                  pump(300);
              });
        clickCentre(dialog->FindWindow(wxID_OK));
    }

    wxString m_expectedName;
    bool m_dialogSeen = false;
    bool m_refusalSeen = false;
};

wxIMPLEMENT_APP(Driver);
