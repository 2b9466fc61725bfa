// The window classes of the shared controls, registered once at start-up.
#pragma once

/// Registers "hqeMenuListCtl", "hqePickListCtl", "jvxOwnerCtl", "jvxOwnerCellCtl", "hqeGridCtl"
/// and "jvxButtonListCtl", in this order.
void RegisterControlWindowClasses();
