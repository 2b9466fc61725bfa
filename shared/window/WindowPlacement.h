// The main window's placement as a record of the program's own (32 bytes), kept in the profile
// by the foundation's WindowState; a saved value of any other size (such as a placement another
// system wrote) counts as no saved placement.
#pragma once

#include <QByteArray>

class QWidget;
class RegistryStore;
struct WindowState;

constexpr int kWindowPlacementSize = 32;

/// The record of the window: how it is shown (SW_SHOWNORMAL, SW_SHOWMAXIMIZED,
/// SW_SHOWMINIMIZED) and its normal rectangle.
QByteArray WindowPlacementOf(const QWidget* window);
/// Puts the window where the record says (not shown yet: the caller shows it with the returned
/// show command); false and nothing done when the record is not one of ours.
bool ApplyWindowPlacement(QWidget* window, const QByteArray& record, int* showCommand = nullptr);
/// Reads the section "Window State"; a placement of another size is dropped.
void LoadWindowState(const RegistryStore& profile, WindowState& state);
/// Writes "MainPlacement" and, when not 0, "LastMode".
void SaveWindowState(RegistryStore& profile, const WindowState& state);
