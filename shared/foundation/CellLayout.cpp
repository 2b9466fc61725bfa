// Cell grid arithmetic and picture fitting; the rounding here decides where pictures land.
#include "shared/foundation/CellLayout.h"

#include <QSettings>

namespace
{
int ReadInt(QSettings& settings, const QString& key, int current)
{
    bool ok = false;
    int value = settings.value(key, current).toInt(&ok);
    return ok ? value : current;
}

QRect Fit(const QRect& target, int width, int height, bool around)
{
    if (width <= 0 || height <= 0)
        return target;
    float fx = static_cast<float>(target.width()) / static_cast<float>(width);
    float fy = static_cast<float>(target.height()) / static_cast<float>(height);
    float factor = around ? (fx > fy ? fx : fy) : (fx < fy ? fx : fy);
    return ScaleCentred(target, factor, width, height);
}
} // namespace

void CellLayout::Load(QSettings& settings, const QString& section, const QString& prefix)
{
    settings.beginGroup(section);
    Arrange = ReadInt(settings, prefix + "Arrange", Arrange ? 1 : 0) == 1;
    NoAcross = ReadInt(settings, prefix + "NoAcross", NoAcross);
    NoDown = ReadInt(settings, prefix + "NoDown", NoDown);
    IsLocked = ReadInt(settings, prefix + "IsLocked", IsLocked ? 1 : 0) != 0;
    LockedX = ReadInt(settings, prefix + "LockedX", LockedX);
    LockedY = ReadInt(settings, prefix + "LockedY", LockedY);
    settings.endGroup();
}

void CellLayout::Save(QSettings& settings, const QString& section, const QString& prefix) const
{
    settings.beginGroup(section);
    settings.setValue(prefix + "Arrange", Arrange ? 1 : 0);
    settings.setValue(prefix + "NoAcross", NoAcross);
    settings.setValue(prefix + "NoDown", NoDown);
    settings.setValue(prefix + "IsLocked", IsLocked ? 1 : 0);
    settings.setValue(prefix + "LockedX", LockedX);
    settings.setValue(prefix + "LockedY", LockedY);
    settings.endGroup();
}

void CellLayout::GetGrid(const QRect& client, int maxAcross, int maxDown, int& across, int& down)
{
    if (IsLocked && LockedX > 0 && LockedY > 0)
    {
        NoAcross = client.width() / LockedX;
        NoDown = client.height() / LockedY;
    }
    if (NoAcross > 0)
    {
        if (NoAcross > maxAcross)
            NoAcross = maxAcross;
    }
    else
    {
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
