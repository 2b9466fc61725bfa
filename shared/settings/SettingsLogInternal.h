// The logging category of the registry profile (see shared/foundation/Logging.h).
#pragma once

#include <QLoggingCategory>

inline const QLoggingCategory& SharedSettingsLog()
{
    static const QLoggingCategory category("shared.settings", QtInfoMsg);
    return category;
}
