/*
 * Keeps the program's menu bars, accelerator tables and status prompts as data, looked up by
 * resource id or command id. LoadMenuResource builds a fresh tree on each call, AppendMenuPopup
 * adds the first popup of such a tree to an existing bar, and RemoveMenuCommand and HasMenuCommand
 * walk the nested items. Menus and keys meet only in the command id: the key named after the tab
 * in a caption is text, and the working key is a separate row in LoadAcceleratorTable. Whoever
 * changes one has to change the other by hand. No state is kept between calls.
 */
#include "plenwick/app/ModeMenus.h"

#include "plenwick/document/commands/JobCommands.h"
#include "shared/design/editor/DesignMenu.h"
#include "shared/design/editor/DesignPrompts.h"

#include <algorithm>
#include <utility>

namespace
{
namespace J = JobCommandId;
namespace C = ModeCommandId;

// Job command captions live in the table of CJobCommands, so rewording one there changes it in the
// menus here. An id missing from that table gives an empty caption instead of an error.
QString CommandText(int id)
{
    const JobCommandEntry* entry = CJobCommands::FindCommand(id);
    return entry ? QString::fromUtf8(entry->text) : QString();
}

// Job command ids are signed numbers while menu items carry UINT, hence the conversion.
MenuItem JobCommand(int id)
{
    return MenuItem::Command(UINT(id), CommandText(id));
}

// The File popup that every mode shares until the modes bring menus of their own.
MenuItem FilePopup()
{
    // The bars for 510, 511, 537 and 720 call this and put the result first, which matters because
    // PruneFileMenu works on the first popup of a bar. The designer's bar (512) comes from
    // DesignEditorMenu, so an item added here does not reach it. In the captions a single
    // ampersand marks the access key and a doubled one shows as a plain ampersand, as in "Aspect
    // ratio & head guides". Exit has to keep its place and id, since the recent files are put in
    // front of it.
    return MenuItem::Popup(
        QStringLiteral("&File"),
        {
            JobCommand(J::FileNew),
            JobCommand(J::FileOpen),
            JobCommand(J::FileClose),
            JobCommand(J::FileSave),
            JobCommand(J::FileSaveAs),
            JobCommand(J::FileCloseCompact),
            JobCommand(J::FileDelete),
            MenuItem::Separator(),
            MenuItem::Popup(QStringLiteral("ZQB file"),
                            {JobCommand(J::FileNewZqbFile), JobCommand(J::FileOpenZqbFile),
                             JobCommand(J::FileImportZqb)}),
            MenuItem::Popup(QStringLiteral("SQL job"),
                            {JobCommand(J::FileNewSqlJob), JobCommand(J::FileOpenSqlJob)}),
            MenuItem::Popup(QStringLiteral("New from"), {JobCommand(J::FileNewFromPspaCd)}),
            MenuItem::Separator(),
            MenuItem::Popup(QStringLiteral("Lookup"),
                            {MenuItem::Command(C::LookupSubject, QStringLiteral("&Subject ...\tAlt+Shift+S")),
                             MenuItem::Command(C::LookupImage, QStringLiteral("&Image ...\tAlt+Shift+I"))}),
            MenuItem::Separator(),
            JobCommand(J::FileMerge),
            MenuItem::Popup(QStringLiteral("Merge"),
                            {JobCommand(J::FileMergeZqb), JobCommand(J::FileMergeSql)}),
            MenuItem::Command(C::SendToLab, QStringLiteral("Send to &lab ...")),
            MenuItem::Command(C::Upload, QStringLiteral("Upload ...")),
            MenuItem::Separator(),
            JobCommand(J::FileProperties),
            MenuItem::Command(C::PrintSetup, QStringLiteral("Print set&up")),
            MenuItem::Separator(),
            MenuItem::Command(C::Options, QStringLiteral("Options ...")),
            MenuItem::Command(C::ColorManagement, QStringLiteral("Color management ...")),
            MenuItem::Command(C::AspectRatios, QStringLiteral("&Aspect ratio && head guides ...")),
            MenuItem::Command(C::Export, QStringLiteral("&Export ...")),
            MenuItem::Separator(),
            MenuItem::Command(C::Exit, QStringLiteral("E&xit")),
        });
}

// Decoding as UTF-8 matters for captions outside ASCII: the degree sign in the Rotate popup is two
// bytes in UTF-8, and reading these as Latin-1 would show two characters for it.
MenuItem Command(UINT id, const char* text)
{
    return MenuItem::Command(id, QString::fromUtf8(text));
}

// The Match mode's menu bar (537).
MenuBar MatchMenu()
{
    // The ids under Find are the same five that the Images bar (511) uses, so one command number
    // means the same search in both modes. A new item with a key also needs a row in the 537 part
    // of LoadAcceleratorTable.
    return {
        FilePopup(),
        MenuItem::Popup(
            QStringLiteral("&Edit"),
            {Command(33710, "Slide right\tCtrl+Right"), Command(33711, "Slide left\tCtrl+Left"),
             Command(33708, "Move right from selected\tCtrl+Shift+Right"),
             Command(33709, "Move left from selected\tCtrl+Shift+Left"), MenuItem::Separator(),
             Command(33717, "Match with &subject\tCtrl+Enter"), Command(33716, "Match with &folder\tCtrl+F"),
             Command(33730, "Match with famil&y\tCtrl+G"),
             Command(33714, "Match with &miscellaneous\tCtrl+M"),
             Command(33715, "&Change miscellaneous text\tShift+Ctrl+M"), MenuItem::Separator(),
             Command(33712, "&Lock/unlock match\tCtrl+L"), Command(33713, "&Remove matched object\tCtrl+R"),
             Command(33729, "Remove all matched objects"),
             Command(33721, "Remove &all blank image/objects\tCtrl+B"), MenuItem::Separator(),
             Command(33727, "Mark primary &image\tCtrl+I"), MenuItem::Separator(),
             Command(33722, "Lock/unlock entire &table")}),
        MenuItem::Popup(QStringLiteral("F&ind"),
                        {Command(33724, "&Subject\tCtrl+Shift+S"), Command(33723, "&Folder\tCtrl+Shift+F"),
                         Command(33731, "F&amily\tCtrl+Shift+G"), MenuItem::Separator(),
                         Command(33725, "&Next\tCtrl+]"), Command(33726, "&Previous\tCtrl+[")}),
        MenuItem::Popup(QStringLiteral("&View"), {Command(33718, "Image &numbers\tAlt+Shift+N"),
                                                  Command(33719, "Image filename &tags\tAlt+Shift+T"),
                                                  Command(33720, "&Camera cards\tAlt+Shift+C")})};
}

// The Edit popup of the Details mode (menu 510): the commands of its grid pages.
MenuItem DetailsEditPopup()
{
    // Latin-1 is enough here because the captions in this popup are plain ASCII. Cut, Copy, Paste,
    // Select all and Delete name keys that the accelerator table for 510 does not hold, so that
    // table does not turn those keys into commands.
    auto item = [](UINT id, const char* text) { return MenuItem::Command(id, QString::fromLatin1(text)); };
    return MenuItem::Popup(QStringLiteral("&Edit"), {item(57635, "Cut\tCtrl+X"),
                                                     item(57634, "Copy\tCtrl+C"),
                                                     item(57637, "Paste\tCtrl+V"),
                                                     item(57642, "Select &all\tCtrl+A"),
                                                     MenuItem::Separator(),
                                                     item(34921, "New root &folder\tShift+Ctrl+F"),
                                                     item(33504, "New famil&y\tCtrl+G"),
                                                     item(33507, "New family set"),
                                                     item(32815, "&Rename"),
                                                     item(34922, "Copy &Key\tCtrl+K"),
                                                     item(35451, "Show pass&words"),
                                                     MenuItem::Separator(),
                                                     item(32811, "&Delete\tDel"),
                                                     MenuItem::Separator(),
                                                     item(35316, "Change field &case ..."),
                                                     item(35304, "&Populate field ..."),
                                                     item(35286, "Double &entry mode"),
                                                     item(32818, "Columns ..."),
                                                     MenuItem::Separator(),
                                                     JobCommand(J::EditFields)});
}

// The Poses mode's menu bar (720); its keys are text only (the mode has no accelerator table).
MenuBar PosesMenu()
{
    // Some ids are shared with other modes: 33003 (Edit image) is also in the Images bar, and
    // 57643 is the same undo command that the Images and designer tables give. A change of meaning
    // for such an id affects each of these modes.
    return {FilePopup(),
            MenuItem::Popup(QStringLiteral("&Edit"),
                            {Command(57643, "&Undo\tCtrl+Z"), MenuItem::Separator(),
                             Command(35249, "Mark/unmark &retouching\tCtrl+R"),
                             Command(33003, "Edit &image ...\tCtrl+E"), MenuItem::Separator(),
                             Command(35289, "Remove &pose(s) from image\tCtrl+D"),
                             Command(35418, "Remove poses from all images\tShift+Ctrl+D"),
                             Command(35419, "Remove all poses in selected folder(s)"), MenuItem::Separator(),
                             Command(35303, "&Auto assign poses\tShift+Ctrl+A"), MenuItem::Separator(),
                             Command(35248, "Pose &sets ...")}),
            MenuItem::Popup(QStringLiteral("&View"),
                            {Command(35287, "&Previous subject\tShift+Ctrl+PgUp"),
                             Command(35288, "Next &subject\tShift+Ctrl+PgDn"), MenuItem::Separator(),
                             Command(35256, "Image &numbers\tShift+Ctrl+N"),
                             Command(35257, "Image filename &tags\tShift+Ctrl+T")})};
}

// These are the Win32 virtual key codes of the function keys, which run on from F1 at 0x70, so F5
// is 0x74 and F10 is 0x79. The names must not be macros at this point: with the Windows key header
// included, each name would be replaced by its number and the declaration would not compile.
constexpr WORD VK_F3 = 0x72, VK_F4 = 0x73, VK_F5 = 0x74, VK_F6 = 0x75, VK_F10 = 0x79;
} // namespace

