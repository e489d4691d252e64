// The frame's steps, the engine call and the world call, recorded through the
// step observer and compared with the required orders.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ENGine/ENGmain.h"
#include "engine/ENGine/pending/ENGpendingAI.h"
#include "engine/ENGine/pending/ENGpendingCore.h"
#include "engine/ENGine/pending/ENGpendingGameFlow.h"
#include "engine/ENGine/pending/ENGpendingMenu.h"
#include "engine/ENGine/pending/ENGpendingSound.h"
#include "pc/PCmain.h"
#include "platform/window/WINwindow.h"

namespace
{

std::vector<std::string> g_Steps;

void Record(const char* step)
{
    g_Steps.push_back(step);
}

std::string Join(const std::vector<std::string>& steps)
{
    std::string out;
    for (const std::string& s : steps) out += s + "\n";
    return out;
}

class FrameTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Steps.clear();
        ENG_gpfn_StepObserver = Record;
        ENG_gb_Pause = 0;
        ENG_gb_PauseApplied = 0;
        ENG_gb_ResetRequest = 0;
        ENG_gb_PostLoad = 0;
        ENG_gb_Running = 0;
        ENG_gb_Quit = 0;
        VIDEO_gb_Playing = 0;
        SND_gi_EngineRunning = 1;
        SND_gb_SoundOff = 0;
        GDI_gpst_MainDisplay = &m_Display;
        AI_gpst_MainActors[0] = &m_Hero;
        MNU_gpst_Manager = &m_Menus;
        ScriptMenu_Create();
        ENG_gpfn_EngineCall = ENG_EngineCall;
        ENG_gpfn_DisplayCallback = ENG_DisplayCallback;
        ENG_gpfn_FrameCallback = INO_FrameCallbackForTests;
        WOR_gst_AllWorlds = {nullptr, 0, 255};
        WOR_gpst_ActiveWorld = nullptr;
        WOR_gpst_GlobalAI = nullptr;
        PC_gul_ErrorCode = 0;
    }
    void TearDown() override
    {
        ENG_gpfn_StepObserver = nullptr;
        GDI_gpst_MainDisplay = nullptr;
        AI_gpst_MainActors[0] = nullptr;
        MNU_gpst_Manager = nullptr;
        ScriptMenu_Destroy();
        WOR_gst_AllWorlds = {nullptr, 0, 255};
        WIN_Reset();
    }
    static void INO_FrameCallbackForTests() {}

    GDI_tdst_DisplayData m_Display{};
    OBJ_tdst_GameObject m_Hero{0};
    MNU_CManager m_Menus;
};

const std::vector<std::string> kTail = {"WOR_UpdatePortals", "UpdateBankLoading", "OBJ_FlushDeferredVisuals"};

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<std::string> kDisplayAndSound = {
    "ENG_DisplayCallback", "GDI_BeginDisplay",     "GDI_EndDisplay",    "CMusicManager::Update",
    "CVoiceManager::Update", "SND_StepParamFade", "SynchroSound",      "SND_TrimRewindSounds",
    "TEX_Proc_Update",     "TEX_Anim_Update"};

TEST_F(FrameTest, FrameStepsRunInOrderForNormalPausedAndMovieFrames)
{
    const std::vector<std::string> head = {"ENG_PumpMessages", "TIM_Update", "INO_FrameCallback"};
    const std::vector<std::string> menus = {"MNU_CPageStack::Update", "ScriptMenuMgr::Update"};
    struct Case
    {
        const char* name;
        int pause;
        int movie;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"normal", 0, 0,
         Concat(Concat(Concat(Concat(head, menus), {"ENG_EngineCall"}), kDisplayAndSound), kTail)},
        {"paused", 1, 0,
         Concat(Concat(Concat(Concat({"SND_PauseAll", "SynchroSound", "AI_EvalFunc_TIMEPause_C"}, head), menus),
                       kDisplayAndSound),
                kTail)},
        {"movie", 0, 1, Concat(Concat(head, {"VIDEO_Update"}), kTail)},
    };
    for (const Case& c : cases)
    {
        SetUp();
        ENG_gb_Pause = c.pause;
        VIDEO_gb_Playing = c.movie;
        ENG_OneFrame();
        EXPECT_EQ(Join(c.expected), Join(g_Steps)) << "frame: " << c.name;
    }
}

