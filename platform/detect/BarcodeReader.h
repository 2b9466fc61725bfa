// The readers of what pictures show, installed as the engine's detector backend: barcodes
// through zxing-cpp, faces through OpenCV's cascades.
#pragma once

namespace jvxImage
{
/// Installs the detector backend, so that engine bitmaps answer IImportHelper and IViewHelperA
/// (idempotent).
/// The programs call it once at start.
void RegisterDetectorClasses();
} // namespace jvxImage
