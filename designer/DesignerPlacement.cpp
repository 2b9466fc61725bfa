/*
 * Converts the main window's placement between a live widget, a record in memory and a fixed
 * little-endian byte layout in the profile. Loading fills the module-wide record, which the main
 * window applies at start-up and refreshes from itself on closing, and saving writes it back. A
 * length of 0 marks the record as empty throughout.
 */
#include "designer/DesignerPlacement.h"

#include "platform/win/RegistryStore.h"
#include "shared/window/WinDefs.h"

#include <QDataStream>
#include <QIODevice>
#include <QWidget>

#include <vector>

namespace
{
const std::u16string kSection = u"Window State";
} // namespace

QByteArray DesignerPlacement::ToBytes() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // Eleven 4-byte fields make the 44 bytes. Right and bottom are computed as left plus width and
    // top plus height, because QRect::right() and bottom() are one less.
    out << quint32(kDesignerPlacementSize) << flags << showCommand << qint32(minPosition.x())
        << qint32(minPosition.y()) << qint32(maxPosition.x()) << qint32(maxPosition.y())
        << qint32(normal.left()) << qint32(normal.top()) << qint32(normal.left() + normal.width())
        << qint32(normal.top() + normal.height());
    return bytes;
}

bool DesignerPlacement::FromBytes(const QByteArray& bytes)
{
    *this = DesignerPlacement();
    // The defaults of -1 are cleared too, so a rejected value leaves every field zero.
    minPosition = maxPosition = QPoint();
    if (bytes.size() != kDesignerPlacementSize)
        return false;
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::LittleEndian);
    quint32 size = 0;
    qint32 values[8] = {};
    in >> size >> flags >> showCommand;
    for (qint32& value : values)
        in >> value;
    length = kDesignerPlacementSize;
    minPosition = QPoint(values[0], values[1]);
    maxPosition = QPoint(values[2], values[3]);
    // The stored edges become a size again: left 100 and right 900 give a width of 800.
    normal = QRect(QPoint(values[4], values[5]), QSize(values[6] - values[4], values[7] - values[5]));
    return true;
}

DesignerPlacement PlacementOf(const QWidget* window)
{
    DesignerPlacement placement;
    placement.length = kDesignerPlacementSize;
    if (!window)
        return placement;
    // True when the window is maximised or minimised; its current geometry is then not the normal
    // one, so normalGeometry() is preferred if valid.
    const bool restored = window->isMaximized() || window->isMinimized();
    placement.normal =
        restored && window->normalGeometry().isValid() ? window->normalGeometry() : window->geometry();
    // Maximised is tested first, so a window in both states is recorded as maximised.
    placement.showCommand = window->isMaximized()   ? SW_SHOWMAXIMIZED
                            : window->isMinimized() ? SW_SHOWMINIMIZED
                                                    : SW_SHOWNORMAL;
    return placement;
}

bool ApplyPlacement(QWidget* window, const DesignerPlacement& placement)
{
    if (!window || placement.length == 0 || placement.normal.width() <= 0 || placement.normal.height() <= 0)
        return false;
    window->setGeometry(placement.normal);
    return true;
}

DesignerPlacement& SavedPlacement()
{
    static DesignerPlacement placement;
    return placement;
}

void LoadDesignerWindowState(const RegistryStore& profile, int& lastMode)
{
    WindowState state;
    state.lastMode = lastMode;
    state.Load(profile);
    // The result can be ignored, since a rejected value leaves length 0, which ApplyPlacement
    // refuses.
    SavedPlacement().FromBytes(state.placement);
    lastMode = state.lastMode;
}

void SaveDesignerWindowState(RegistryStore& profile, int lastMode)
{
    WindowState state;
    state.lastMode = lastMode;
    if (SavedPlacement().length == kDesignerPlacementSize)
        state.placement = SavedPlacement().ToBytes();
    // With no placement to store, the full save is bypassed and at most LastMode is written.
    if (state.placement.isEmpty())
    {
        if (lastMode != 0)
            profile.WriteProfileInt(kSection, u"LastMode", lastMode);
        return;
    }
    state.Save(profile);
}
