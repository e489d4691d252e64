// The main loop and the frame.
//
// ENG_MainLoop repeats ENG_OneFrame until a quit request or an error code.
// A frame is a fixed sequence: pause entry, window messages, frame time, a
// requested reset, input, then either the menus and the engine call or (while
// a full-screen movie plays alone) the movie, then display, time recorder,
// sound and textures, portals and the loader's slice, bank loading, deferred
// frees, table compaction and pause exit. The engine call runs the global AI
// instance, the post-load events or a reset, then the world call of every
// active world. Every step is reported to ENG_gpfn_StepObserver by the name of
// what it calls, so the order can be checked without the subsystems.

#include "ai/functions/AIFobjcreate.h"
#include "engine/ENGine/ENGmain.h"

#include "ai/AIfactory.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFworld.h"
#include "anim/TIMErecorder.h"
#include "modifier/MDFhooked.h"
#include "modifier/MDFmodifier.h"
#include "gfx/TEXfile.h"
#include "flow/ScriptMenuMgr.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/Sound/SNDinterface.h"
#include "engine/Sound/SNDmusic.h"
#include "engine/Sound/SNDvoice.h"
#include "engine/VIDeo/VIDEO.h"
#include "engine/WORld/WORportal.h"
#include "engine/WORld/WORsuper.h"
#include "engine/WORld/WORworld.h"
#include "pc/PCLoadingScreen.h"
#include "pc/PCmain.h"
#include "pc/TIMframe.h"
#include "pc/frontend/PCMenuManager.h"
#include "pc/menu/MNU_Manager.h"
#include "platform/window/WINwindow.h"
#include "sdk/ARRays/ARRtable.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"
#include "sdk/INOut/INOjoystick.h"
#include "sound/SNDbank.h"
#include "sound/SNDframe.h"
#include "sound/SNDrecord.h"

