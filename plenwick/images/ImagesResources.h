// The resources of the Images mode: its tool bars (the frame's 532 and the view's 135 with their
// picture strips), the dialog templates of its panels and bars, and the view's focus indicator.
#pragma once

#include "shared/window/WinDefs.h"

#include <QImage>

constexpr UINT kImagesFrameToolBar = 532;
constexpr UINT kImagesViewToolBar = 135;
constexpr UINT kImageCorrectionsTemplate = 162;
constexpr UINT kImageFindTemplate = 193;
constexpr UINT kImportPanelTemplate = 504;
constexpr UINT kFacesPanelTemplate = 826;
constexpr UINT kHeightsPanelTemplate = 845;
constexpr UINT kPrimattePanelTemplate = 777;

/// Registers the tool bars and templates (once per process).
void RegisterImagesResources();
/// Bitmap 134: the small mark the view shows while its grid has the keyboard focus.
QImage FocusIndicatorPicture();
