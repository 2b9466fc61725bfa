// The logging category of the image cache (see shared/foundation/Logging.h).
#pragma once

#include <QLoggingCategory>

inline const QLoggingCategory& ImageCacheLog()
{
    static const QLoggingCategory category("plenwick.images.cache", QtInfoMsg);
    return category;
}
