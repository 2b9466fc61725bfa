// The logging category of the hot-source dialogs (see shared/foundation/Logging.h).
#pragma once

#include <QLoggingCategory>

inline const QLoggingCategory& HotDialogsLog()
{
    static const QLoggingCategory category("plenwick.images.hot.dialogs", QtInfoMsg);
    return category;
}
