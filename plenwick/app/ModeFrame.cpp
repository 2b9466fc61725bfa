/*
 * Provides a plain hidden widget that stands in for a mode, and the menus and shortcut tables of
 * the modes as data. A frame is shown and raised by Activate and hidden by Deactivate; it claims
 * no command itself, so a subclass overrides OnCommand to handle some. Menu items and keys are
 * tied together only by the command id, and the captions of job commands are looked up in
 * CJobCommands.
 */
#include "plenwick/app/ModeFrame.h"

#include "plenwick/document/commands/JobCommands.h"

#include <QLabel>
#include <QVBoxLayout>

namespace
{
const char* ModeName(int mode)
{
    // Mode numbers start at 1, so the empty first entry lets the number index the table directly.
    // The range check below turns 0 or 6 into an empty name.
    static const char* const names[] = {"", "Details", "Images", "Poses", "Match", "Template designer"};
    return mode >= 1 && mode <= 5 ? names[mode] : "";
}
} // namespace

CModeFrame::CModeFrame(int mode, int menuId, QWidget* parent)
    : QWidget(parent), m_mode(mode), m_menuId(menuId)
{
    setObjectName(QStringLiteral("ModeFrame%1").arg(mode));
    // A plain QWidget takes no focus from a click or the Tab key; this policy lets it take both.
    setFocusPolicy(Qt::StrongFocus);
    // A child widget paints no background by default, so whatever lies behind it would show
    // through.
    setAutoFillBackground(true);
    // Until the mode is built, its frame names the mode.
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QString::fromLatin1(ModeName(mode)), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    // Showing a parent also shows its children unless they were hidden explicitly, so this keeps a
    // new frame out of sight until Activate.
    hide();
}

void CModeFrame::Activate()
{
    show();
    // show() leaves the stacking order alone; raising puts the frame above siblings that share its
    // place.
    raise();
}

void CModeFrame::Deactivate()
{
    hide();
}

void CModeFrame::SetViewFocus()
{
    setFocus(Qt::OtherFocusReason);
}

bool CModeFrame::OnCommand(int)
{
    return false;
}

namespace
{
using Item = MenuSpecItem;
namespace J = JobCommandId;

QString CommandText(int id)
{
    const JobCommandEntry* entry = CJobCommands::FindCommand(id);
    // An id without a table entry gives an empty caption, and the item is still made with that id.
    return entry ? QString::fromUtf8(entry->text) : QString();
}

Item JobCommand(int id)
{
    return Item::Command(id, CommandText(id));
}

// The File popup that every mode shares until the modes bring menus of their own.
Item FilePopup()
{
    return Item::Popup(
        QStringLiteral("&File"),
        {
            JobCommand(J::FileNew),
            JobCommand(J::FileOpen),
            JobCommand(J::FileClose),
            JobCommand(J::FileSave),
            JobCommand(J::FileSaveAs),
            JobCommand(J::FileCloseCompact),
            JobCommand(J::FileDelete),
            Item::Separator(),
            Item::Popup(QStringLiteral("ZQB file"),
                        {JobCommand(J::FileNewZqbFile), JobCommand(J::FileOpenZqbFile),
                         JobCommand(J::FileImportZqb)}),
            Item::Popup(QStringLiteral("SQL job"),
                        {JobCommand(J::FileNewSqlJob), JobCommand(J::FileOpenSqlJob)}),
            Item::Popup(QStringLiteral("New from"), {JobCommand(J::FileNewFromPspaCd)}),
            Item::Separator(),
            Item::Popup(QStringLiteral("Lookup"),
                        {Item::Command(35400, QStringLiteral("&Subject ...\tAlt+Shift+S")),
                         Item::Command(35401, QStringLiteral("&Image ...\tAlt+Shift+I"))}),
            Item::Separator(),
            JobCommand(J::FileMerge),
            Item::Popup(QStringLiteral("Merge"), {JobCommand(J::FileMergeZqb), JobCommand(J::FileMergeSql)}),
            Item::Command(32830, QStringLiteral("Send to &lab ...")),
            Item::Command(32841, QStringLiteral("Upload ...")),
            Item::Separator(),
            JobCommand(J::FileProperties),
            Item::Command(ModeCommandId::PrintSetup, QStringLiteral("Print set&up")),
            Item::Separator(),
            Item::Command(ModeCommandId::Exit, QStringLiteral("E&xit")),
        });
}
} // namespace

// The id is ignored: 510 and 537 both get the same File popup.
MenuSpec LoadModeMenu(int)
{
    return {FilePopup()};
}

std::vector<Accelerator> LoadModeAccelerators(int menuId)
{
    if (menuId != 510 && menuId != 511 && menuId != 512 && menuId != 537)
        return {};
    // The three standard keys follow the platform's own binding, for example Ctrl+N for New on
    // Windows.
    std::vector<Accelerator> table = {
        {QKeySequence(Qt::Key_F4), ModeCommandId::Details},
        {QKeySequence(Qt::Key_F5), ModeCommandId::Images},
        {QKeySequence(QStringLiteral("Shift+F5")), ModeCommandId::Match},
        {QKeySequence(Qt::Key_F10), ModeCommandId::TemplateDesigner},
        {QKeySequence(QKeySequence::New), JobCommandId::FileNew},
        {QKeySequence(QKeySequence::Open), JobCommandId::FileOpen},
        {QKeySequence(QKeySequence::Save), JobCommandId::FileSave},
    };
    // F6 is added for this id alone, so the other three tables hold no key for Poses.
    if (menuId == 537)
        table.push_back({QKeySequence(Qt::Key_F6), ModeCommandId::Poses});
    return table;
}

MenuSpecItem ModeMenuPopup()
{
    return Item::Popup(
        QStringLiteral("&Mode"),
        {Item::Command(ModeCommandId::Details, QStringLiteral("&Details\tF4")),
         Item::Command(ModeCommandId::Images, QStringLiteral("&Images\tF5")),
         Item::Command(ModeCommandId::Match, QStringLiteral("&Match\tShift+F5")),
         Item::Command(ModeCommandId::TemplateDesigner, QStringLiteral("&Template designer\tF10"))});
}

MenuSpecItem HelpMenuPopup()
{
    return Item::Popup(QStringLiteral("&Help"),
                       {Item::Command(ModeCommandId::QuickStart, QStringLiteral("&Quick start ...")),
                        Item::Separator(),
                        Item::Command(ModeCommandId::About, QStringLiteral("&About Plenwick ..."))});
}
