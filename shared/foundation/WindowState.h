// WindowState: the main window's saved placement and the last mode shown, kept in the profile
// section "Window State".
#pragma once

#include <QByteArray>

class RegistryStore;

/// The placement is a record of the window layer's own (its saved geometry), stored as bytes.
struct WindowState
{
    QByteArray placement; // empty when none was saved
    bool found = false;   // a saved placement was read
    int lastMode = 0;     // 0: none

    /// Reads the binary "MainPlacement" (found when present and not empty) and "LastMode" (the
    /// current value as default, also for a value of another type).
    void Load(const RegistryStore& profile);
    /// Writes "MainPlacement", and "LastMode" when it is not 0.
    void Save(RegistryStore& profile) const;
};
