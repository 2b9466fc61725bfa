// The logging category of the image import dialogs (see shared/foundation/Logging.h).
#pragma once

#include <QLoggingCategory>

inline const QLoggingCategory& ImportDialogsLog()
{
    static const QLoggingCategory category("plenwick.images.import.dialogs", QtInfoMsg);
    return category;
}