namespace
{

// In microseconds of game time: 60,000,000 is one minute.
constexpr uint64_t kCompactionPeriodUs = 60000000ull;

bool TimeRecorderRecording()
{
    return ENG_gpst_TimeRecorder && ENG_gpst_TimeRecorder->IsRecording();
}

// Its body runs once per pause: the applied flag blocks it until PauseExit clears that flag, so
// each sound and time pause is matched by one resume.
void PauseEntry()
{
    if (!(ENG_gb_Pause == 1 && ENG_gb_PauseApplied == 0)) return;
    ENG_Step("SND_PauseAll");
    SND_PauseAll();
    ENG_Step("SynchroSound");
    SynchroSound();
    ENG_Step("AI_EvalFunc_TIMEPause_C");
    if (AI_EvalFunc_TIMEPause_C() == 1)
    {
        ENG_Step("AI_EvalFunc_WORDeactivateObjects_C");
        AI_EvalFunc_WORDeactivateObjects_C(0, -1);
        // Only a recorder that is recording and not already paused is paused here. The flag
        // remembers it, so that PauseExit does not resume a pause set by other code.
        if (TimeRecorderRecording() && !ENG_gpst_TimeRecorder->IsPaused())
        {
            ENG_Step("CTimeRecorder::Pause");
            ENG_gpst_TimeRecorder->Pause();
            ENG_gb_RecorderPausedByEngine = 1;
        }
    }
    // Set even when the time pause answers something other than 1; otherwise the sounds would be
    // paused again on the next frame.
    ENG_gb_PauseApplied = 1;
}

void PauseExit()
{
    if (!(ENG_gb_Pause == 0 && ENG_gb_PauseApplied == 1)) return;
    ENG_Step("AI_EvalFunc_TIMEResume_C");
    // Objects and recorder come back only when the time resume answers 0. On another answer the
    // recorder flag stays set for a later exit, while the sound resumes either way.
    if (AI_EvalFunc_TIMEResume_C() == 0)
    {
        ENG_Step("AI_EvalFunc_WORActivateObjects_C");
        AI_EvalFunc_WORActivateObjects_C(0, -1);
        if (ENG_gb_RecorderPausedByEngine)
        {
            ENG_Step("CTimeRecorder::Resume");
            if (ENG_gpst_TimeRecorder) ENG_gpst_TimeRecorder->Resume();
            ENG_gb_RecorderPausedByEngine = 0;
        }
    }
    ENG_Step("SynchroSound");
    SynchroSound();
    ENG_Step("SND_ResumeAll");
    SND_ResumeAll();
    ENG_gb_PauseApplied = 0;
}

// Menus update during a pause too, since only the engine call tests ENG_gb_Pause. They come first,
// so a pause request made or cleared by a menu already decides this frame's engine call.
void MenusAndEngine()
{
    if (MNU_gpst_Manager)
    {
        ENG_Step("MNU_CPageStack::Update");
        MNU_gpst_Manager->m_PageStack.Update(TIM_gf_FrameTime);
    }
    if (PC_gpst_MenuManager && (PC_gpst_MenuManager->m_bUnloadMainMenu || PC_gpst_MenuManager->m_bUnloadInGameMenu))
    {
        ENG_Step("PCMenuManager::Update");
        PC_gpst_MenuManager->Update();
    }
    if (ScriptMenu_gpst_Manager)
    {
        ENG_Step("ScriptMenuMgr::Update");
        ScriptMenu_gpst_Manager->Update();
    }
    if (ENG_gpfn_EngineCall && ENG_gb_Pause == 0)
    {
        ENG_Step("ENG_EngineCall");
        ENG_gpfn_EngineCall();
    }
}

void SoundAndTextures()
{
    if (SND_gi_EngineRunning && !SND_gb_SoundOff)
    {
        ENG_Step("CMusicManager::Update");
        CMusicManager::GetInstance()->Update();
        ENG_Step("CVoiceManager::Update");
        CVoiceManager::GetInstance()->Update();
        ENG_Step("SND_StepParamFade");
        SND_StepParamFade();
        ENG_Step("SynchroSound");
        SynchroSound();
        SND_RecordFrame(TIM_gf_RealFrameTime);
        ENG_Step("SND_TrimRewindSounds");
        SND_TrimRewindSounds();
    }
    ENG_Step("TEX_Proc_Update");
    TEX_Proc_Update(GDI_gpst_MainDisplay);
    ENG_Step("TEX_Anim_Update");
    TEX_Anim_Update();
}

void PeriodicCompaction()
{
    cLoader* loader = cLoader::GetInstance();
    if (!ENG_gb_DynamicLoading || !loader || !loader->IsIdle()) return;
    if (TIM_gull_TimeUs < ENG_gull_NextCompaction) return;
    ENG_Step("ARR_CompactAllTables");
    ARR_CompactAllTables();
    // Counted from now, not from the missed deadline: if compaction was due at 60 s but the loader
    // was busy until 75 s, it runs at 75 s and is next due at 135 s.
    ENG_gull_NextCompaction = TIM_gull_TimeUs + kCompactionPeriodUs;
}

}  // namespace

void ENG_PumpMessages()
{
    WIN_tdst_Msg msg;
    while (WIN_PeekMessage(&msg))
    {
        WIN_TranslateMessage(&msg);
        WIN_DispatchMessage(&msg);
    }
}

void ENG_OneFrame()
{
    PauseEntry();
    ENG_Step("ENG_PumpMessages");
    ENG_PumpMessages();
    ENG_Step("TIM_Update");
    TIM_Update();
    if (ENG_gb_ResetRequest)
    {
        ENG_Step("ENG_Reset");
        ENG_Reset();
    }
    // Cleared after the reset, so a request raised while ENG_Reset runs does not cause a second
    // one. Requests raised later in the frame are met by the engine call or, failing that, on the
    // next frame.
    ENG_gb_ResetRequest = 0;
    if (ENG_gpfn_FrameCallback)
    {
        ENG_Step("INO_FrameCallback");
        ENG_gpfn_FrameCallback();
    }
    // Sampled once to choose the branch, while the tests below read VIDEO_gb_Playing afresh: a
    // movie started by the engine call already holds back this frame's display and sound, and one
    // that ends in VIDEO_Update lets them run at once.
    const bool movie = VIDEO_gb_Playing != 0;
    if (!movie || PC_LoadingScreenRunning())
        MenusAndEngine();
    else
    {
        ENG_Step("VIDEO_Update");
        VIDEO_Update();
    }
    if (ENG_gpfn_DisplayCallback && GDI_gpst_MainDisplay && !VIDEO_gb_Playing)
    {
        ENG_Step("ENG_DisplayCallback");
        ENG_gpfn_DisplayCallback(GDI_gpst_MainDisplay->h_Wnd, GDI_gpst_MainDisplay);
    }
    if (TimeRecorderRecording())
    {
        ENG_Step("CTimeRecorder::Update");
        ENG_gpst_TimeRecorder->Update();
    }
    if (GDI_gpst_MainDisplay && !VIDEO_gb_Playing) SoundAndTextures();
    if (AI_gpst_MainActors[0])
    {
        ENG_Step("WOR_UpdatePortals");
        WOR_UpdatePortals(AI_gpst_MainActors[0], 1);
    }
    ENG_Step("UpdateBankLoading");
    UpdateBankLoading();
    ENG_Step("OBJ_FlushDeferredVisuals");
    OBJ_FlushDeferredVisuals(false);
    PeriodicCompaction();
    PauseExit();
}

