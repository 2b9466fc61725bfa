// WindowState: the main window's saved placement and the last mode shown, kept in the settings
// section "Window State".
#pragma once

#include <QByteArray>

class QSettings;

/// The placement is a record of the window layer's own (its saved geometry), stored as bytes.
struct WindowState
{
    QByteArray placement; // empty when none was saved
    bool found = false;   // a saved placement was read
    int lastMode = 0;     // 0: none

    /// Reads "MainPlacement" (found when non-empty) and "LastMode" (the current value as
    /// default; a value that is not a number keeps it).
    void Load(QSettings& settings);
    /// Writes "MainPlacement", and "LastMode" when it is not 0.
    void Save(QSettings& settings) const;
};
