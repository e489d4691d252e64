/*
 * Holds the shared service table, null until filled, and finds the executable's folder through its
 * hook or else the OS.
 */
#include "pc/PCShellHooks.h"

#include "platform/os/OSprocess.h"

#include <string>

PC_tdst_ShellHooks PC_gst_ShellHooks{};

const char* PC_HookCurrentDir()
{
    if (PC_gst_ShellHooks.pfn_GetCurrentDir) return PC_gst_ShellHooks.pfn_GetCurrentDir();
    static std::string s_Folder;
    s_Folder = OS_GetExecutableFolder();
    while (s_Folder.size() > 1 && s_Folder.back() == '/') s_Folder.pop_back();
    return s_Folder.c_str();
}
