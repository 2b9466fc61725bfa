// The logging category of the image-file reader (see shared/foundation/Logging.h).
#pragma once

#include <QLoggingCategory>

inline const QLoggingCategory& ReaderLog()
{
    static const QLoggingCategory category("platform.engine.reader", QtInfoMsg);
    return category;
}
