// Cell grid arithmetic and picture fitting; the rounding here decides where pictures land.
#include "shared/foundation/CellLayout.h"

#include "platform/win/RegistryStore.h"

namespace
{
// Keeps the grid settings of a view, stores them in the profile and computes where a scaled
// picture lands. Load and Save go through the same value names, so a name changed in one must
// change in the other. GetGrid turns the settings into cell counts, and both fitting functions
// choose a factor in Fit and leave rounding and centring to ScaleCentred.
std::u16string U16(const QString& text)
{
    return text.toStdU16String();
}

QRect Fit(const QRect& target, int width, int height, bool around)
{
    if (width <= 0 || height <= 0)
        return target;
    float fx = static_cast<float>(target.width()) / static_cast<float>(width);
    float fy = static_cast<float>(target.height()) / static_cast<float>(height);
    // For a 200 x 100 picture in a 100 x 100 target the factors are 0.5 and 1: inside takes 0.5
    // and gives 100 x 50, around takes 1 and overhangs sideways.
    float factor = around ? (fx > fy ? fx : fy) : (fx < fy ? fx : fy);
    return ScaleCentred(target, factor, width, height);
}
} // namespace

void CellLayout::Load(const RegistryStore& profile, const QString& section, const QString& prefix)
{
    const std::u16string key = U16(section);
    auto read = [&](const char* name, int current)
    { return static_cast<int>(profile.GetProfileInt(key, U16(prefix + QLatin1String(name)), current)); };
    Arrange = read("Arrange", Arrange ? 1 : 0) == 1;
    NoAcross = read("NoAcross", NoAcross);
    NoDown = read("NoDown", NoDown);
    IsLocked = read("IsLocked", IsLocked ? 1 : 0) != 0;
    LockedX = read("LockedX", LockedX);
    LockedY = read("LockedY", LockedY);
}

void CellLayout::Save(RegistryStore& profile, const QString& section, const QString& prefix) const
{
    const std::u16string key = U16(section);
    auto write = [&](const char* name, int value)
    { profile.WriteProfileInt(key, U16(prefix + QLatin1String(name)), value); };
    write("Arrange", Arrange ? 1 : 0);
    write("NoAcross", NoAcross);
    write("NoDown", NoDown);
    write("IsLocked", IsLocked ? 1 : 0);
    write("LockedX", LockedX);
    write("LockedY", LockedY);
}

void CellLayout::GetGrid(const QRect& client, int maxAcross, int maxDown, int& across, int& down)
{
    if (IsLocked && LockedX > 0 && LockedY > 0)
    {
        // A view 640 wide with LockedX 100 gets 6 cells; the remaining 40 pixels belong to none.
        NoAcross = client.width() / LockedX;
        NoDown = client.height() / LockedY;
    }
    if (NoAcross > 0)
    {
        // The limit is stored in the field, so a small view lowers the count for later calls and
        // for Save.
        if (NoAcross > maxAcross)
            NoAcross = maxAcross;
    }
    else
    {
        // Also reached when a locked cell is wider than the view and the division gave 0.
        NoAcross = 1;
    }
    if (NoDown > 0)
    {
        if (NoDown > maxDown)
            NoDown = maxDown;
    }
    else
    {
        NoDown = 1;
    }
    across = Arrange ? NoAcross : 1;
    down = Arrange ? NoDown : 1;
}

QRect ScaleCentred(const QRect& target, float factor, int width, int height)
{
    int newWidth = static_cast<int>(static_cast<float>(width) * factor + 0.5f);
    int newHeight = static_cast<int>(static_cast<float>(height) * factor + 0.5f);
    int dx = target.width() - newWidth;
    int dy = target.height() - newHeight;
    // With dx = 5 the offset is 5 - 2 = 3, leaving 2 pixels after the picture; with dx = -5 it is
    // -3, so the picture starts before the target.
    return QRect(target.left() + dx - dx / 2, target.top() + dy - dy / 2, newWidth, newHeight);
}

QRect FitInside(const QRect& target, int width, int height)
{
    return Fit(target, width, height, false);
}

QRect FitAround(const QRect& target, int width, int height)
{
    return Fit(target, width, height, true);
}
