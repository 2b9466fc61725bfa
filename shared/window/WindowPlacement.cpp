// The program's own window placement record.
#include "shared/window/WindowPlacement.h"

#include "shared/window/WinDefs.h"

#include "shared/foundation/WindowState.h"

#include <QDataStream>
#include <QIODevice>
#include <QWidget>

namespace
{
// Turns a widget's show state and normal rectangle into a record of eight little-endian 32-bit
// fields (32 bytes) and back. Writer and reader take the fields in the same order: magic, version,
// show command, a zero flags word, left, top, right, bottom. The load and save helpers pass the
// record through the profile and drop one of the wrong size.
constexpr quint32 kMagic = 0x4C505750; // "PWPL"
constexpr quint32 kVersion = 1;
} // namespace

QByteArray WindowPlacementOf(const QWidget* window)
{
    if (!window)
        return QByteArray();
    const QRect normal =
        (window->isMaximized() || window->isMinimized()) && window->normalGeometry().isValid()
            ? window->normalGeometry()
            : window->geometry();
    const quint32 show = window->isMaximized()   ? quint32(SW_SHOWMAXIMIZED)
                         : window->isMinimized() ? quint32(SW_SHOWMINIMIZED)
                                                 : quint32(SW_SHOWNORMAL);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // Right and bottom are exclusive edges: left 10 and width 100 store 110, where QRect::right()
    // would give 109. The reader subtracts left again to get the width.
    out << kMagic << kVersion << show << quint32(0) << qint32(normal.left()) << qint32(normal.top())
        << qint32(normal.left() + normal.width()) << qint32(normal.top() + normal.height());
    return bytes;
}

bool ApplyWindowPlacement(QWidget* window, const QByteArray& record, int* showCommand)
{
    if (!window || record.size() != kWindowPlacementSize)
        return false;
    QDataStream in(record);
    in.setByteOrder(QDataStream::LittleEndian);
    quint32 magic = 0, version = 0, show = 0, flags = 0;
    qint32 left = 0, top = 0, right = 0, bottom = 0;
    in >> magic >> version >> show >> flags >> left >> top >> right >> bottom;
    // The whole record is checked before the widget is touched, so a rejected one leaves the
    // window as it was.
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion || right <= left ||
        bottom <= top)
        return false;
    window->setGeometry(QRect(left, top, right - left, bottom - top));
    if (showCommand)
        *showCommand = int(show);
    return true;
}

void LoadWindowState(const RegistryStore& profile, WindowState& state)
{
    state.Load(profile);
    if (state.found && state.placement.size() != kWindowPlacementSize)
    {
        // The flag and the bytes are cleared together, so found is not left set beside an empty
        // placement.
        state.found = false;
        state.placement.clear();
    }
}

void SaveWindowState(RegistryStore& profile, const WindowState& state)
{
    state.Save(profile);
}