// Returns a new tree by value, so a caller can prune or extend its bar without touching what the
// next call returns. The number of popups differs: a mode's id gives a whole bar, while the Mode,
// Help and Chroma key ids give a bar with a single popup, meant for appending.
MenuBar LoadMenuResource(int id)
{
    switch (id)
    {
    // The Details bar. The import and export items use JobCommandId names instead of numbers, and
    // the import key in the accelerator table uses the same name, so the two stay in step if the
    // value changes.
    case 510:
        return {FilePopup(), DetailsEditPopup(),
                MenuItem::Popup(
                    QStringLiteral("&Subjects"),
                    {MenuItem::Command(34003, QStringLiteral("Set &home folder\tCtrl+H")),
                     MenuItem::Command(34010, QStringLiteral("Set &responsible for family\tCtrl+M")),
                     MenuItem::Separator(),
                     MenuItem::Command(J::ImportSubjects, QStringLiteral("&Import text file ...\tCtrl+I")),
                     MenuItem::Command(J::ExportSubjects, QStringLiteral("&Export text file ...")),
                     MenuItem::Separator(),
                     MenuItem::Command(34005, QStringLiteral("Create for &unmatched images ..."))})};
    case 537:
        return MatchMenu();
    // The Images bar. Ctrl+C and Ctrl+X belong to Contrast and X Offset under Adjust, so Copy is
    // shown with Ctrl+Ins and Paste with Shift+Ins. The Details bar shows the usual Ctrl+C and
    // Ctrl+V for the same two ids, 57634 and 57637.
    case 511:
        return {
            FilePopup(),
            MenuItem::Popup(QStringLiteral("&Edit"),
                            {Command(32811, "&Delete\tDel"),
                             Command(33026, "Delete along with subject\tAlt+Del"), MenuItem::Separator(),
                             Command(57642, "&Select all\tCtrl+A"), Command(57634, "&Copy\tCtrl+Ins"),
                             Command(57637, "&Paste\tShift+Ins"), MenuItem::Separator(),
                             Command(35430, "&Height settings ...")}),
            MenuItem::Popup(
                QStringLiteral("&Images"),
                {MenuItem::Command(33001, QStringLiteral("&Import from disk ...\tF3")),
                 MenuItem::Command(33020, QStringLiteral("Import from hot source ...")),
                 MenuItem::Command(33019, QStringLiteral("Import options panel ...")),
                 MenuItem::Command(35292, QStringLiteral("&Purge ...")), MenuItem::Separator(),
                 Command(33003, "&Edit image ...\tCtrl+E"), Command(35310, "&Duplicate\tCtrl+D"),
                 Command(35251, "&Refresh\tCtrl+F3"), Command(35425, "Re&named refresh\tShift+Ctrl+F3"),
                 MenuItem::Popup(QStringLiteral("R&otate"),
                                 {Command(35253, "90\u00b0 &right (CW)\tShift+Ctrl+R"),
                                  Command(35252, "90\u00b0 &left (CCW)\tShift+Ctrl+L"),
                                  Command(35254, "&180\u00b0\tShift+Ctrl+U"),
                                  Command(35305, "Slightly right (CW)\tShift+Ctrl+Right"),
                                  Command(35306, "Slightly left (CCW)\tShift+Ctrl+Left")}),
                 MenuItem::Popup(QStringLiteral("Bac&kground"),
                                 {Command(35317, "&Set ...\tCtrl+K"),
                                  Command(35320, "S&et from field ...\tCtrl+Alt+K"),
                                  Command(35318, "&On\tShift+Ctrl+K"), Command(35319, "O&ff\tShift+Alt+K")}),
                 MenuItem::Popup(QStringLiteral("&Mask"),
                                 {Command(35315, "&Set ...\tCtrl+M"),
                                  Command(35321, "S&et from field ...\tCtrl+Alt+M"),
                                  Command(35313, "&On\tShift+Ctrl+M"), Command(35314, "O&ff\tShift+Alt+M")}),
                 MenuItem::Separator(), Command(33004, "&No image tool"),
                 Command(33005, "Select crop && &scale image tool"),
                 Command(33031, "Select image &height tool"), Command(33025, "Select c&hroma key tool"),
                 MenuItem::Separator(), Command(33011, "Show &filenames\tAlt+Shift+F")}),
            MenuItem::Popup(QStringLiteral("&Adjust"),
                            {MenuItem::Command(32800, QStringLiteral("&Size\tCtrl+W")),
                             MenuItem::Command(32801, QStringLiteral("&X Offset\tCtrl+X")),
                             MenuItem::Command(32802, QStringLiteral("&Y Offset\tCtrl+Y")),
                             MenuItem::Command(32817, QStringLiteral("R&otation\tCtrl+Q")),
                             MenuItem::Command(32803, QStringLiteral("&Intensity\tCtrl+I")),
                             MenuItem::Command(32804, QStringLiteral("&Contrast\tCtrl+C")),
                             MenuItem::Command(32816, QStringLiteral("Sat&uration\tCtrl+U")),
                             MenuItem::Command(32805, QStringLiteral("&Red/Cyan\tCtrl+R")),
                             MenuItem::Command(32807, QStringLiteral("&Green/Magenta\tCtrl+G")),
                             MenuItem::Command(32806, QStringLiteral("&Blue/Yellow\tCtrl+B"))}),
            MenuItem::Popup(QStringLiteral("Fi&nd"),
                            {Command(33724, "&Subject\tCtrl+Shift+S"),
                             Command(33723, "&Folder\tCtrl+Shift+F"), Command(33731, "F&amily\tCtrl+Shift+G"),
                             MenuItem::Separator(), Command(33725, "&Next\tCtrl+]"),
                             Command(33726, "&Previous\tCtrl+[")})};
    case 512:
        // The Template designer's menu: its own File commands and the design view's.
        return DesignEditorMenu({QStringLiteral("&Curved text"), false});
    case 720:
        return PosesMenu();
    // Poses shows no key because F6 is not valid everywhere: of the tables below, only the one for
    // 537 holds it. The other four entries have their keys in each table that is loaded.
    case MenuResource::ModeMenu:
        return {MenuItem::Popup(
            QStringLiteral("&Mode"),
            {MenuItem::Command(C::Details, QStringLiteral("&Details\tF4")),
             MenuItem::Command(C::Images, QStringLiteral("&Images\tF5")),
             MenuItem::Command(C::Poses, QStringLiteral("&Poses")),
             MenuItem::Command(C::Match, QStringLiteral("&Match\tShift+F5")),
             MenuItem::Command(C::TemplateDesigner, QStringLiteral("&Template designer\tF10"))})};
    case MenuResource::HelpMenu:
        return {MenuItem::Popup(QStringLiteral("&Help"),
                                {MenuItem::Command(C::QuickStart, QStringLiteral("&Quick start ...")),
                                 MenuItem::Separator(),
                                 MenuItem::Command(C::About, QStringLiteral("&About Plenwick ..."))})};
    // Only part of these items have keys. The rows for Ctrl+Alt with 1 to 4, A, S, B and F and for
    // the three zoom items are in the accelerator table of 511, so those keys depend on that table
    // being loaded and not on this popup being shown. The plus and minus tools and the sponges
    // have no row there.
    case MenuResource::ChromaKeyMenu:
        // The images view's chroma-key tool handles these commands.
        return {MenuItem::Popup(
            QStringLiteral("Chroma &key"),
            {Command(35322, "View &unkeyed image\tCtrl+Alt+1"),
             Command(35323, "View &matte\tCtrl+Alt+2"),
             Command(35324, "View &keyed image\tCtrl+Alt+3"),
             Command(35325, "&View image on background\tCtrl+Alt+4"),
             MenuItem::Separator(),
             Command(35326, "&Auto compute\tCtrl+Alt+A"),
             Command(35327, "&Select background color\tCtrl+Alt+S"),
             Command(35328, "Clean &background\tCtrl+Alt+B"),
             Command(35329, "Clean &foreground\tCtrl+Alt+F"),
             Command(35330, "Spill sponge"),
             Command(35331, "Matte sponge"),
             Command(35334, "Fine &tune"),
             MenuItem::Separator(),
             Command(35338, "Spill plus"),
             Command(35337, "Spill minus"),
             Command(35340, "Matte plus"),
             Command(35339, "Matte minus"),
             Command(35342, "Detail plus"),
             Command(35341, "Detail minus"),
             MenuItem::Separator(),
             MenuItem::Popup(QStringLiteral("S&pill replacement"),
                             {Command(35350, "&Solid color"), Command(35351, "&Pick solid color ..."),
                              Command(35352, "&Last solid color"), Command(35353, "&Complement"),
                              Command(35354, "&Defocus")}),
             MenuItem::Popup(QStringLiteral("Sample mode"), {Command(35346, "&Click\tCtrl+Alt+Num-"),
                                                             Command(35347, "C&ontinuous\tCtrl+Alt+Num+"),
                                                             Command(35348, "&Marquee\tCtrl+Alt+Num*")}),
             MenuItem::Separator(),
             Command(35355, "Zoom &in\tAlt+PgDn"),
             Command(35356, "Zoom &out\tAlt+PgUp"),
             Command(35357, "&Zoom reset\tAlt+Home")})};
    // An unknown id gives an empty bar, which AppendMenuPopup tests before it takes the first
    // popup. A caller that uses front() directly must do the same.
    default:
        return {};
    }
}

