// ImageEditorSetting: the image-editing program the user chose, as the shared controls and the
// external-editor launcher ask for it; the program's own options provide it.
#pragma once

#include <QString>

#include <functional>

/// The path of the image-editing program; empty when none is chosen or no source is set.
QString ImageEditorProgram();
/// Sets where ImageEditorProgram reads the path (the program's options); an empty function
/// leaves no source.
void SetImageEditorSource(std::function<QString()> source);
