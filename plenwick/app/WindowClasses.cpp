/*
 * Registers the window classes of the shared controls in one call, which InitInstance makes before
 * the main frame and its controls are created.
 */
#include "plenwick/app/WindowClasses.h"

#include "shared/controls/GridCtrl.h"
#include "shared/controls/MenuList.h"
#include "shared/controls/OwnerCellCtl.h"
#include "shared/controls/OwnerCtl.h"
#include "shared/controls/PickList.h"

void RegisterControlWindowClasses()
{
    CMenuList::RegisterWindowClass();
    CPickList::RegisterWindowClass();
    COwnerCtl::RegisterWindowClass();
    COwnerCellCtl::RegisterWindowClass();
    CGridCtrl::RegisterWindowClass();
    COwnerCtl::RegisterButtonListClass();
}