// Fills the table for a mode's id and returns true, or returns false when the id has none, as for
// Poses (720). Each row is the modifier flags, the key and the command. The command is a WORD, so
// ids must stay at or below 65535; 57664 fits.
bool LoadAcceleratorTable(int id, std::vector<ACCEL>& table)
{
    // Clearing comes before the id test, so a false result also leaves the table empty and the
    // keys of the previous mode cannot linger in a vector that is used again.
    table.clear();
    // An id added to LoadMenuResource gets no keys until it is also let through here.
    if (id != 510 && id != 511 && id != 512 && id != 537)
        return false;
    // The designer's table is complete in itself and returns early, so the shared rows further
    // down are not added. That is why the four mode keys are repeated in it, and a change to the
    // shared mode keys must be made here too.
    if (id == 512)
    {
        // The key codes are declared inside the block that uses them. Other blocks declare some of
        // the same names again, and these do not clash because each ends with its block.
        constexpr WORD VK_BACK = 0x08, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24,
                       VK_INSERT = 0x2D, VK_DELETE = 0x2E;
        // FVIRTKEY says that the key is a virtual key code and not a character. V is a bare key,
        // CT adds Ctrl, and CS adds both Ctrl and Shift.
        constexpr BYTE V = FVIRTKEY, CS = FVIRTKEY | FCONTROL | FSHIFT, CT = FVIRTKEY | FCONTROL;
        // Letters must be written in upper case, because the virtual key code of a letter is its
        // capital's ASCII code: 'N' is 0x4E, while 'n' would be 0x6E, the decimal key of the
        // number pad. Several commands have two keys, for example 57643 with Ctrl+Z and
        // Alt+Backspace, and 57634 with Ctrl+C and Ctrl+Ins.
        table = {
            {CT, 'N', 33605},
            {CT, 'O', 33606},
            {CT, 'S', 33607},
            {CT, 'Z', 57643},
            {V | FALT, VK_BACK, 57643},
            {CT, 'Y', 57644},
            {CS, 'Z', 57644},
            {CT, 'X', 57635},
            {V | FSHIFT, VK_DELETE, 57635},
            {CT, 'C', 57634},
            {CT, VK_INSERT, 57634},
            {CT, 'V', 57637},
            {V | FSHIFT, VK_INSERT, 57637},
            {CT, 'E', 34720},
            {CS, 'E', 34722},
            {V | FSHIFT | FALT, 'E', 34721},
            {V, VK_F10, WORD(C::TemplateDesigner)},
            {V, VK_F4, WORD(C::Details)},
            {V, VK_F5, WORD(C::Images)},
            {V | FSHIFT, VK_F5, WORD(C::Match)},
            {CS, 'L', 33664},
            {CS, 'R', 33665},
            {CS, 'T', 33666},
            {CS, 'B', 33667},
            {CS, 'Y', 33668},
            {CS, 'X', 33669},
            {CS, 'W', 33670},
            {CS, 'H', 33671},
            {CS, 'S', 33672},
            {CS, 'A', 33673},
            {CS, VK_PRIOR, 33617},
            {CS, VK_NEXT, 33616},
            {CS, VK_HOME, 33615},
            {CS, VK_END, 33614},
        };
        return true;
    }
    // The seven rows that 510, 511 and 537 share: four mode keys and the job's New, Open and Save.
    // The blocks below only append, so a key used here must not be given a second command there.
    table = {
        {FVIRTKEY, VK_F4, WORD(C::Details)},           {FVIRTKEY, VK_F5, WORD(C::Images)},
        {FVIRTKEY | FSHIFT, VK_F5, WORD(C::Match)},    {FVIRTKEY, VK_F10, WORD(C::TemplateDesigner)},
        {FVIRTKEY | FCONTROL, 'N', WORD(J::FileNew)},  {FVIRTKEY | FCONTROL, 'O', WORD(J::FileOpen)},
        {FVIRTKEY | FCONTROL, 'S', WORD(J::FileSave)},
    };
    if (id == 537)
    {
        // This is the one row that leads to the Poses mode by key, so F6 works from Match and not
        // from Details or Images.
        table.push_back({FVIRTKEY, VK_F6, WORD(C::Poses)});
        constexpr WORD VK_RETURN = 0x0D, VK_LEFT = 0x25, VK_RIGHT = 0x27;
        // The brackets go without FVIRTKEY because they are meant as characters. Read as virtual
        // key codes, ']' (0x5D) would be the menu key and '[' (0x5B) the left Windows key. Command
        // 33728 has a key here but no item in the Match bar.
        const ACCEL match[] = {
            {FVIRTKEY | FCONTROL, VK_RIGHT, 33710},
            {FVIRTKEY | FCONTROL, VK_LEFT, 33711},
            {FVIRTKEY | FCONTROL | FSHIFT, VK_RIGHT, 33708},
            {FVIRTKEY | FCONTROL | FSHIFT, VK_LEFT, 33709},
            {FVIRTKEY | FCONTROL, VK_RETURN, 33717},
            {FVIRTKEY | FCONTROL, 'F', 33716},
            {FVIRTKEY | FCONTROL, 'G', 33730},
            {FVIRTKEY | FCONTROL, 'M', 33714},
            {FVIRTKEY | FCONTROL | FSHIFT, 'M', 33715},
            {FVIRTKEY | FCONTROL, 'L', 33712},
            {FVIRTKEY | FCONTROL, 'R', 33713},
            {FVIRTKEY | FCONTROL, 'B', 33721},
            {FVIRTKEY | FCONTROL, 'I', 33727},
            {FVIRTKEY | FCONTROL | FSHIFT, 'I', 33728},
            {FVIRTKEY | FCONTROL | FSHIFT, 'S', 33724},
            {FVIRTKEY | FCONTROL | FSHIFT, 'F', 33723},
            {FVIRTKEY | FCONTROL | FSHIFT, 'G', 33731},
            {FCONTROL, ']', 33725},
            {FCONTROL, '[', 33726},
            {FVIRTKEY | FALT | FSHIFT, 'N', 33718},
            {FVIRTKEY | FALT | FSHIFT, 'T', 33719},
            {FVIRTKEY | FALT | FSHIFT, 'C', 33720},
        };
        // With these 22 rows the Match table holds 7 + 1 + 22 = 30. No combination of key and
        // modifiers occurs twice, so the order of the rows does not decide which command a key
        // gives.
        table.insert(table.end(), std::begin(match), std::end(match));
    }
    if (id == 511)
    {
        table.push_back({FVIRTKEY, VK_F3, 33001});
        constexpr WORD VK_INSERT = 0x2D, VK_BACK = 0x08, VK_LEFT = 0x25, VK_RIGHT = 0x27;
        // Redo is Ctrl+Shift+Z alone, since Ctrl+Y is Y Offset in this mode. The modifiers tell
        // related commands apart: with K, Ctrl sets a background, Ctrl+Shift turns it on and
        // Shift+Alt turns it off, and M does the same for the mask.
        const ACCEL images[] = {
            {FVIRTKEY | FCONTROL, VK_INSERT, 57634},
            {FVIRTKEY | FSHIFT, VK_INSERT, 57637},
            {FVIRTKEY | FCONTROL, 'A', 57642},
            {FVIRTKEY | FCONTROL, 'Z', 57643},
            {FVIRTKEY | FALT, VK_BACK, 57643},
            {FVIRTKEY | FCONTROL | FSHIFT, 'Z', 57644},
            {FVIRTKEY | FCONTROL, 'E', 33003},
            {FVIRTKEY | FCONTROL, 'D', 35310},
            {FVIRTKEY | FCONTROL, VK_F3, 35251},
            {FVIRTKEY | FCONTROL | FSHIFT, VK_F3, 35425},
            {FVIRTKEY | FCONTROL | FSHIFT, 'L', 35252},
            {FVIRTKEY | FCONTROL | FSHIFT, 'R', 35253},
            {FVIRTKEY | FCONTROL | FSHIFT, 'U', 35254},
            {FVIRTKEY | FCONTROL | FSHIFT, VK_RIGHT, 35305},
            {FVIRTKEY | FCONTROL | FSHIFT, VK_LEFT, 35306},
            {FVIRTKEY | FCONTROL, 'K', 35317},
            {FVIRTKEY | FCONTROL | FSHIFT, 'K', 35318},
            {FVIRTKEY | FSHIFT | FALT, 'K', 35319},
            {FVIRTKEY | FCONTROL, 'M', 35315},
            {FVIRTKEY | FCONTROL | FSHIFT, 'M', 35313},
            {FVIRTKEY | FSHIFT | FALT, 'M', 35314},
            {FVIRTKEY | FSHIFT | FALT, 'F', 33011},
        };
        table.insert(table.end(), std::begin(images), std::end(images));
        // The same five rows stand in the Match table above. They are written out twice, so a
        // changed search key must be changed in both places to stay alike.
        const ACCEL find[] = {{FVIRTKEY | FCONTROL | FSHIFT, 'S', 33724},
                              {FVIRTKEY | FCONTROL | FSHIFT, 'F', 33723},
                              {FVIRTKEY | FCONTROL | FSHIFT, 'G', 33731},
                              {FCONTROL, ']', 33725},
                              {FCONTROL, '[', 33726}};
        table.insert(table.end(), std::begin(find), std::end(find));
    }
    if (id == 511)
    {
        // The chroma-key preview's zoom and pan.
        constexpr WORD VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
                       VK_RIGHT = 0x27, VK_DOWN = 0x28;
        // Only the first pair names its type; the list's element type is deduced from it, and the
        // remaining braces convert to that type. Without it the loop would not compile. Page Down
        // (VK_NEXT) zooms in and Page Up (VK_PRIOR) zooms out. The four arrow commands, 35358 to
        // 35361, have keys but no items in the Chroma key popup.
        for (const auto& [key, command] : {std::pair<WORD, WORD>{VK_NEXT, 35355},
                                           {VK_PRIOR, 35356},
                                           {VK_HOME, 35357},
                                           {VK_LEFT, 35358},
                                           {VK_RIGHT, 35359},
                                           {VK_UP, 35360},
                                           {VK_DOWN, 35361}})
            table.push_back({FVIRTKEY | FALT, key, command});
    }
    // Alt is what keeps these rows apart from others in the same table: Ctrl+S saves the job while
    // Ctrl+Alt+S selects the background color, and Ctrl+A selects all while Ctrl+Alt+A starts the
    // auto compute.
    if (id == 511)
    {
        // The Chroma key menu's keys, wherever its items work.
        for (const auto& [key, command] : {std::pair<WORD, WORD>{'1', 35322},
                                           {'2', 35323},
                                           {'3', 35324},
                                           {'4', 35325},
                                           {'A', 35326},
                                           {'S', 35327},
                                           {'B', 35328},
                                           {'F', 35329}})
            table.push_back({FVIRTKEY | FCONTROL | FALT, key, command});
    }
    // The keys of the Adjust popup, with Ctrl alone. They take Ctrl+C, Ctrl+X and Ctrl+Y from
    // their usual meaning, so the clipboard and redo rows of this mode must stay on other keys.
    // With these ten the Images table holds 60 rows.
    if (id == 511)
        for (const auto& [key, command] : {std::pair<WORD, WORD>{'W', 32800},
                                           {'X', 32801},
                                           {'Y', 32802},
                                           {'Q', 32817},
                                           {'I', 32803},
                                           {'C', 32804},
                                           {'U', 32816},
                                           {'R', 32805},
                                           {'G', 32807},
                                           {'B', 32806}})
            table.push_back({FVIRTKEY | FCONTROL, key, command});
    if (id == 510)
        table.push_back({FVIRTKEY | FCONTROL, 'I', WORD(J::ImportSubjects)});
    if (id == 510)
    {
        // Ctrl+F and Ctrl+Shift+F are two commands: 33501 from this list and 34921 (New root
        // folder) from the row after the loop. Only the second has an item in the Details Edit
        // popup.
        for (const auto& [key, command] :
             {std::pair<WORD, WORD>{'K', 34922}, {'H', 34003}, {'M', 34010}, {'F', 33501}, {'G', 33504}})
            table.push_back({FVIRTKEY | FCONTROL, key, command});
        table.push_back({FVIRTKEY | FCONTROL | FSHIFT, 'F', 34921});
    }
    // Reached for 510, 511 and 537 alone, and by then the table holds at least the seven shared
    // rows.
    return true;
}

