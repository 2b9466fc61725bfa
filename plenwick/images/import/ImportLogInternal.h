// The logging category of the image import (see shared/foundation/Logging.h).
#pragma once

#include <QLoggingCategory>

inline const QLoggingCategory& ImportLog()
{
    static const QLoggingCategory category("plenwick.images.import", QtInfoMsg);
    return category;
}
