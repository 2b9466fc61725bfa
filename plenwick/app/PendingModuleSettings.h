// The settings of modules that the program does not have yet, as the central lists know them:
// each keeps the values named for its section and nothing more, until its module brings its own.
#pragma once

#include <QString>

/// "Path", "Reference", "KeepPath" (and "FromField" for masks and backgrounds) of a section of
/// picture folders ("Masks", "Backgrounds"; "Graphics" is the graphic value dialog's).
struct PictureFolderSettings
{
    QString path;
    int reference = 0;
    bool keepPath = false;
    QString fromField;
};
PictureFolderSettings& GetMasksSettings();
PictureFolderSettings& GetBackgroundsSettings();
void LoadGraphicsSettings();
void SaveGraphicsSettings();
void LoadMasksSettings();
void SaveMasksSettings();
void LoadBackgroundsSettings();
void SaveBackgroundsSettings();

/// "Field" and "Type" of "Details Change Case": the job document's change-case settings
/// (GetChangeCaseSettings, plenwick/document/NameCase.h).
void LoadDetailsChangeCaseSettings();
void SaveDetailsChangeCaseSettings();

/// "Enabled" of "Color Management", into the process-wide colour-management settings.
void LoadColorManagementSettings();
void SaveColorManagementSettings();

// Modules whose sections keep nothing yet; their routines stand in the lists in their places.
void LoadDesignerSettings();
void SaveDesignerSettings();
void ReleaseLutLists();
