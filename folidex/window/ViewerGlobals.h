// What the viewer's windows share: the application title, the main-window slot, the texts of
// the translation catalogue "Folidex" and the bitmaps the windows show.
#pragma once

#include <wx/bitmap.h>
#include <wx/iconbndl.h>
#include <wx/string.h>

class wxWindow;

/// The translation of "Student Folidex": the caption of every message box.
const wxString& ApplicationTitle();
void SetApplicationTitle(const wxString& title);
/// The main window once it exists (null before and after).
wxWindow* MainWindowSlot();
void SetMainWindowSlot(wxWindow* window);

/// A text of the viewer through the catalogue "Folidex".
wxString Tr(const char* text);
wxString FromUtf8(const std::string& text);
std::string ToUtf8(const wxString& text);

/// The bitmap of one of the viewer's bitmap names ("IDB_REFRESH", "IDB_Splash", ...) at `size`
/// pixels (the splash: its own size).
wxBitmap ViewerBitmap(const char* name, int size);
/// The icons of one of the viewer's icon names ("IDI_ICON") at 16 pixels and at the system's
/// icon size; none for another name.
wxIconBundle ViewerIcons(const char* name);
/// The program's version, shown on the splash.
wxString ViewerVersion();
