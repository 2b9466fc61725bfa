// Logging categories: each library has one, named after its folder ("plenwick.jobfile"), whose
// debug lines are off unless QT_LOGGING_RULES turns them on ("plenwick.*.debug=true"). The
// libraries below the foundation, which use no Qt, write through pw::DebugLine
// (platform/win/DebugLog.h); InstallPlatformDebugSink hands their lines to Qt as well.
#pragma once

#include <QLoggingCategory>

/// Defines `function`, the category `name` of a library, for qCDebug(function) and the like.
#define PW_LOGGING_CATEGORY(function, name)                                                                  \
    inline const QLoggingCategory& function()                                                                \
    {                                                                                                        \
        static const QLoggingCategory category(name, QtInfoMsg);                                             \
        return category;                                                                                     \
    }

/// Sends the debug lines of the libraries without Qt to the Qt category of their area.
void InstallPlatformDebugSink();

/// Writes a debug line to `category` about the exception being handled, which the caller
/// swallows on purpose: `where` says what was given up, the line adds the exception's text.
/// Call only inside a catch block.
void LogSwallowedException(const QLoggingCategory& category, const char* where);
