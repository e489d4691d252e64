#pragma once

// The front end's slots of the shell services (menus and the AI bridge).

struct PC_tdst_ShellHooks;

/// Fills the menu slots of hooks with the front end's services.
void PC_InstallMenuHooks(PC_tdst_ShellHooks* hooks);
