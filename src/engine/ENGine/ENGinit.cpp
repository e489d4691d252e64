// The engine's start-up and shutdown halves, in their fixed orders:
// ENG_PreInit before the window exists, ENG_Init after the display exists,
// ENG_Close and ENG_ClosePCLayer at shutdown.

#include <new>

#include "ai/AIeval.h"
#include "collision/COLcontext.h"
#include "engine/ENGine/ENGmain.h"
#include "anim/TIMErecorder.h"
#include "sdk/BIGfiles/BIGio.h"
#include "modifier/MDFhooked.h"
#include "modifier/MDFmodifier.h"
#include "modifier/MDFwind.h"
#include "flow/ScriptMenuMgr.h"
#include "engine/Sound/SNDinterface.h"
#include "engine/Text/TEXT.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORtables.h"
#include "engine/WORld/WORworld.h"
#include "pc/PCmain.h"
#include "pc/TIMframe.h"
#include "pc/frontend/PCMenuManager.h"
#include "pc/menu/MNU_Manager.h"
#include "sdk/ARRays/ARRtable.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/ERRors/ERRlog.h"
#include "sdk/INOut/INOjoystick.h"
#include "sdk/MATHs/MATHinit.h"

// Brings the engine's modules up in two steps and takes them down in two more. What the steps
// share is a set of global pointers: the recorder is made in ENG_PreInit and freed in ENG_Close,
// while the two menu managers are made in ENG_Init and freed in ENG_ClosePCLayer. Those pointers
// are set to null after the delete, so a repeated close passes over them. If memory runs out here,
// the manager pointer is simply null, which ENG_ClosePCLayer allows for.
void MNU_CreateManager()
{
    MNU_gpst_Manager = new (std::nothrow) MNU_CManager;
}

void ENG_PreInit()
{
    PC_gh_MainWindow = 0;
    // The window handle is cleared through the display pointer before that pointer is itself set
    // to null below.
    if (GDI_gpst_MainDisplay) GDI_gpst_MainDisplay->h_Wnd = 0;
    WOR_gpst_ActiveWorld = nullptr;
    // The container's file record starts closed (BIG_Open comes later).
    GDI_gpst_MainDisplay = nullptr;
    ENG_Step("LOA_InitAddressTables");
    LOA_InitAddressTables();
    ENG_Step("AI_InitModule");
    AI_InitModule();
    ENG_Step("ENG_NetworkWalk_Init");
    ENG_NetworkWalk_Init(1000);
    ENG_Step("MATH_Init");
    MATH_Init();
    COL_gst_Context.f_FloorThreshold = 0.5f;
    ENG_Step("ARR_InitTableRegistry");
    ARR_InitTableRegistry();
    ENG_Step("GFX_Init");
    GFX_Init();
    ENG_Step("MDF_InitDescriptors");
    MDF_InitDescriptors();
    ENG_Step("OBJ_InitQueryConstants");
    OBJ_InitQueryConstants();
    ENG_Step("TEXT_Init");
    TEXT_Init();
    ENG_Step("OBJ_InitAIConstant");
    OBJ_InitAIConstant();
    ENG_Step("WOR_AllWorlds_Init");
    WOR_AllWorlds_Init();
    ENG_Step("CTimeRecorder");
    // The world call, the reset and the post-load events test this pointer, so they also work
    // while no recorder exists.
    ENG_gpst_TimeRecorder = new CTimeRecorder;
    ENG_Step("MDF_Wind_Init");
    MDF_Wind_Init();
    ENG_Step("ScriptMenu_Create");
    ScriptMenu_Create();
    ENG_Step("BIG_InitStreamer");
    BIG_InitStreamer();
    ENG_Step("LOA_InitKeyTable");
    LOA_InitKeyTable();
}

void ENG_Init()
{
    ENG_gpfn_EngineCall = ENG_EngineCall;
    // Makes ENG_WorldCall sort the broad-phase axes on every call for as long as it stays set.
    COL_gb_FullSort = 1;
    ENG_Step("SND_InitSound");
    SND_InitSound();
    ENG_Step("MNU_CreateManager");
    MNU_CreateManager();
    ENG_Step("PCMenuManager::Init");
    // The global is set before Init runs, so code called from Init can already reach the manager
    // through it.
    PC_gpst_MenuManager = new PCMenuManager;
    PC_gpst_MenuManager->Init();
    ENG_Step("TIM_Init");
    TIM_Init();
    ENG_Step("INO_Init");
    // ENG_PreInit sets the main window to 0, so the window must have been created and stored
    // between the two calls.
    INO_Init(WIN_GetNativeWindow(PC_gh_MainWindow));
    WOR_gst_AllWorlds.uc_PendingChange = 254;
}

// This is not the reverse of ENG_PreInit: the worlds close first, while the AI, table, graphics
// and sound modules are still up.
void ENG_Close()
{
    ENG_Step("WOR_AllWorlds_Close");
    WOR_AllWorlds_Close();
    ENG_Step("TEXT_Close");
    TEXT_Close();
    ENG_Step("MDF_Wind_FreeSourceTable");
    MDF_Wind_FreeSourceTable();
    if (ScriptMenu_gpst_Manager)
    {
        ENG_Step("ScriptMenu_Destroy");
        ScriptMenu_Destroy();
    }
    ENG_Step("ERR_CloseLog");
    ERR_CloseLog();
    ENG_Step("LOA_ClearAddressTables");
    LOA_ClearAddressTables();
    ENG_Step("BIG_FreeReadBuffers");
    BIG_FreeReadBuffers();
    ENG_Step("AI_CloseModule");
    AI_CloseModule();
    ENG_Step("ARR_FreeTableRegistry");
    ARR_FreeTableRegistry();
    ENG_Step("GFX_Close");
    GFX_Close();
    ENG_Step("ENG_NetworkWalk_Close");
    ENG_NetworkWalk_Close();
    ENG_Step("SND_CloseSound");
    SND_CloseSound();
    if (ENG_gpst_TimeRecorder)
    {
        ENG_Step("CTimeRecorder::Release");
        // Release needs the live object, so it comes before the delete.
        ENG_gpst_TimeRecorder->Release();
        delete ENG_gpst_TimeRecorder;
        ENG_gpst_TimeRecorder = nullptr;
    }
}

void ENG_ClosePCLayer()
{
    // The menu managers go in the reverse of the order ENG_Init made them. Deleting null would do
    // no harm; the test also keeps the step from being announced when there is nothing to free.
    if (PC_gpst_MenuManager)
    {
        ENG_Step("~PCMenuManager");
        delete PC_gpst_MenuManager;
        PC_gpst_MenuManager = nullptr;
    }
    if (MNU_gpst_Manager)
    {
        ENG_Step("~MNU_CManager");
        delete MNU_gpst_Manager;
        MNU_gpst_Manager = nullptr;
    }
    ENG_Step("INO_Close");
    INO_Close();
}
