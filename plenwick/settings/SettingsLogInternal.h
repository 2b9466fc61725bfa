// The logging category of the program's settings (see shared/foundation/Logging.h).
#pragma once

#include <QLoggingCategory>

inline const QLoggingCategory& SettingsLog()
{
    static const QLoggingCategory category("plenwick.settings", QtInfoMsg);
    return category;
}