TEST_F(FrameTest, PauseIsAppliedOnceAndLeftAtTheEndOfTheFirstUnpausedFrame)
{
    ENG_gb_Pause = 1;
    ENG_OneFrame();
    EXPECT_EQ(1, ENG_gb_PauseApplied);
    g_Steps.clear();
    ENG_OneFrame();  // still paused: no second pause entry
    EXPECT_EQ("ENG_PumpMessages", g_Steps.front());
    ENG_gb_Pause = 0;
    g_Steps.clear();
    ENG_OneFrame();
    const std::vector<std::string> exit = {"AI_EvalFunc_TIMEResume_C", "AI_EvalFunc_WORActivateObjects_C",
                                           "SynchroSound", "SND_ResumeAll"};
    ASSERT_GE(g_Steps.size(), exit.size());
    EXPECT_EQ(Join(exit), Join({g_Steps.end() - 4, g_Steps.end()}));
    EXPECT_EQ(0, ENG_gb_PauseApplied);
}

TEST_F(FrameTest, SoundStepsNeedTheSoundEngineAndNoDisplayMeansNoDisplayStep)
{
    SND_gi_EngineRunning = 0;
    GDI_gpst_MainDisplay = nullptr;
    AI_gpst_MainActors[0] = nullptr;
    ENG_OneFrame();
    for (const char* absent : {"ENG_DisplayCallback", "CMusicManager::Update", "TEX_Proc_Update", "WOR_UpdatePortals"})
        EXPECT_EQ(std::string::npos, Join(g_Steps).find(std::string(absent) + "\n")) << absent;
}

TEST_F(FrameTest, ResetRequestRunsResetAfterTheFrameTimeAndIsConsumed)
{
    ENG_gb_ResetRequest = 1;
    ENG_OneFrame();
    auto timer = std::find(g_Steps.begin(), g_Steps.end(), "TIM_Update");
    auto reset = std::find(g_Steps.begin(), g_Steps.end(), "ENG_Reset");
    ASSERT_NE(g_Steps.end(), reset);
    EXPECT_LT(timer, reset);
    EXPECT_EQ(0, ENG_gb_ResetRequest);
}

TEST_F(FrameTest, EngineCallRunsPostLoadThenEveryActiveLiveWorld)
{
    OBJ_tdst_GameObject withAI{OBJ_C_IdentityFlag_AI}, plain{0};
    OBJ_tdst_GameObject* objects[] = {&withAI, nullptr, &plain};
    WOR_tdst_View views[2] = {{&m_Display, [](WOR_tdst_View*) {}}, {nullptr, [](WOR_tdst_View*) {}}};
    WOR_tdst_World active{WOR_C_Active, "w", 1, 1, 2, views, objects, 3};
    WOR_tdst_World inactive{0, "off", 0, 0, 0, nullptr, nullptr, 0};
    WOR_tdst_World* freed = reinterpret_cast<WOR_tdst_World*>(uintptr_t(0x1001));
    WOR_tdst_World* worlds[] = {&inactive, freed, &active};
    WOR_gst_AllWorlds = {worlds, 3, 255};
    ENG_gb_PostLoad = 1;
    COL_gb_FullSort = 1;
    AI_gul_NbDestroyedObjects = 7;

    ENG_EngineCall();

    const std::vector<std::string> expected = {
        "ENG_NotifyWorldsLoaded", "AI_ResolveDynAINodes", "AI_ResetDynAINodeStacks", "AI_TriggerEvent 5",
        "AI_TriggerEvent 4", "CTimeRecorder::RegisterObject", "CTimeRecorder::RegisterObject",
        "WOR_Table_SortByPriority", "COL_SAP_SortAxes", "MDF_World_PreEngineStep", "COL_SAP_Rebuild",
        "EVE_World_RunTracks", "OBJ_World_AnimationStep", "AI_RunWorld", "OBJ_World_ComputeHierarchy",
        "COL_World_PrepareObjects", "COL_ComputeWorldCollisions", "COL_ComputeElementCollisions",
        "COL_ProcessReports", "OBJ_World_ComputeHierarchy", "AI_TriggerEventAll",
        "MDF_World_ApplyEngineModifiers", "OBJ_World_PosePass", "OBJ_World_ComputeAllGlobalMatrices",
        "view update", "MDF_World_PostEngineStep"};
    EXPECT_EQ(Join(expected), Join(g_Steps));
    EXPECT_EQ(0, ENG_gb_PostLoad);
    EXPECT_EQ(0, COL_gb_FullSort);
    EXPECT_EQ(0, active.b_TablesChanged);
    EXPECT_EQ(0, active.b_CollisionChanged);
    EXPECT_EQ(0u, AI_gul_NbDestroyedObjects);
    EXPECT_EQ(&active, WOR_gpst_CurrentWorld);
}