// Adds one popup at the end of the bar, so the order of the calls is the order on screen. Only the
// first popup of the loaded bar is taken: with 510 this would add File and drop Edit and Subjects.
void AppendMenuPopup(MenuBar& menu, int id)
{
    MenuBar loaded = LoadMenuResource(id);
    // An unknown id leaves the bar as it was. The popup can be moved out because the loaded bar is
    // a local copy that ends with this call.
    if (!loaded.empty())
        menu.push_back(std::move(loaded.front()));
}

// Removes every occurrence at every depth, not just the first. For example, removing 5 from the
// items 5, a popup with 5 and 7, and a separator leaves the popup with 7 and the separator, and
// returns true. A popup that loses its last item stays, and so do separators that now stand
// together; tidying them is up to the caller.
bool RemoveMenuCommand(std::vector<MenuItem>& items, UINT id)
{
    bool removed = false;
    for (auto it = items.begin(); it != items.end();)
    {
        // The call has to stand to the left of ||. The other way round, once something had been
        // removed the call would be skipped, and the command would stay in later sub-popups.
        if (IsPopup(*it))
            removed = RemoveMenuCommand(it->items, id) || removed;
        // Popups and separators are passed over whatever id they carry, so only a real command can
        // match.
        if (!IsPopup(*it) && !IsSeparator(*it) && it->id == id)
        {
            // erase makes the old iterator invalid and returns the item that moved into its place.
            // That item has not been looked at yet, so the loop must not advance here, or the
            // second of two matching neighbours would be missed.
            it = items.erase(it);
            removed = true;
        }
        else
            ++it;
    }
    return removed;
}

