// CTheDocument: the Edit menu's "Fields ..." command.
#include "plenwick/document/TheDocument.h"

void CTheDocument::OnEditFields(QWidget* mainWindow)
{
    m_backEnd->EditDetailsSetup(mainWindow);
}
