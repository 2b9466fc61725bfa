// UiServices: the one seam through which the foundation and the layers above it show modal
// windows. The program installs its implementation; tests install a scripted fake, so no test
// ever waits on a modal window. Without one, messages go to the standard error stream.
#pragma once

#include "shared/foundation/MenuItem.h"

#include "platform/win/Color.h"

#include <QString>
#include <QStringList>

#include <vector>

// Message box styles and answers, with the platform's values.
constexpr unsigned MB_OK = 0x00000000;
constexpr unsigned MB_OKCANCEL = 0x00000001;
constexpr unsigned MB_YESNOCANCEL = 0x00000003;
constexpr unsigned MB_YESNO = 0x00000004;
constexpr unsigned MB_ICONERROR = 0x00000010;
constexpr unsigned MB_ICONQUESTION = 0x00000020;
constexpr unsigned MB_ICONWARNING = 0x00000030;
constexpr unsigned MB_ICONINFORMATION = 0x00000040;
constexpr unsigned MB_TASKMODAL = 0x00002000;
constexpr unsigned MB_SETFOREGROUND = 0x00010000;
constexpr unsigned MB_TOPMOST = 0x00040000;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x00000002;
constexpr unsigned MB_RETRYCANCEL = 0x00000005;
constexpr unsigned MB_ICONHAND = MB_ICONERROR;
constexpr unsigned MB_ICONSTOP = MB_ICONERROR;
constexpr unsigned MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr unsigned MB_ICONASTERISK = MB_ICONINFORMATION;
constexpr unsigned MB_DEFBUTTON1 = 0x00000000;
constexpr unsigned MB_DEFBUTTON2 = 0x00000100;
constexpr unsigned MB_DEFBUTTON3 = 0x00000200;
constexpr unsigned MB_APPLMODAL = 0x00000000;
constexpr unsigned MB_SYSTEMMODAL = 0x00001000;
constexpr unsigned MB_TYPEMASK = 0x0000000F;
constexpr unsigned MB_ICONMASK = 0x000000F0;
constexpr unsigned MB_DEFMASK = 0x00000F00;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;

/// The user-interface services the program's lower layers call. Grows with the program: each
/// new service is a virtual function with a default that needs no window.
class UiServices
{
public:
    virtual ~UiServices();

    /// Shows a modal message box with `text`, `caption` and an MB_ style; returns the answer
    /// (IDOK, IDYES, ...). The default writes the caption and text to stderr and returns IDOK.
    virtual int MessageBox(const QString& text, const QString& caption, unsigned style);
    /// The same box with `details` behind a button of their own; the default shows the text
    /// alone through MessageBox.
    virtual int MessageBoxWithDetails(const QString& text, const QString& details, const QString& caption,
                                      unsigned style);
    /// Lets the user choose a folder, starting at `initialFolder`; false when the user cancels
    /// or nothing can be shown (the default).
    virtual bool BrowseForFolder(const QString& title, const QString& initialFolder, QString& chosen);
    /// Lets the user choose a file to open (`save` false) or a file to save. `filter` is in the
    /// "Description|patterns|...||" form; `path` holds the initial folder on entry and the chosen
    /// full path on success. False when the user cancels or nothing can be shown (the default).
    virtual bool ChooseFile(bool save, const QString& title, const QString& filter,
                            const QString& defaultExtension, QString& path);
    /// Lets the user choose one or more existing files; `folder` holds the initial folder on
    /// entry, `paths` the chosen full paths on success. The default asks ChooseFile for one.
    virtual bool ChooseFiles(const QString& title, const QString& filter, const QString& folder,
                             QStringList& paths);
    /// Shows the busy indicator with `text` once `delayMs` have passed; EndBusy removes it.
    /// Calls nest. The defaults show nothing.
    virtual void BeginBusy(const QString& text, int delayMs);
    virtual void EndBusy();
    /// The images purge dialog: true with `criterion` set (0 unmatched images only, 1
    /// unnecessary images: unmatched, non-primary and without poses) when the user chose OK;
    /// false when the user cancels or nothing can be shown (the default).
    virtual bool ChooseImagesPurge(int& criterion);
    /// Lets the user choose a colour starting from `colour`; true with `colour` set when the
    /// user chose OK, false when the user cancels or nothing can be shown (the default).
    virtual bool ChooseColour(COLORREF& colour);
    /// Shows `items` as a popup menu at the screen point and waits for the choice; the command id
    /// chosen, 0 when the menu was dismissed or nothing can be shown (the default).
    virtual UINT TrackPopupMenu(const std::vector<MenuItem>& items, int x, int y, UINT flags);
    /// Sounds the beep of an MB_ icon type (the default sounds nothing).
    virtual void MessageBeep(unsigned type);
    /// Opens a document path or an address with the desktop's opener, without error dialogs;
    /// false when nothing could open it (the default opens nothing).
    virtual bool OpenDocument(const QString& target);
};

/// The installed services, or the default that writes to stderr when none is installed.
UiServices& GetUiServices();
/// Installs `services` (not owned; null restores the default) and returns the previous one
/// (null when the default was in use).
UiServices* SetUiServices(UiServices* services);

/// The application name the error reporters use as caption (QCoreApplication's name, which
/// the program sets at start-up; settable without an application object).
QString ApplicationName();
/// Sets the application name (QCoreApplication::setApplicationName).
void SetApplicationName(const QString& name);
