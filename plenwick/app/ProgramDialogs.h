// The dialogs the main program gives the libraries below it: the template-file dialog, which
// starts in the "Design Files" folder and on the filter last chosen, and the mask dialog of the
// graphic value dialog.
#pragma once

class QString;

/// The template Open and Save As dialog of the program (SetDesignFileDialog).
void InstallProgramDesignFileDialog();
/// "Mask &file ..." of the graphic value dialog runs the image mask dialog.
void InstallGraphicMaskDialog();

/// The folder part of a chosen path, ending in the separator.
QString FolderOfPath(const QString& path);
