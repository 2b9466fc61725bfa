// The registry of window classes, by name.
#include "shared/window/WndClass.h"

#include <map>

namespace
{
// Keeps window classes in one map, keyed by name and created on first use, and hands out cursors
// from a fixed table. Registering, looking up, cloning and removing a class all work on that map.
// An entry is a copy of the caller's WNDCLASS, but its hCursor is copied as a pointer, so the
// cursor has to outlive the entry.
std::map<QString, WNDCLASS>& Classes()
{
    static std::map<QString, WNDCLASS> classes;
    return classes;
}
} // namespace

HCURSOR LoadCursor(std::nullptr_t, int id)
{
    // Static, so the pointers handed out stay valid after the call and the same id gives the same
    // pointer each time.
    static const struct
    {
        int id;
        CursorHandle cursor;
    } table[] = {
        {IDC_ARROW, {Qt::ArrowCursor}},        {IDC_IBEAM, {Qt::IBeamCursor}},
        {IDC_WAIT, {Qt::WaitCursor}},          {IDC_CROSS, {Qt::CrossCursor}},
        {IDC_UPARROW, {Qt::UpArrowCursor}},    {IDC_SIZENWSE, {Qt::SizeFDiagCursor}},
        {IDC_SIZENESW, {Qt::SizeBDiagCursor}}, {IDC_SIZEWE, {Qt::SizeHorCursor}},
        {IDC_SIZENS, {Qt::SizeVerCursor}},     {IDC_SIZEALL, {Qt::SizeAllCursor}},
        {IDC_NO, {Qt::ForbiddenCursor}},       {IDC_HAND, {Qt::PointingHandCursor}},
        {IDC_APPSTARTING, {Qt::BusyCursor}},   {IDC_HELP, {Qt::WhatsThisCursor}},
    };
    for (const auto& row : table)
        if (row.id == id)
            return &row.cursor;
    // The arrow must stay the first row, because an id without a row falls back to it.
    return &table[0].cursor;
}

BOOL RegisterClass(const WNDCLASS* windowClass)
{
    if (!windowClass || windowClass->lpszClassName.isEmpty())
        return FALSE;
    // emplace leaves an existing entry as it is, so the first registration of a name keeps its
    // attributes.
    return Classes().emplace(windowClass->lpszClassName, *windowClass).second ? TRUE : FALSE;
}

BOOL AfxRegisterClass(const WNDCLASS* windowClass)
{
    if (!windowClass)
        return FALSE;
    WNDCLASS existing;
    if (GetClassInfo(windowClass->lpszClassName, &existing))
        return TRUE;
    return RegisterClass(windowClass);
}

BOOL GetClassInfo(const QString& className, WNDCLASS* windowClass)
{
    auto it = Classes().find(className);
    if (it == Classes().end())
        return FALSE;
    if (windowClass)
        *windowClass = it->second;
    return TRUE;
}

BOOL UnregisterClass(const QString& className)
{
    return Classes().erase(className) ? TRUE : FALSE;
}

BOOL CloneWindowClass(const QString& source, const QString& name, HCURSOR cursor, int background)
{
    // An existing `name` keeps its own cursor and background, even if they differ from those
    // passed here.
    if (GetClassInfo(name, nullptr))
        return TRUE;
    WNDCLASS copy;
    if (!GetClassInfo(source, &copy))
        return FALSE;
    // Must come before RegisterClass, which takes the key from this field; under the source's name
    // the copy would be refused as a duplicate.
    copy.lpszClassName = name;
    copy.hCursor = cursor;
    copy.hbrBackground = background;
    copy.lpszMenuName.clear();
    return RegisterClass(&copy);
}
