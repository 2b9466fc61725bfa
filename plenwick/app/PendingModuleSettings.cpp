/*
 * Supplies the settings routines without arguments that the central lists can call as plain
 * function pointers. Masks and backgrounds keep their values in static objects here and share one
 * pair of helpers that move them between the object and its registry section. The other routines
 * mostly forward to the module that owns the values, adding the application's store and the
 * settings object where these are asked for.
 */
#include "plenwick/app/PendingModuleSettings.h"

#include "platform/icm/ColorProfiles.h"
#include "platform/win/RegistryStore.h"
#include "plenwick/app/ModuleSettings.h"
#include "plenwick/document/NameCase.h"
#include "shared/color/ColorSettings.h"
#include "shared/design/canvas/DesignerSettings.h"
#include "shared/design/dialogs/FileGraphicOpenDlg.h"
#include "shared/imaging/SharpenValues.h"
#include "shared/settings/RegistryProfile.h"

namespace
{
RegistryStore& Profile()
{
    return RegistryStore::ForApplication(u"Plenwick");
}

std::u16string U16(const QString& text)
{
    return text.toStdU16String();
}

// Each field's present value goes along as the default for its entry, so on a first load the
// fallbacks are the struct's own: empty paths, reference 0 and keepPath false. Without
// `withField`, fromField is left untouched.
void LoadPictureFolders(const QString& section, PictureFolderSettings& s, bool withField)
{
    const RegistryStore& p = Profile();
    s.path = QString::fromStdU16String(p.GetProfileString(U16(section), u"Path", U16(s.path)));
    s.reference = int(p.GetProfileInt(U16(section), u"Reference", s.reference));
    // Any nonzero number counts as true: a stored 2 loads as true and is saved again as 1.
    s.keepPath = p.GetProfileInt(U16(section), u"KeepPath", s.keepPath ? 1 : 0) != 0;
    if (withField)
        s.fromField =
            QString::fromStdU16String(p.GetProfileString(U16(section), u"FromField", U16(s.fromField)));
}

// Entry names and `withField` have to match LoadPictureFolders, or a saved value will not be found
// at the next start.
void SavePictureFolders(const QString& section, const PictureFolderSettings& s, bool withField)
{
    RegistryStore& p = Profile();
    p.WriteProfileString(U16(section), u"Path", U16(s.path));
    p.WriteProfileInt(U16(section), u"Reference", s.reference);
    p.WriteProfileInt(U16(section), u"KeepPath", s.keepPath ? 1 : 0);
    if (withField)
        p.WriteProfileString(U16(section), u"FromField", U16(s.fromField));
}

} // namespace

PictureFolderSettings& GetMasksSettings()
{
    static PictureFolderSettings settings;
    return settings;
}

// A separate object from the masks' one, though of the same type; loading and saving both go
// through this reference.
PictureFolderSettings& GetBackgroundsSettings()
{
    static PictureFolderSettings settings;
    return settings;
}

// "Graphics" belongs to the graphic value dialog.
void LoadGraphicsSettings()
{
    LoadGraphicDialogSettings(Profile());
}

void SaveGraphicsSettings()
{
    SaveGraphicDialogSettings(Profile());
}

void LoadMasksSettings()
{
    LoadPictureFolders(QStringLiteral("Masks"), GetMasksSettings(), true);
}

void SaveMasksSettings()
{
    SavePictureFolders(QStringLiteral("Masks"), GetMasksSettings(), true);
}

void LoadBackgroundsSettings()
{
    LoadPictureFolders(QStringLiteral("Backgrounds"), GetBackgroundsSettings(), true);
}

void SaveBackgroundsSettings()
{
    SavePictureFolders(QStringLiteral("Backgrounds"), GetBackgroundsSettings(), true);
}

void LoadDetailsChangeCaseSettings()
{
    LoadChangeCaseSettings();
}

void SaveDetailsChangeCaseSettings()
{
    SaveChangeCaseSettings();
}

void LoadColorManagementSettings()
{
    // The two arguments select the overload for a store and a settings object, so this is not a
    // call to itself.
    LoadColorManagementSettings(Profile(), GetColorManagementSettings());
}

void SaveColorManagementSettings()
{
    SaveColorManagementSettings(Profile(), GetColorManagementSettings());
}

void LoadDesignerSettings()
{
    // The designer's overload takes a RegistryProfile rather than the store itself; this wrapper
    // lives only for the call.
    RegistryProfile profile(RegistryStore::ForApplication(u"Plenwick"));
    LoadDesignerSettings(profile, TheDesignerSettings());
}
void SaveDesignerSettings()
{
    RegistryProfile profile(RegistryStore::ForApplication(u"Plenwick"));
    SaveDesignerSettings(profile, TheDesignerSettings());
}
void ReleaseLutLists() {}
