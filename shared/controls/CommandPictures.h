// CommandPictures: the pictures of the tool bar and palette buttons, by command id. A command
// with a matching icon in the desktop's freedesktop icon theme shows that icon; every other
// one, and every one where the theme has no such icon, shows a picture drawn here.
#pragma once

#include "platform/win/Types.h"

#include <QIcon>
#include <QImage>

#include <vector>

/// What a drawn picture shows; the commands of the tool bars and palettes map onto these.
enum class CommandPicture
{
    None,
    NewFile,
    OpenFile,
    SaveFile,
    Delete,
    ImportFromDisk,
    ImportFromHotSource,
    EditImage,
    NoTool,
    CropTool,
    HeightTool,
    ChromaKeyTool,
    OneCell,
    GridOfCells,
    CellSize,
    Lock,
    MoveLeft,
    MoveRight,
    SlideLeft,
    SlideRight,
    RemoveMatch,
    ViewUnkeyed,
    ViewMatte,
    ViewKeyed,
    ViewKeyedOnBackground,
    AutoCompute,
    SelectBackgroundColour,
    CleanBackground,
    CleanForeground,
    SpillSponge,
    MatteSponge,
    MakeForegroundTransparent,
    RestoreDetail,
    FineTune,
    SpillReplace,
    MoreSpill,
    LessSpill,
    MoreMatte,
    LessMatte,
    MoreDetail,
    LessDetail,
    ProtectArea,
    GarbageArea,
    ApplyKey,
    ResetKey,
    NewSubFolder,
    NewRootFolder,
    HomeFolder,
    NewFamily,
    ImportText,
    ExportText,
};

/// The picture of a command id of the program's tool bars and palettes; None for an unknown id.
CommandPicture CommandPictureOf(UINT id);
/// The picture drawn at `size` x `size` pixels on a transparent ground (None: an empty one).
QImage DrawCommandPicture(CommandPicture picture, int size);
/// The freedesktop icon name that shows the same thing, or null when no standard name fits.
const char* CommandThemeIconName(CommandPicture picture);
/// The icon of a command: the theme's icon when the theme has it, else the drawn picture.
QIcon CommandIcon(UINT id, int size);
QIcon CommandIcon(CommandPicture picture, int size);
/// A strip of the drawn pictures of `ids` (0 separators are skipped), `size` pixels each, as
/// the alpha tool bar's picture strips are laid out.
QImage CommandPictureStrip(const std::vector<UINT>& ids, int size);
