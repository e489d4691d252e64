// Entry, start-up and shutdown of the game on the PC.
//
// Start-up runs in a fixed order and stops at the first step that sets an
// error code; shutdown always runs, in its own fixed order, and tolerates
// every part start-up never created. While start-up and shutdown run, the
// watchdog's pause event is set; between them the heartbeat timer sets the
// heartbeat event every second from the frame's message pump. The crash
// marker exists from the middle of start-up until the very end of shutdown,
// so finding it at start means the previous run died on the way.

#include "pc/PCmain.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/files/FileManager.h"
#include "engine/ENGine/ENGmain.h"
#include "pc/GameSettingsMgr.h"
#include "pc/PCDataPack.h"
#include "pc/PCLocalSettings.h"
#include "pc/PCProfile.h"
#include "pc/PCShellHooks.h"
#include "pc/PCsingleapp.h"
#include "pc/PCLoadingScreen.h"
#include "pc/frontend/PCMenuManager.h"
#include "platform/os/OSfile.h"
#include "platform/os/OSmessagebox.h"
#include "platform/os/OSnamed.h"
#include "platform/os/OSprocess.h"
#include "platform/os/OStime.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/ERRors/ERRlog.h"

uint32_t PC_gul_ErrorCode = 0;
uint8_t PC_gb_SafeMode = 0;
WatchdogEvents PC_gst_Watchdog("KOO_Watchdog");
WIN_tdh_Window PC_gh_MainWindow = 0;
char PC_gsz_VideoFolder[260] = "";
PCDataPack* PC_gpst_FrontEndPack = nullptr;
PCLocalSettings* PC_gpst_LocalSettings = nullptr;

namespace
{

char s_szCurrentDir[256] = "";
// Set when another game held "KOO_Game" before this start touched anything:
// the start is refused and leaves the running game's files and events alone.
bool s_b_Refused = false;
// Set once this run created the crash marker; only then does its shutdown
// delete it (a marker left by a crashed run stays for the next start).
bool s_b_MarkerCreated = false;

void RefuseSecondStart()
{
    OS_MessageBox(OS_MB_OK | OS_MB_ICONSTOP, PC_CAPTION, "The game is already running");
    // The exit code alone: KOOError.DAT in this folder is the running game's,
    // which would otherwise report 100 after its own clean end.
    PC_gul_ErrorCode = 100;
}

void WriteBanner()
{
    struct tm now = {};
    OS_GetLocalTime(&now);
    ERR_LogPrintf("-----------------------------------------------------------------------\n"
                  "- Kaelor Of Ostrel : Duskrell started on %hu-%02hu-%02hu at %hu:%02hu:%02hu\n"
                  "-----------------------------------------------------------------------\n",
                  (unsigned short)(now.tm_year + 1900), (unsigned short)(now.tm_mon + 1),
                  (unsigned short)now.tm_mday, (unsigned short)now.tm_hour, (unsigned short)now.tm_min,
                  (unsigned short)now.tm_sec);
    ERR_LogPrintf("\n");
}

// Steps 6 and 7: one instance, started by the launcher. False on refusal.
bool CheckInstanceAndLauncher()
{
    static SingleAppMutex* s_pGameMutex = nullptr;  // held until the process ends
    s_pGameMutex = new SingleAppMutex("KOO_Game");
    if (s_pGameMutex->Existed())
    {
        RefuseSecondStart();
        return false;
    }
    SingleAppMutex launcher("KOO_Launcher");
    if (!launcher.Existed())
    {
        OS_MessageBox(OS_MB_OK | OS_MB_ICONSTOP, PC_CAPTION, "You must start the game with KaelorOfOstrel.EXE");
        PC_SetErrorCode(101);
        return false;
    }
    return true;
}

// Step 12: "-safe", or the crash marker and the player's answer.
void ChooseSafeMode()
{
    if (OS_GetCommandLine().find("-safe") != std::string::npos)
    {
        ERR_LogPrintf("Running with the -safe command line\n");
        PC_gb_SafeMode = 1;
        return;
    }
    if (!PC_CrashMarkerExists()) return;
    ERR_LogPrintf("Last execution crashed: ");
    const char* question = PC_gpst_LocalSettings->GetValue("Messages", "SafeMode");
    if (OS_MessageBox(OS_MB_YESNO | OS_MB_ICONQUESTION, PC_CAPTION, question) == OS_ID_YES)
    {
        ERR_LogPrintf("User choosed to load the safe mode profile\n");
        PC_gb_SafeMode = 1;
    }
    else
        ERR_LogPrintf("User choosed not to load the safe mode profile\n");
}

void CreateCrashMarker()
{
    OS_tdst_File marker;
    if (OS_FileOpen(PC_CRASH_MARKER, OS_ACCESS_WRITE, OS_CREATE_ALWAYS, &marker) == 0) OS_FileClose(&marker);
    s_b_MarkerCreated = true;
}

void LoadProfiles()
{
    PCHD_LoadDefaultProfile();
    if (PC_gb_SafeMode) PCHD_LoadSafeProfile();
}

// Steps 8 to 13: settings, engine pre-initialisation, safe mode. False on failure.
bool InitSettingsAndEngine()
{
    ENG_gb_DynamicLoading = 1;
    PC_gpst_LocalSettings = new PCLocalSettings;
    if (!PC_gpst_LocalSettings->Load())
    {
        ERR_LogPrintf("Unable to initialize the local settings manager\n");
        PC_SetErrorCode(1000);
        return false;
    }
    ENG_PreInit();
    if (PC_gul_ErrorCode) return false;
    PC_gpst_GameSettingsMgr = new GameSettingsMgr;
    PC_gpst_GameSettingsMgr->LoadHardwareINI(PC_GameSettingsHardwarePath());
    ChooseSafeMode();
    CreateCrashMarker();
    return true;
}

}  // namespace

