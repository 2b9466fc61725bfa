// The user-interface services of the program: message boxes and file choosers as Qt dialogs
// over the main window.
#pragma once

#include "shared/foundation/UiServices.h"

class AppUiServices : public UiServices
{
public:
    int MessageBox(const QString& text, const QString& caption, unsigned style) override;
    bool BrowseForFolder(const QString& title, const QString& initialFolder, QString& chosen) override;
    bool ChooseFile(bool save, const QString& title, const QString& filter, const QString& defaultExtension,
                    QString& path) override;
    void MessageBeep(unsigned type) override;
};
