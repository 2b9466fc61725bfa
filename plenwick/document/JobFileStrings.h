// The numbered message texts of the job file: dialogs, busy indicators and errors.
#pragma once

#include "platform/win/Types.h"

#include <QString>

/// The text of message `id`; an empty text for a number the job file does not use.
QString JobFileString(int id);

/// "<text of id>" + " " + "<text of 1346>" + ": " + the system's text of `hr`, its insert "%1"
/// filled with `path`.
QString JobFileErrorText(int id, HRESULT hr, const QString& path);
