// The frames of the main window's modes: each mode's library registers the factory of its own
// frame, and the main frame makes its five frames through them. A mode without a registered
// factory gets the plain CModeFrame, which names the mode.
#pragma once

#include "shared/window/ModeFrame.h"

#include <functional>

class CTheDocument;

/// Makes the frame of one mode (not yet created) for the job document, with the mode's number
/// and its menu and accelerator resource id.
using ModeFrameFactory = std::function<CModeFrame*(CTheDocument& document, int mode, UINT menuId)>;

/// Registers (or, with an empty factory, removes) the frame factory of `mode` (1-5).
void RegisterModeFrame(int mode, ModeFrameFactory factory);
/// A new frame of `mode` from its registered factory, or the plain frame without one.
CModeFrame* MakeModeFrame(CTheDocument& document, int mode, UINT menuId);

/// Registers the frames of the modes the program has; called once before the main frame exists.
void InstallModeFrames();
