// QtUiServices: the user-interface services of the program, shown with Qt's standard dialogs.
#pragma once

#include "shared/foundation/UiServices.h"

#include <QString>

class QMenu;

class QtUiServices : public UiServices
{
public:
    int MessageBox(const QString& text, const QString& caption, unsigned style) override;
    int MessageBoxWithDetails(const QString& text, const QString& details, const QString& caption,
                              unsigned style) override;
    bool BrowseForFolder(const QString& title, const QString& initialFolder, QString& chosen) override;
    bool ChooseFile(bool save, const QString& title, const QString& filter, const QString& defaultExtension,
                    QString& path) override;
    bool ChooseFiles(const QString& title, const QString& filter, const QString& folder,
                     QStringList& paths) override;
    void BeginBusy(const QString& text, int delayMs) override;
    void EndBusy() override;
    bool ChooseColour(COLORREF& colour) override;
    UINT TrackPopupMenu(const std::vector<MenuItem>& items, int x, int y, UINT flags) override;
    void MessageBeep(unsigned type) override;
    bool OpenDocument(const QString& target) override;

private:
    int m_busy = 0;
};

/// The Qt name filter of a filter in the "Description|patterns|...||" form: "Description
/// (patterns)" entries separated by ";;", the patterns separated by blanks.
QString QtFileFilter(const QString& filter);
/// Adds the items to `menu`: actions whose data is the command id, disabled for MF_GRAYED and
/// MF_DISABLED, checked for MF_CHECKED, separators, and sub-menus for popups.
void AppendMenuItems(QMenu* menu, const std::vector<MenuItem>& items);
