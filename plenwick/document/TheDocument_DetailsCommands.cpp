// CTheDocument: the Edit menu's "Fields ..." command.
#include "plenwick/document/TheDocument.h"

void CTheDocument::OnEditFields(QWidget* mainWindow)
{
    EditDetailsSetup(mainWindow);
}