void PC_SetErrorCode(uint32_t code)
{
    PC_gul_ErrorCode = code;
    if (!code) return;
    OS_tdst_File file;
    if (OS_FileOpen(PC_ERROR_FILE, OS_ACCESS_WRITE, OS_CREATE_ALWAYS, &file) != 0) return;
    const uint8_t bytes[4] = {uint8_t(code), uint8_t(code >> 8), uint8_t(code >> 16), uint8_t(code >> 24)};
    uint32_t done = 0;
    OS_FileWrite(file, bytes, 4, &done);
    OS_FileClose(&file);
}

uint32_t PC_GetErrorCode()
{
    return PC_gul_ErrorCode;
}

bool PC_IsSafeMode()
{
    return PC_gb_SafeMode != 0;
}

void PC_ClearSafeMode()
{
    PC_gb_SafeMode = 0;
}

const char* PC_GetCurrentDir()
{
    if (!s_szCurrentDir[0])
    {
        std::snprintf(s_szCurrentDir, sizeof s_szCurrentDir, "%s", OS_GetCurrentFolder().c_str());
        char* first = std::strchr(s_szCurrentDir, '/');
        if (first && first[1] == '\0') *first = '\0';
    }
    return s_szCurrentDir;
}

PCDataPack* PC_GetFrontEndPack()
{
    return PC_gpst_FrontEndPack;
}

ixo::FileManager* PC_GetFileManager()
{
    static ixo::FileManager* s_pCached = nullptr;
    if (!s_pCached) s_pCached = ixo::FileManager::GetInstance();
    return s_pCached;
}

void PC_CheckDataFiles()
{
    ixo::FileManager* files = PC_GetFileManager();
    if (!files->FileExists("KOOData.BF"))
        PC_SetErrorCode(300);
    else if (!files->FileExists("Sound/Sound.BIG") || !files->FileExists("Sound/Sound.FAT"))
        PC_SetErrorCode(400);
    else if (!files->FileExists("Sound/SoundLocal.BIG") || !files->FileExists("Sound/SoundLocal.FAT"))
        PC_SetErrorCode(401);
    else
        PC_gpst_FrontEndPack = new PCDataPack("KOOData", true);
}

