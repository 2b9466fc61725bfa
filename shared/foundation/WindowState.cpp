// Load and save of the main window's state in the settings store.
#include "shared/foundation/WindowState.h"

#include <QSettings>

void WindowState::Load(QSettings& settings)
{
    settings.beginGroup(QStringLiteral("Window State"));
    const QVariant stored = settings.value(QStringLiteral("MainPlacement"));
    placement = stored.type() == QVariant::ByteArray ? stored.toByteArray() : QByteArray();
    found = !placement.isEmpty();
    bool ok = false;
    const int mode = settings.value(QStringLiteral("LastMode"), lastMode).toInt(&ok);
    if (ok)
        lastMode = mode;
    settings.endGroup();
}

void WindowState::Save(QSettings& settings) const
{
    settings.beginGroup(QStringLiteral("Window State"));
    settings.setValue(QStringLiteral("MainPlacement"), placement);
    if (lastMode != 0)
        settings.setValue(QStringLiteral("LastMode"), lastMode);
    settings.endGroup();
}
