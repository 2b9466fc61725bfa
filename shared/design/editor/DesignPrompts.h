// The status-bar prompts and tool tips of the Template designer's commands.
#pragma once

#include <QString>

struct DesignPrompt
{
    QString status; ///< shown in the status bar while the item or button is under the mouse
    QString tip;    ///< the button's tool tip
};

/// The prompt of a designer command; empty texts for a command that is not the designer's.
DesignPrompt DesignCommandPrompt(unsigned id);
