#include "shared/controls/CommandToolBar.h"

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
    const ToolBarButton buttons[] = {{commands.arrangeOff, "One cell"},
                                     {commands.arrangeOn, "Grid of cells"},
                                     {0, nullptr},
                                     {commands.cellSize, "Cell size"},
                                     {commands.lockCellSize, "Lock cell size"}};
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
