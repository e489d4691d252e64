#pragma once
// The program's spine on the PC: process entry, ordered start-up of every
// subsystem, the game window and its procedure, the exit error code that a
// failed start or a fatal run-time condition leaves in KOOError.DAT, the crash
// marker that offers safe mode, the single-instance and launcher mutexes, the
// watchdog events, and the ordered shutdown. Main thread only.

#include <cstdint>

#include "platform/window/WINwindow.h"

class PCDataPack;
class PCLocalSettings;
class GameSettingsMgr;
class WatchdogEvents;
namespace ixo
{
class FileManager;
}

#define PC_ERROR_FILE "KOOError.DAT"
#define PC_CRASH_MARKER "KaelorSM"
#define PC_WINDOW_CLASS "Varnok"
#define PC_CAPTION "Kaelor of Ostrel"
#define PC_HEARTBEAT_TIMER 77u

extern uint32_t PC_gul_ErrorCode;          // exit code, 0 while nothing failed; set through PC_SetErrorCode
extern uint8_t PC_gb_SafeMode;             // 1 when this run uses safe mode
extern WatchdogEvents PC_gst_Watchdog;     // "KOO_Watchdog" and its "_PAUSE" twin, for the whole process
extern WIN_tdh_Window PC_gh_MainWindow;    // the game window, 0 until it exists
extern char PC_gsz_VideoFolder[260];       // "Video\", prefix of movie paths
extern PCDataPack* PC_gpst_FrontEndPack;   // created by PC_Init, freed by PC_Shutdown
extern PCLocalSettings* PC_gpst_LocalSettings;
extern GameSettingsMgr* PC_gpst_GameSettingsMgr;

/// The process entry after the command line was recorded: start-up, the main
/// loop when start-up succeeded, shutdown. Answers the exit code.
uint32_t PC_Main();
void PC_Init();
void PC_Shutdown();

/// Installs the shell's services for the settings, profile and input
/// modules (PC_gst_ShellHooks) and the key names of the local settings.
void PC_InstallShellHooks();

/// Stores the code; a non-zero code is also written to KOOError.DAT as a
/// little-endian u32 (a file that cannot be written is skipped).
void PC_SetErrorCode(uint32_t code);
uint32_t PC_GetErrorCode();
bool PC_IsSafeMode();
void PC_ClearSafeMode();
/// The current folder, cached at first use ("" for the root).
const char* PC_GetCurrentDir();
PCDataPack* PC_GetFrontEndPack();
ixo::FileManager* PC_GetFileManager();
/// Checks KOOData.BF (300), the sound packs (400, 401), then opens the pack.
void PC_CheckDataFiles();
bool PC_CrashMarkerExists();

void PC_CreateGameWindow();
void PC_AttachDisplay();
intptr_t PC_WindowProc(WIN_tdh_Window window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void PC_HeartbeatTimerProc(WIN_tdh_Window window, uint32_t message, uintptr_t id, uint32_t time);
