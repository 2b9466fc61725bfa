// The main window's saved placement in Designer: a 44-byte record laid out as the window
// system's placement (length, flags, show command, minimised and maximised positions, normal
// rectangle), kept as "MainPlacement" in "Window State". A stored value of any other length
// counts as no placement.
#pragma once

#include "shared/foundation/WindowState.h"

#include <QByteArray>
#include <QRect>

class QWidget;
class RegistryStore;

constexpr int kDesignerPlacementSize = 44;

/// The fields of the record.
struct DesignerPlacement
{
    quint32 length = 0; // kDesignerPlacementSize when the record is filled
    quint32 flags = 0;
    quint32 showCommand = 0;
    QPoint minPosition{-1, -1};
    QPoint maxPosition{-1, -1};
    QRect normal; // the window's normal geometry

    QByteArray ToBytes() const;
    /// False (and the record left zeroed) unless `bytes` holds exactly 44 bytes.
    bool FromBytes(const QByteArray& bytes);
};

/// The window's current placement: shown normally, maximised or minimised, and its normal
/// geometry.
DesignerPlacement PlacementOf(const QWidget* window);
/// Puts the window at the record's normal rectangle without showing it; false when the record
/// is empty or its rectangle is.
bool ApplyPlacement(QWidget* window, const DesignerPlacement& placement);

/// The module-wide record (length 0 until one was read or taken from the window).
DesignerPlacement& SavedPlacement();
/// Reads "MainPlacement" into the record when it is exactly 44 bytes long, else zeroes it, and
/// "LastMode" into `lastMode` (its value as default).
void LoadDesignerWindowState(const RegistryStore& profile, int& lastMode);
/// Writes the record as "MainPlacement" (when it is filled) and "LastMode" when not 0.
void SaveDesignerWindowState(RegistryStore& profile, int lastMode);
