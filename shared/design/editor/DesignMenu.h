// The design editor's menu bar (menu 512) as both programs show it: File, Edit, Layout and Image,
// with the shortcuts in the items' captions.
#pragma once

#include "shared/foundation/MenuItem.h"

#include <QString>

#include <vector>

/// Where the two programs' menus differ.
struct DesignMenuOptions
{
    /// The caption of Edit > Insert object > Curved text.
    QString curvedText;
    /// Edit > Object effects (Set, Copy, Paste) at the end of the Edit popup.
    bool effectsPopup = false;
};

std::vector<MenuItem> DesignEditorMenu(const DesignMenuOptions& options);
