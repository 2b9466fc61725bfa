// The window-class registry: classes registered by name with their styles, cursor and
// background, so that windows created by class name (also from dialog tables) get them.
#pragma once

#include "shared/window/WinDefs.h"

#include <QString>

#include <Qt>

/// A cursor: the Qt shape it shows.
struct CursorHandle
{
    Qt::CursorShape shape = Qt::ArrowCursor;
};
using HCURSOR = const CursorHandle*;

// Cursor ids of LoadCursor.
constexpr int IDC_ARROW = 32512;
constexpr int IDC_IBEAM = 32513;
constexpr int IDC_WAIT = 32514;
constexpr int IDC_CROSS = 32515;
constexpr int IDC_UPARROW = 32516;
constexpr int IDC_SIZENWSE = 32642;
constexpr int IDC_SIZENESW = 32643;
constexpr int IDC_SIZEWE = 32644;
constexpr int IDC_SIZENS = 32645;
constexpr int IDC_SIZEALL = 32646;
constexpr int IDC_NO = 32648;
constexpr int IDC_HAND = 32649;
constexpr int IDC_APPSTARTING = 32650;
constexpr int IDC_HELP = 32651;

/// The system cursor of an IDC_ id (the arrow for an unknown one).
HCURSOR LoadCursor(std::nullptr_t, int id);

/// A window class. The background is a system colour index plus 1 (COLOR_BTNFACE + 1), or 0
/// for none.
struct WNDCLASS
{
    UINT style = 0;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HCURSOR hCursor = nullptr;
    int hbrBackground = 0;
    QString lpszMenuName;
    QString lpszClassName;
};

/// Registers the class; FALSE when the name is empty or a class of that name exists.
BOOL RegisterClass(const WNDCLASS* windowClass);
/// Registers the class unless one of that name exists; TRUE when the class exists afterwards.
BOOL AfxRegisterClass(const WNDCLASS* windowClass);
/// Copies the class's attributes into `windowClass`; FALSE when no class has that name.
BOOL GetClassInfo(const QString& className, WNDCLASS* windowClass);
BOOL UnregisterClass(const QString& className);
/// Registers a copy of `source`'s attributes under `name`, with `cursor` and `background`
/// (TRUE at once when `name` exists); FALSE when `source` is not registered.
BOOL CloneWindowClass(const QString& source, const QString& name, HCURSOR cursor, int background);