bool PC_CrashMarkerExists()
{
    OS_tdst_File marker;
    if (OS_FileOpen(PC_CRASH_MARKER, OS_ACCESS_READ, OS_OPEN_EXISTING, &marker) != 0) return false;
    OS_FileClose(&marker);
    return true;
}

void PC_Init()
{
    // A running game keeps its log open and its marker in place: a second
    // start is refused before it deletes, opens or signals anything of it.
    if (OS_NamedMutexExists("KOO_Game"))
    {
        s_b_Refused = true;
        RefuseSecondStart();
        return;
    }
    if (!PC_gst_Watchdog.IsPauseSet()) PC_gst_Watchdog.SetPause();
    OS_DeleteFile(ERR_LOG_FILE);
    OS_DeleteFile(PC_ERROR_FILE);
    std::snprintf(PC_gsz_VideoFolder, sizeof PC_gsz_VideoFolder, "Video\\");
    ERR_InitLog();
    WriteBanner();
    PC_CheckDataFiles();
    if (PC_gul_ErrorCode) return;
    if (!CheckInstanceAndLauncher()) return;
    if (!InitSettingsAndEngine()) return;
    if (!PC_GetFileManager()->FileExists("Kaelor.BF"))
    {
        PC_SetErrorCode(200);
        return;
    }
    BIG_SetRedirectSelector(4);
    BIG_Open("Kaelor.BF");
    LoadProfiles();
    PC_CreateGameWindow();
    if (PC_gul_ErrorCode) return;
    PCLoadingScreen::Get()->PreloadMovies();
    ENG_Init();
    if (PC_gul_ErrorCode) return;
    LoadProfiles();
    WIN_SetTimer(PC_gh_MainWindow, PC_HEARTBEAT_TIMER, 1000, PC_HeartbeatTimerProc);
    PC_gst_Watchdog.ResetPause();
}

void PC_Shutdown()
{
    if (!s_b_Refused) PC_gst_Watchdog.SetPause();
    WIN_KillTimer(PC_gh_MainWindow, PC_HEARTBEAT_TIMER);
    if (PC_gul_ErrorCode == 0) PCHD_SaveDefaultProfile();
    PCLoadingScreen::Destroy();
    // A page shown again reads the settings: the pages leave the stack, none
    // shown again, before the settings go (the menus themselves go later).
    if (PC_gpst_MenuManager) PC_gpst_MenuManager->TearDownPages();
    delete PC_gpst_GameSettingsMgr;
    PC_gpst_GameSettingsMgr = nullptr;
    delete PC_gpst_LocalSettings;
    PC_gpst_LocalSettings = nullptr;
    ENG_Close();
    ENG_ClosePCLayer();
    if (PC_gpst_FrontEndPack)
    {
        PC_gpst_FrontEndPack->Close();
        delete PC_gpst_FrontEndPack;
        PC_gpst_FrontEndPack = nullptr;
    }
    BIG_Close();
    if (PC_gh_MainWindow) WIN_DestroyWindow(PC_gh_MainWindow);
    PC_gh_MainWindow = 0;
    if (s_b_MarkerCreated) OS_DeleteFile(PC_CRASH_MARKER);
}

uint32_t PC_Main()
{
    std::string folder = OS_GetExecutableFolder();
    if (!folder.empty()) OS_SetCurrentFolder(folder.c_str());
    PC_InstallShellHooks();
    WIN_CatchQuitSignals();
    PC_Init();
    if (PC_gul_ErrorCode == 0) ENG_MainLoop();
    // KOO_SCREENSHOT=1: the last frame shown is saved (Screenshot0000.BMP in
    // an empty folder) while the device still holds it.
    const char* shot = std::getenv("KOO_SCREENSHOT");
    if (PC_gul_ErrorCode == 0 && shot && std::strcmp(shot, "1") == 0 && PC_gst_ShellHooks.pfn_SaveScreenshot)
        PC_gst_ShellHooks.pfn_SaveScreenshot();
    PC_Shutdown();
    return PC_gul_ErrorCode;
}