TEST_F(FrameTest, ResetDuringPostLoadTakesItsPlaceAndBumpsTheLoadGenerationTwice)
{
    WOR_tdst_World world{WOR_C_Active, "w", 0, 0, 0, nullptr, nullptr, 0};
    WOR_tdst_World* worlds[] = {&world};
    WOR_gst_AllWorlds = {worlds, 1, 255};
    ENG_gb_PostLoad = 1;
    ENG_gb_ResetRequest = 1;
    ENG_gb_Running = 1;
    const uint32_t generation = WOR_gul_LoadGeneration;
    ENG_EngineCall();
    EXPECT_EQ(generation + 2, WOR_gul_LoadGeneration);
    const std::string steps = Join(g_Steps);
    EXPECT_NE(std::string::npos, steps.find("ENG_Reset\nCTimeRecorder::Restart\nAI_ReinitInstance\n"
                                            "AI_Factory_RestoreAll\nWOR_World_Reinit\nScriptMenuMgr::RemoveOwnerItems\n"
                                            "AI_ResolveDynAINodes\n"))
        << steps;
    EXPECT_EQ(0, ENG_gb_ResetRequest);
    EXPECT_EQ(0, ENG_gb_PostLoad);
}

TEST_F(FrameTest, MainLoopRestartsTheWorldSetFirstAndStopsOnQuitOrErrorCode)
{
    WOR_gst_AllWorlds.uc_PendingChange = 254;
    ENG_gpfn_EngineCall = [] {
        Record("engine call");
        ENG_gb_Quit = 1;
    };
    ENG_MainLoop();
    const std::string steps = Join(g_Steps);
    EXPECT_EQ(0u, steps.find("AI_ResetRegisters\nWOR_LoadGlobalAI\n")) << steps;
    EXPECT_EQ(1u, std::count(g_Steps.begin(), g_Steps.end(), "engine call")) << "the frame in progress completes";
    EXPECT_EQ("AI_Factory_RestoreAll", g_Steps.back());
    EXPECT_EQ(255, WOR_gst_AllWorlds.uc_PendingChange);
    EXPECT_EQ(0, ENG_gb_Running);

    g_Steps.clear();
    PC_gul_ErrorCode = 302;
    ENG_MainLoop();
    EXPECT_EQ("SND_StopAll\nAI_Factory_RestoreAll\n", Join(g_Steps)) << "no frame once an error code exists";
    PC_gul_ErrorCode = 0;
}

TEST_F(FrameTest, CloseMessageEndsTheLoopOnlyWhileItRuns)
{
    WIN_RegisterClass(PC_WINDOW_CLASS, PC_WindowProc);
    WIN_tdh_Window window = WIN_CreateWindow(PC_WINDOW_CLASS, PC_CAPTION, WIN_STYLE_CAPTION, 0, 0, 64, 64);
    ASSERT_NE(0u, window);
    EXPECT_EQ(0, WIN_SendMessage(window, WIN_WM_CLOSE, 0, 0));
    EXPECT_EQ(0, ENG_gb_Quit) << "a close before the loop is ignored";
    EXPECT_TRUE(WIN_IsWindow(window)) << "the window is never destroyed by a close";

    ENG_gpfn_EngineCall = [] {};
    WIN_PostMessage(window, WIN_WM_SYSCOMMAND, WIN_SC_CLOSE, 0);
    ENG_MainLoop();
    EXPECT_EQ(1, ENG_gb_Quit);
    EXPECT_TRUE(WIN_IsWindow(window));
}

}  // namespace
