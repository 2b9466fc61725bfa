// The logging category of the hot-source intake (see shared/foundation/Logging.h).
#pragma once

#include <QLoggingCategory>

inline const QLoggingCategory& HotLog()
{
    static const QLoggingCategory category("plenwick.images.hot", QtInfoMsg);
    return category;
}