bool HasMenuCommand(const std::vector<MenuItem>& items, UINT id)
{
    // Stops at the first match and goes into a popup when it reaches it. An empty list gives
    // false.
    return std::any_of(items.begin(), items.end(),
                       [id](const MenuItem& item) {
                           // The same test as in RemoveMenuCommand, so this returns false for an
                           // id straight after that function has removed it from the same items.
                           return IsPopup(item) ? HasMenuCommand(item.items, id)
                                                : !IsSeparator(item) && item.id == id;
                       });
}

// Gives the status text for a command id without regard to the current mode. The ids listed here
// are answered first, so 57643 has this undo text in the designer as well, even if the designer's
// own table has an entry for it.
QString ModeCommandPrompt(UINT id)
{
    switch (id)
    {
    // The Images mode's editing and image commands.
    case 57643:
        return QStringLiteral("Undo the last action");
    case 57644:
        return QStringLiteral("Redo the previously undone action");
    case 33003:
        return QStringLiteral("Edit image with editing program");
    // From here on come several ids that have a prompt but no item in the menus built above, such
    // as 33010 and 33016. An id missing from the menus is therefore no reason to drop its case.
    case 33010:
        return QStringLiteral("Remove selected images");
    case 33016:
        return QStringLiteral("Select the clone image tool");
    case 33024:
        return QStringLiteral("Show or hide image tagged");
    case 33006:
        return QStringLiteral("Insert blank image(s) at selected positions");
    case 33007:
        return QStringLiteral("Add a blank image at the end");
    case 33008:
        return QStringLiteral("Turn selected images off");
    case 33009:
        return QStringLiteral("Turn selected images on");
    case 33022:
        return QStringLiteral("Tag selected images");
    case 33023:
        return QStringLiteral("Untag selected images");
    case 32951:
        return QStringLiteral("Activate image window");
    // The Details mode's Subjects menu.
    case 34002:
        return QStringLiteral("Import subjects from a text file");
    case 34004:
        return QStringLiteral("Export subjects to a text file");
    // The Chroma key menu. Each spill and matte tool's prompt names the tool its caption names.
    case 35334:
        // The tool prompts pair with items of the Chroma key popup by number, and the plus tool
        // has the higher number of each pair: 35338 is spill plus and 35337 spill minus. Swapping
        // them would describe the opposite tool.
        return QStringLiteral("Fine tune a particular olor");
    case 35338:
        return QStringLiteral("Select spill plus tool");
    case 35337:
        return QStringLiteral("Select spill minus tool");
    case 35340:
        return QStringLiteral("Select matte plus tool");
    case 35339:
        return QStringLiteral("Select matte minus tool");
    case 35343:
        return QStringLiteral("Use Primatte algorithm");
    case 35344:
        return QStringLiteral("Use Primatte RT+ algorithm");
    // Ids without a case, including those of the Match bar and most of the Chroma key popup, also
    // end up in the designer's lookup, and only the status part of its answer is used. A prompt
    // for such a command needs its own case above.
    default:
        // The Template designer's commands.
        return DesignCommandPrompt(id).status;
    }
}
