// CellLayout: the grid of cells of the image views, with its profile load and save, and the
// functions that fit a picture into a target rectangle.
#pragma once

#include <QRect>
#include <QString>

class RegistryStore;

/// How many cells go across and down a view, and whether the cell size is fixed.
class CellLayout
{
public:
    CellLayout() = default;

    /// Reads the six values from `section` of the application's profile, each under `prefix` +
    /// its name, with the current value as the default (also for values of another type).
    void Load(const RegistryStore& profile, const QString& section, const QString& prefix);
    /// Writes the six values under the same names (flags as 1 or 0).
    void Save(RegistryStore& profile, const QString& section, const QString& prefix) const;

    /// The numbers of cells across and down for a view of `client` size that can show at most
    /// `maxAcross` by `maxDown` cells; a locked layout derives (and stores) them from its size.
    void GetGrid(const QRect& client, int maxAcross, int maxDown, int& across, int& down);

    bool Arrange = true;
    int NoAcross = 2;
    int NoDown = 2;
    bool IsLocked = false;
    int LockedX = 0;
    int LockedY = 0;
};

/// The picture of `width` x `height` scaled by `factor` and centred in `target`; an odd
/// difference puts the extra pixel before the picture.
QRect ScaleCentred(const QRect& target, float factor, int width, int height);
/// The picture scaled to fit inside `target`, centred; a picture of width or height 0 (or less)
/// gives the target itself.
QRect FitInside(const QRect& target, int width, int height);
/// The picture scaled to cover `target`, centred; a picture of width or height 0 (or less)
/// gives the target itself.
QRect FitAround(const QRect& target, int width, int height);
