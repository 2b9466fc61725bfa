/*
 * Fills a tool bar with actions that pass their command id to one callback. CreateCellViewToolBar
 * builds its fixed set of buttons on top of AddToolBarButtons and wraps the callback so that
 * exceptions are reported. The icon size must be set before buttons are added, because each icon
 * is made for the size the bar has then.
 */
#include "shared/controls/CommandToolBar.h"

#include "shared/controls/CommandPictures.h"
#include "shared/foundation/ErrorReporting.h"

#include <QAction>
#include <QToolBar>

void AddToolBarButtons(QToolBar& bar, std::span<const ToolBarButton> buttons,
                       const std::function<void(UINT)>& run)
{
    for (const ToolBarButton& button : buttons)
    {
        if (!button.text)
        {
            bar.addSeparator();
            continue;
        }
        QAction* action = bar.addAction(QString::fromLatin1(button.text));
        action->setObjectName(QStringLiteral("command%1").arg(button.id));
        // The button shows its picture; its text is the tool tip.
        action->setIcon(
            CommandIcon(button.picture != CommandPicture::None ? button.picture : CommandPictureOf(button.id),
                        bar.iconSize().width() > 0 ? bar.iconSize().width() : 16));
        action->setToolTip(QString::fromLatin1(button.text));
        // The handler outlives this call, so it holds copies of the id and of `run` instead of
        // referring to the caller's buttons.
        const UINT id = button.id;
        QObject::connect(action, &QAction::triggered, action, [run, id] { run(id); });
    }
}

QToolBar* CreateCellViewToolBar(QWidget* parent, const QString& objectName,
                                const CellViewToolBarCommands& commands, std::function<void(UINT)> run)
{
    auto* bar = new QToolBar(parent);
    bar->setObjectName(objectName);
    bar->setIconSize(QSize(12, 12));
    // The pictures are given outright because each view passes its own ids, which need not be in
    // the picture table.
    const ToolBarButton buttons[] = {{commands.arrangeOff, "One cell", CommandPicture::OneCell},
                                     {commands.arrangeOn, "Grid of cells", CommandPicture::GridOfCells},
                                     {0, nullptr},
                                     {commands.cellSize, "Cell size", CommandPicture::CellSize},
                                     {commands.lockCellSize, "Lock cell size", CommandPicture::Lock}};
    // Qt does not support exceptions leaving a slot, so they are caught here, before they could
    // reach its event dispatch.
    AddToolBarButtons(*bar, buttons,
                      [run = std::move(run)](UINT id)
                      {
                          try
                          {
                              run(id);
                          }
                          catch (...)
                          {
                              ReportCurrentException();
                          }
                      });
    return bar;
}