void ENG_MainLoop()
{
    ENG_gb_Running = 1;
    ENG_gb_Quit = 0;
    ENG_gb_Pause = 0;
    // Tested between frames only, so a quit raised in mid-frame still lets that frame finish.
    while (ENG_gb_Quit == 0 && PC_GetErrorCode() == 0)
    {
        // Set again before each frame, so a callback replaced during one frame is back for the
        // next. The engine call pointer is not set here; while it is null, MenusAndEngine skips
        // the call.
        ENG_gpfn_DisplayCallback = ENG_DisplayCallback;
        ENG_gpfn_FrameCallback = INO_FrameCallback;
        // 254 is the request and 255 the value stored once it is served, so the global AI loads
        // once per request, ahead of the frame that runs it.
        if (WOR_gst_AllWorlds.uc_PendingChange == 254)
        {
            ENG_Step("AI_ResetRegisters");
            AI_ResetRegisters();
            ENG_Step("WOR_LoadGlobalAI");
            WOR_LoadGlobalAI(BIG_gst.st_ToSave.ul_GlobalAIKey);
            WOR_gst_AllWorlds.uc_PendingChange = 255;
        }
        ENG_OneFrame();
    }
    ENG_Step("SND_StopAll");
    SND_StopAll();
    ENG_Step("AI_Factory_RestoreAll");
    AI_Factory_RestoreAll();
    ENG_gb_Running = 0;
}

void ENG_EngineCall()
{
    if (auto* global = static_cast<AI_tdst_Instance*>(WOR_gst_AllWorlds.pst_GlobalAI))
    {
        AI_gpst_CurrentInstance = global;
        AI_gpst_FuncInstance = global;
        ENG_gb_AIRunning = 1;
        ENG_Step("AI_RunInstance");
        AI_RunInstance(global);
        ENG_gb_AIRunning = 0;
    }
    // Placed between the global AI and the worlds, so what that AI requests is served before the
    // world calls. A reset wins: with both flags set only ENG_Reset runs, and both are cleared.
    if (ENG_gb_PostLoad || ENG_gb_ResetRequest)
    {
        if (ENG_gb_PostLoad && !ENG_gb_ResetRequest)
        {
            ENG_Step("ENG_NotifyWorldsLoaded");
            ENG_NotifyWorldsLoaded();
        }
        else
        {
            ENG_Step("ENG_Reset");
            ENG_Reset();
        }
        ENG_gb_PostLoad = 0;
        ENG_gb_ResetRequest = 0;
    }
    // By index: a world call may grow the table and move its entries.
    ARR_tdst_PtrValueTable& worlds = WOR_gst_AllWorlds.st_Worlds;
    for (size_t i = 0; worlds.p_Base && i < size_t(worlds.p_End - worlds.p_Base); ++i)
    {
        // Valid only up to the call below. The loop bound is read afresh each time, so an active
        // world appended during the walk is reached in the same pass.
        const ARR_tdst_PtrValueEntry& entry = worlds.p_Base[i];
        if (!ARR_IsFreeEntry(entry.p) && (entry.ul_Value & WOR_Cul_WorldActive))
            ENG_WorldCall(static_cast<WOR_tdst_World*>(entry.p));
    }
    AI_ResetDestroyedObjects();
    // Cleared after the loop, not inside it, so that one request holds for the whole pass over the
    // worlds.
    COL_gb_FullSort = 0;
}
