// The logging category of the QImage view of the engine's bitmaps (see shared/foundation/Logging.h).
#pragma once

#include <QLoggingCategory>

inline const QLoggingCategory& EngineQtLog()
{
    static const QLoggingCategory category("shared.engine.qt", QtInfoMsg);
    return category;
}
