/*
 * Holds the title and main-window pointer the windows share, converts and translates their texts,
 * and supplies their pictures. Both shared values live in function-local statics, made on first
 * use, so they can be reached at any point of start-up. Pictures come from the toolkit's art or
 * are drawn in memory, so no image files are loaded here.
 */
#include "folidex/window/ViewerGlobals.h"

#include <wx/artprov.h>
#include <wx/dcmemory.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/window.h>

#include <algorithm>
#include <cstring>

namespace
{
wxString& Title()
{
    static wxString title = "Student Folidex";
    return title;
}
wxWindow*& Slot()
{
    static wxWindow* window = nullptr;
    return window;
}

struct ArtName
{
    const char* name;
    const char* art;
};
// Maps the viewer's bitmap names to toolkit art; a name not listed here gets the grey square of
// ViewerBitmap.
const ArtName kArt[] = {
    {"IDB_REFRESH", wxART_REDO},   {"IDB_PRINT", wxART_PRINT},      {"IDB_ADD", wxART_NEW},
    {"IDB_EDIT", wxART_EDIT},      {"IDB_DELETE", wxART_DELETE},    {"IDB_IPHONE", wxART_GO_UP},
    {"IDB_HELP", wxART_HELP},      {"IDB_EXIT", wxART_QUIT},        {"IDB_ACQUIRE", wxART_HARDDISK},
    {"IDB_OPEN", wxART_FILE_OPEN}, {"IDB_ACCEPT", wxART_TICK_MARK}, {"IDB_CANCEL", wxART_CROSS_MARK},
    {"IDB_FOLDERS", wxART_FOLDER},
};

// The splash: a deep blue field with the program's name; the version lines are painted over
// its lower right corner.
wxBitmap SplashBitmap()
{
    // The size is tied to SplashScreen's text rectangles, which end at x 388 and y 220 and so
    // leave margins of 12 and 20 pixels. Changing one means changing the other.
    wxBitmap bitmap(400, 240, 24);
    wxMemoryDC dc(bitmap);
    dc.GradientFillLinear(wxRect(0, 0, 400, 240), wxColour(16, 40, 112), wxColour(40, 110, 200), wxSOUTH);
    dc.SetTextForeground(*wxWHITE);
    dc.SetFont(wxFontInfo(28).Family(wxFONTFAMILY_SWISS).Bold());
    dc.DrawText("Folidex", 24, 40);
    dc.SetFont(wxFontInfo(12).Family(wxFONTFAMILY_SWISS));
    dc.DrawText(Tr("Student Folidex"), 26, 96);
    // The bitmap must be released from the drawing context before it is used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}
} // namespace

const wxString& ApplicationTitle()
{
    return Title();
}

void SetApplicationTitle(const wxString& title)
{
    Title() = title;
}

wxWindow* MainWindowSlot()
{
    return Slot();
}

void SetMainWindowSlot(wxWindow* window)
{
    // Stores the pointer without owning it. Setting a window here is also what lets the splash
    // close at its next timer tick.
    Slot() = window;
}

wxString Tr(const char* text)
{
    // A text the catalogue lacks comes back unchanged, so the English source text is the fallback.
    return wxGetTranslation(wxString::FromUTF8(text), "Folidex");
}

wxString FromUtf8(const std::string& text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

std::string ToUtf8(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    // Passing the length keeps text after an embedded null character, which a plain C string would
    // lose.
    return std::string(utf8.data(), utf8.length());
}

wxBitmap ViewerBitmap(const char* name, int size)
{
    // Names are matched with exact case. The splash ignores `size`.
    if (std::strcmp(name, "IDB_Splash") == 0)
        return SplashBitmap();
    for (const ArtName& art : kArt)
        if (std::strcmp(art.name, name) == 0)
        {
            wxBitmap bitmap = wxArtProvider::GetBitmap(art.art, wxART_TOOLBAR, wxSize(size, size));
            if (bitmap.IsOk())
                return bitmap;
        }
    // Reached for an unknown name and also when the art provider has no picture, so callers still
    // get a bitmap of the size they asked for.
    wxBitmap bitmap(size, size, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxLIGHT_GREY_BRUSH);
    dc.Clear();
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

wxIconBundle ViewerIcons(const char* name)
{
    wxIconBundle icons;
    if (std::strcmp(name, "IDI_ICON") != 0)
        return icons;
    // The program's icon: its splash's blue with an "F", at 16 pixels and at the system's size.
    const int standard = std::max(wxSystemSettings::GetMetric(wxSYS_ICON_X), 32);
    for (int size : {16, standard})
    {
        wxBitmap bitmap(size, size, 24);
        {
            // The inner block ends the drawing context, and so frees the bitmap, before the icon
            // is made from it.
            wxMemoryDC dc(bitmap);
            dc.GradientFillLinear(wxRect(0, 0, size, size), wxColour(16, 40, 112), wxColour(40, 110, 200),
                                  wxSOUTH);
            dc.SetTextForeground(*wxWHITE);
            // The letter takes three quarters of the icon: 12 pixels high at 16, 24 at 32. A width
            // of 0 lets the font choose its own.
            dc.SetFont(wxFontInfo(wxSize(0, size * 3 / 4)).Family(wxFONTFAMILY_SWISS).Bold());
            const wxSize text = dc.GetTextExtent("F");
            dc.DrawText("F", (size - text.GetWidth()) / 2, (size - text.GetHeight()) / 2);
        }
        wxIcon icon;
        icon.CopyFromBitmap(bitmap);
        icons.AddIcon(icon);
    }
    return icons;
}

wxString ViewerVersion()
{
    return FOLIDEX_VERSION;
}
