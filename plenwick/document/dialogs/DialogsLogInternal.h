// The logging category of the document's dialogs (see shared/foundation/Logging.h).
#pragma once

#include <QLoggingCategory>

inline const QLoggingCategory& DialogsLog()
{
    static const QLoggingCategory category("plenwick.document.dialogs", QtInfoMsg);
    return category;
}
