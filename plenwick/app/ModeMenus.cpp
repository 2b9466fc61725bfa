#include "plenwick/app/ModeMenus.h"

#include "plenwick/document/commands/JobCommands.h"

#include <algorithm>
#include <utility>

namespace
{
namespace J = JobCommandId;
namespace C = ModeCommandId;

QString CommandText(int id)
{
    const JobCommandEntry* entry = CJobCommands::FindCommand(id);
    return entry ? QString::fromUtf8(entry->text) : QString();
}

MenuItem JobCommand(int id)
{
    return MenuItem::Command(UINT(id), CommandText(id));
}

// The File popup that every mode shares until the modes bring menus of their own.
MenuItem FilePopup()
{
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

// The Edit popup of the Details mode (menu 510): the commands of its grid pages.
MenuItem DetailsEditPopup()
{
    auto item = [](UINT id, const char* text) { return MenuItem::Command(id, QString::fromLatin1(text)); };
    return MenuItem::Popup(QStringLiteral("&Edit"),
                           {item(57635, "Cut\tCtrl+X"), item(57634, "Copy\tCtrl+C"), item(57637, "Paste\tCtrl+V"),
                            item(57642, "Select &all\tCtrl+A"), item(32811, "&Delete\tDel"),
                            item(34922, "Copy &Key\tCtrl+K"), MenuItem::Separator(),
                            item(34003, "Set &home folder\tCtrl+H"), item(34010, "Set &responsible for family\tCtrl+M"),
                            item(35316, "Change field &case ..."), item(32818, "Columns ...")});
}

constexpr WORD VK_F4 = 0x73, VK_F5 = 0x74, VK_F6 = 0x75, VK_F10 = 0x79;
} // namespace

MenuBar LoadMenuResource(int id)
{
    switch (id)
    {
    case 510:
        return {FilePopup(), DetailsEditPopup()};
    case 511:
    case 512:
    case 537:
    case 720:
        return {FilePopup()};
    case MenuResource::ModeMenu:
        return {MenuItem::Popup(
            QStringLiteral("&Mode"),
            {MenuItem::Command(C::Details, QStringLiteral("&Details\tF4")),
             MenuItem::Command(C::Images, QStringLiteral("&Images\tF5")),
             MenuItem::Command(C::Match, QStringLiteral("&Match\tShift+F5")),
             MenuItem::Command(C::TemplateDesigner, QStringLiteral("&Template designer\tF10"))})};
    case MenuResource::HelpMenu:
        return {MenuItem::Popup(QStringLiteral("&Help"),
                                {MenuItem::Command(C::QuickStart, QStringLiteral("&Quick start ...")),
                                 MenuItem::Separator(),
                                 MenuItem::Command(C::About, QStringLiteral("&About Plenwick ..."))})};
    case MenuResource::ChromaKeyMenu:
        // Its commands belong to the images view, which brings them with the mode.
        return {MenuItem::Popup(QStringLiteral("Chroma &key"), {})};
    default:
        return {};
    }
}

bool LoadAcceleratorTable(int id, std::vector<ACCEL>& table)
{
    table.clear();
    if (id != 510 && id != 511 && id != 512 && id != 537)
        return false;
    table = {
        {FVIRTKEY, VK_F4, WORD(C::Details)},           {FVIRTKEY, VK_F5, WORD(C::Images)},
        {FVIRTKEY | FSHIFT, VK_F5, WORD(C::Match)},    {FVIRTKEY, VK_F10, WORD(C::TemplateDesigner)},
        {FVIRTKEY | FCONTROL, 'N', WORD(J::FileNew)},  {FVIRTKEY | FCONTROL, 'O', WORD(J::FileOpen)},
        {FVIRTKEY | FCONTROL, 'S', WORD(J::FileSave)},
    };
    if (id == 537)
        table.push_back({FVIRTKEY, VK_F6, WORD(C::Poses)});
    if (id == 510)
        for (const auto& [key, command] : {std::pair<WORD, WORD>{'K', 34922}, {'H', 34003}, {'M', 34010}})
            table.push_back({FVIRTKEY | FCONTROL, key, command});
    return true;
}

void AppendMenuPopup(MenuBar& menu, int id)
{
    MenuBar loaded = LoadMenuResource(id);
    if (!loaded.empty())
        menu.push_back(std::move(loaded.front()));
}

bool RemoveMenuCommand(std::vector<MenuItem>& items, UINT id)
{
    bool removed = false;
    for (auto it = items.begin(); it != items.end();)
    {
        if (IsPopup(*it))
            removed = RemoveMenuCommand(it->items, id) || removed;
        if (!IsPopup(*it) && !IsSeparator(*it) && it->id == id)
        {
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
    return std::any_of(items.begin(), items.end(),
                       [id](const MenuItem& item) {
                           return IsPopup(item) ? HasMenuCommand(item.items, id)
                                                : !IsSeparator(item) && item.id == id;
                       });
}
