// The frame's steps, the engine call and the world call, recorded through the
// step observer and compared with the required orders.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ai/AIfactory.h"
#include "ai/AIload.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFworld.h"
#include "engine/DynamicLoading/cLoader.h"
#include "engine/ENGine/ENGmain.h"
#include "anim/EVEplay.h"
#include "anim/ANIplayer.h"
#include "gfx/TEXfile.h"
#include "flow/ScriptMenuMgr.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/Sound/SNDinterface.h"
#include "engine/Sound/SNDmusic.h"
#include "engine/Sound/SNDvoice.h"
#include "engine/Text/TEXT.h"
#include "engine/VIDeo/VIDEO.h"
#include "engine/WORld/WORworld.h"
#include "pc/InputManagerPC.h"
#include "pc/PCLocalSettings.h"
#include "pc/PCmain.h"
#include "pc/TIMframe.h"
#include "pc/menu/MNU_Manager.h"
#include "platform/window/WINwindow.h"
#include "sdk/ARRays/ARRtable.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"
#include "sound/SNDframe.h"

namespace
{

// Engine steps report their names to an observer, which appends them here, and the tests compare
// the resulting order with the required one. FrameTest points the engine's globals at a display,
// hero, menu manager and world of its own. A test then sets flags and runs ENG_OneFrame,
// ENG_EngineCall, ENG_MainLoop or a single step, and reads this list and the flags left behind.
// The list is shared by the whole process, so it is cleared in SetUp and again wherever a test
// wants to look at a later frame alone.
std::vector<std::string> g_Steps;

// Installed as ENG_gpfn_StepObserver. The name is copied into a string, so the pointer need not
// outlive the call. One test also calls it directly to put a mark of its own among the steps.
void Record(const char* step)
{
    g_Steps.push_back(step);
}

// All but the identity flags is zero, so the object has no base record and no matrices.
OBJ_tdst_GameObject MakeObject(uint32_t identity)
{
    OBJ_tdst_GameObject object{};
    object.ul_IdentityFlags = identity;
    return object;
}

// A world with an object table and views; every table outside the object
// table stays empty.
struct TestWorld
{
    // The world borrows the objects, which must outlive it, but points into its own m_Views for
    // the views. A null object becomes a freed entry, which lets a test check that the engine
    // passes over gaps in the table.
    explicit TestWorld(const char* name, std::vector<OBJ_tdst_GameObject*> objects = {},
                       std::vector<WOR_tdst_View> views = {})
        : m_Views(std::move(views))
    {
        std::snprintf(m_World.asz_Name, sizeof m_World.asz_Name, "%s", name);
        ARR_PtrValueTable_Init(&m_World.st_AllWorldObjects, 4, ARR_Cf_NoCompaction);
        for (OBJ_tdst_GameObject* object : objects)  // null: a freed entry
        {
            ARR_PtrValueTable_Add(&m_World.st_AllWorldObjects, object ? static_cast<void*>(object) : ARR_p_FreeMark(), 0);
        }
        m_World.pst_Views = m_Views.empty() ? nullptr : m_Views.data();
        m_World.ul_NbViews = uint32_t(m_Views.size());
    }
    ~TestWorld()
    {
        // The world call leaves the world it ran as the current one.
        if (WOR_gpst_CurrentWorld == &m_World) WOR_gpst_CurrentWorld = nullptr;
        // Cleared only when it points here, so that destroying one test world does not drop
        // another that is active.
        if (WOR_gpst_ActiveWorld == &m_World) WOR_gpst_ActiveWorld = nullptr;
        ARR_Table_Free(&m_World.st_AllWorldObjects);
    }
    // A copy's pst_Views would still point into the other object's m_Views, and both destructors
    // would free the same object table.
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    WOR_tdst_World m_World{};
    std::vector<WOR_tdst_View> m_Views;
};

// Fills the world table: {world, flags}; a null world stands for a freed entry.
void SetWorldTable(const std::vector<std::pair<WOR_tdst_World*, uint32_t>>& entries)
{
    ARR_tdst_PtrValueTable& table = WOR_gst_AllWorlds.st_Worlds;
    // The old table goes first, so the world that SetUp registered is no longer listed. It still
    // belongs to the fixture, which frees it in TearDown.
    ARR_Table_Free(&table);
    ARR_PtrValueTable_Init(&table, 4, ARR_Cf_NoCompaction);
    for (const auto& [world, flags] : entries)
        ARR_PtrValueTable_Add(&table, world ? static_cast<void*>(world) : ARR_p_FreeMark(), flags);
}

// Releases the table alone; the worlds listed in it belong to whoever made them. 255 is also the
// value the main loop leaves once it has handled a pending change, so no restart is waiting
// afterwards.
void ClearWorldSet()
{
    ARR_Table_Free(&WOR_gst_AllWorlds.st_Worlds);
    WOR_gst_AllWorlds.pst_GlobalAI = nullptr;
    WOR_gst_AllWorlds.uc_PendingChange = 255;
}

// A null display is allowed and gives a view whose update the engine call is expected to skip.
WOR_tdst_View MakeView(void* display, void (*update)(WOR_tdst_View*))
{
    WOR_tdst_View view{};
    view.pst_Display = display;
    view.pfn_Update = update;
    return view;
}

// Each name ends in a newline, so a search for a name plus "\n" cannot match the start of a longer
// one, and a failed comparison prints one step per line.
std::string Join(const std::vector<std::string>& steps)
{
    std::string out;
    for (const std::string& s : steps) out += s + "\n";
    return out;
}

// Some tests call SetUp again for each row of their table, so it has to work on a fixture that is
// already set up, not just on a new one.
class FrameTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before the assignments below, which overwrite the same globals.
        m_Saved = Globals::Take();
        g_Steps.clear();
        ENG_gpfn_StepObserver = Record;
        ENG_gb_Pause = 0;
        ENG_gb_PauseApplied = 0;
        while (AI_gi_PauseCount > 0) AI_EvalFunc_TIMEResume_C();  // a pause an earlier frame left open
        ENG_gb_ResetRequest = 0;
        ENG_gb_PostLoad = 0;
        ENG_gb_Running = 0;
        ENG_gb_Quit = 0;
        VIDEO_gb_Playing = 0;
        // Set without starting a sound engine, so that the frame takes its sound steps.
        SND_gi_EngineRunning = 1;
        SND_gb_SoundOff = 0;
        m_Display = GDI_CreateDisplayData();
        GDI_InstallPCDriver(m_Display);
        GDI_gpst_MainDisplay = m_Display;
        AI_gpst_MainActors[0] = &m_Hero;
        MNU_gpst_Manager = &m_Menus;
        ScriptMenu_Create();
        ENG_gpfn_EngineCall = ENG_EngineCall;
        ENG_gpfn_DisplayCallback = ENG_DisplayCallback;
        ENG_gpfn_FrameCallback = INO_FrameCallbackForTests;
        if (m_World) WOR_World_Free(m_World);  // the cases of one test set up again
        // Has to precede WOR_AddToWorldTable below, or the new world would be dropped from the
        // table again.
        ClearWorldSet();
        WOR_gpst_ActiveWorld = nullptr;
        PC_gul_ErrorCode = 0;
        // A pause deactivates the objects of the table's first world.
        m_World = WOR_World_Alloc();
        WOR_World_Init(m_World, 16, true);
        WOR_AddToWorldTable(m_World);
    }
    void TearDown() override
    {
        // Switched off first, so that nothing the teardown runs is recorded.
        ENG_gpfn_StepObserver = nullptr;
        // The global is cleared before the display it points to is destroyed.
        GDI_gpst_MainDisplay = nullptr;
        GDI_DestroyDisplayData(m_Display);
        AI_gpst_MainActors[0] = nullptr;
        MNU_gpst_Manager = nullptr;
        ScriptMenu_Destroy();
        WOR_World_Free(m_World);
        m_World = nullptr;
        ClearWorldSet();
        WIN_Reset();
        SND_gi_EngineRunning = 0;  // no sound engine was started: later tests start their own
        // Comes last, after the calls above that may still touch these globals.
        m_Saved.Restore();
    }
    // Records nothing itself: the "INO_FrameCallback" entry in the expected lists comes from the
    // frame, not from this stub.
    static void INO_FrameCallbackForTests() {}

    // The engine's flags and callbacks the tests set or the main loop leaves
    // (a quit left set makes every later load drop the read buffers).
    struct Globals
    {
        int quit, running, pause;
        uint8_t pauseApplied;
        int resetRequest, postLoad, moviePlaying, soundOff;
        decltype(ENG_gpfn_EngineCall) engineCall;
        decltype(ENG_gpfn_DisplayCallback) displayCallback;
        decltype(ENG_gpfn_FrameCallback) frameCallback;
        decltype(PC_gul_ErrorCode) errorCode;

        static Globals Take()
        {
            // The values are matched to the fields by position, so this order must follow the
            // declarations above. Several neighbours are plain ints, and swapping two of them
            // would still compile.
            return {ENG_gb_Quit,         ENG_gb_Running,           ENG_gb_Pause,           ENG_gb_PauseApplied,
                    ENG_gb_ResetRequest, ENG_gb_PostLoad,          VIDEO_gb_Playing,       SND_gb_SoundOff,
                    ENG_gpfn_EngineCall, ENG_gpfn_DisplayCallback, ENG_gpfn_FrameCallback, PC_gul_ErrorCode};
        }
        void Restore() const
        {
            ENG_gb_Quit = quit;
            ENG_gb_Running = running;
            ENG_gb_Pause = pause;
            ENG_gb_PauseApplied = pauseApplied;
            ENG_gb_ResetRequest = resetRequest;
            ENG_gb_PostLoad = postLoad;
            VIDEO_gb_Playing = moviePlaying;
            SND_gb_SoundOff = soundOff;
            ENG_gpfn_EngineCall = engineCall;
            ENG_gpfn_DisplayCallback = displayCallback;
            ENG_gpfn_FrameCallback = frameCallback;
            PC_gul_ErrorCode = errorCode;
        }
    };
    Globals m_Saved{};

    GDI_tdst_DisplayData* m_Display = nullptr;
    WOR_tdst_World* m_World = nullptr;
    OBJ_tdst_GameObject m_Hero = MakeObject(0);
    MNU_CManager m_Menus;
};

// The closing steps shared by normal, paused and movie frames.
const std::vector<std::string> kTail = {"WOR_UpdatePortals", "UpdateBankLoading", "OBJ_FlushDeferredVisuals"};

// The first list is taken by value and extended, so the shared constant lists stay unchanged and
// calls can be nested.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Run by normal and paused frames; a movie frame has none of them.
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
    // A paused frame puts four pause steps before the head and leaves out ENG_EngineCall, but
    // still draws and updates sound. A movie frame has VIDEO_Update in place of everything between
    // the head and the tail.
    const Case cases[] = {
        {"normal", 0, 0,
         Concat(Concat(Concat(Concat(head, menus), {"ENG_EngineCall"}), kDisplayAndSound), kTail)},
        {"paused", 1, 0,
         Concat(Concat(Concat(Concat({"SND_PauseAll", "SynchroSound", "AI_EvalFunc_TIMEPause_C",
                                      "AI_EvalFunc_WORDeactivateObjects_C"},
                                     head),
                              menus),
                       kDisplayAndSound),
                kTail)},
        {"movie", 0, 1, Concat(Concat(head, {"VIDEO_Update"}), kTail)},
    };
    for (const Case& c : cases)
    {
        if (c.movie)
        {
            // A stop request an earlier close left (tests sharing the
            // process) would end the movie at once: let one update take it.
            VIDEO_gb_Playing = 1;
            VIDEO_SetLoop(1);
            VIDEO_Update();
        }
        // Runs after the extra movie update above, because it clears the steps that update
        // recorded and resets VIDEO_gb_Playing. The case's own flags can be set only after it.
        SetUp();
        ENG_gb_Pause = c.pause;
        VIDEO_gb_Playing = c.movie;
        // A looping player keeps playing while its movie shows nothing.
        VIDEO_SetLoop(c.movie);
        ENG_OneFrame();
        VIDEO_SetLoop(0);
        EXPECT_EQ(Join(c.expected), Join(g_Steps)) << "frame: " << c.name;
    }
}

TEST_F(FrameTest, TablesAreCompactedOnceAMinuteOfGameTimeWhileTheLoaderIsIdle)
{
    // Game time is counted in microseconds.
    constexpr uint64_t kMinute = 60000000;
    struct Case
    {
        const char* name;
        bool dynamicLoading, loader;
        uint64_t time;  // game time before the frame (a frame adds 1 to 100 ms)
        bool compacts;
    };
    // The first row starts 200 ms before the due time. A frame adds at most 100 ms, so it ends at
    // least 100 ms short. The second row starts exactly on the due time and is over it after any
    // frame. The last two are due as well, but lack one of the two other conditions.
    const Case cases[] = {
        {"the minute is not over", true, true, 5 * kMinute - 200000, false},
        {"the minute is over", true, true, 5 * kMinute, true},
        {"dynamic loading off", false, true, 5 * kMinute, false},
        {"no loader", true, false, 5 * kMinute, false},
    };
    for (const Case& c : cases)
    {
        SetUp();
        ENG_gb_DynamicLoading = c.dynamicLoading ? 1 : 0;
        if (c.loader) WOR_StartLoader(nullptr);
        ENG_gull_NextCompaction = 5 * kMinute;
        TIM_gull_TimeUs = c.time;
        ENG_OneFrame();
        EXPECT_EQ(std::count(g_Steps.begin(), g_Steps.end(), "ARR_CompactAllTables"), c.compacts ? 1 : 0) << c.name;
        // The next due time is counted from the time after the frame, not from the old due time.
        // If the frame adds 16 ms, it becomes 300,016,000 + 60,000,000. Where nothing is
        // compacted, the due time stays put.
        EXPECT_EQ(ENG_gull_NextCompaction, c.compacts ? TIM_gull_TimeUs + kMinute : 5 * kMinute) << c.name;
        WOR_StopLoader();
    }
    // These three are not among the saved Globals, so they are reset by hand. The last row leaves
    // dynamic loading on, which would otherwise carry over into later tests.
    ENG_gb_DynamicLoading = 0;
    ENG_gull_NextCompaction = kMinute;
    TIM_gull_TimeUs = 0;
}

TEST_F(FrameTest, PauseIsAppliedOnceAndLeftAtTheEndOfTheFirstUnpausedFrame)
{
    ENG_gb_Pause = 1;
    ENG_OneFrame();
    EXPECT_EQ(1, ENG_gb_PauseApplied);
    g_Steps.clear();
    ENG_OneFrame();  // still paused: no second pause entry
    // The pause steps come before ENG_PumpMessages, so finding it at the front shows that the
    // pause was not entered again.
    EXPECT_EQ("ENG_PumpMessages", g_Steps.front());
    ENG_gb_Pause = 0;
    g_Steps.clear();
    ENG_OneFrame();
    const std::vector<std::string> exit = {"AI_EvalFunc_TIMEResume_C", "AI_EvalFunc_WORActivateObjects_C",
                                           "SynchroSound", "SND_ResumeAll"};
    // Guards the step back of four from the end in the next check. Those four mirror the entry:
    // sound is the first thing paused and the last resumed.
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
    // Sound, display and hero are all taken away at once, so this shows that the four steps are
    // gone, but not which condition each one depends on.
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
    // A missing TIM_Update fails here too: find would answer the end, which is not before the
    // reset that was found.
    EXPECT_LT(timer, reset);
    EXPECT_EQ(0, ENG_gb_ResetRequest);
}

TEST_F(FrameTest, EngineCallRunsPostLoadThenEveryActiveLiveWorld)
{
    OBJ_tdst_GameObject withAI = MakeObject(OBJ_C_IdentityFlag_AI), plain = MakeObject(0);
    auto noop = [](WOR_tdst_View*) {};
    // Two live objects surround a freed entry, and only the first view has a display. The expected
    // list therefore holds two animation attachments and two recorder entries, but one pair of
    // start events, for the AI object, and a single "view update".
    TestWorld active("w", {&withAI, nullptr, &plain}, {MakeView(m_Display, noop), MakeView(nullptr, noop)});
    active.m_World.b_ObjectTablesChanged = 1;
    active.m_World.b_CollisionTableChanged = 1;
    TestWorld inactive("off");
    // Of the three entries one is inactive and one is freed though flagged active, so the
    // per-world steps may appear for the last alone.
    SetWorldTable({{&inactive.m_World, 0}, {nullptr, WOR_Cul_WorldActive}, {&active.m_World, WOR_Cul_WorldActive}});
    ENG_gb_PostLoad = 1;
    // This flag, the counter below and the two table flags above start nonzero, so that the zeros
    // checked at the end show the call cleared them.
    COL_gb_FullSort = 1;
    AI_gul_NbDestroyedObjects = 7;

    ENG_EngineCall();

    const std::vector<std::string> expected = {
        // Every object's animation is attached before any start event.
        "ENG_NotifyWorldsLoaded", "AI_ResolveDynAINodes", "AI_ResetDynAINodeStacks", "ANI_AttachAnimation",
        "ANI_AttachAnimation", "AI_TriggerEvent 5", "AI_TriggerEvent 4", "CTimeRecorder::AddObject",
        "CTimeRecorder::AddObject",
        "WOR_Table_SortByPriority", "COL_SAP_SortAxes", "MDF_World_PreEngineStep", "COL_SAP_AddActiveObjects",
        "COL_SAP_SortAxes", "EVE_World_RunTracks", "OBJ_World_AnimationStep", "AI_RunWorld", "OBJ_World_ComputeHierarchy",
        "COL_World_PrepareObjects", "COL_ComputeWorldCollisions", "COL_ComputeElementCollisions",
        "COL_ProcessReports", "OBJ_World_ComputeHierarchy", "AI_TriggerEventAll",
        "MDF_World_ApplyEngineModifiers", "OBJ_World_PosePass", "OBJ_World_ComputeAllGlobalMatrices",
        "view update", "MDF_World_PostEngineStep"};
    EXPECT_EQ(Join(expected), Join(g_Steps));
    EXPECT_EQ(0, ENG_gb_PostLoad);
    EXPECT_EQ(0, COL_gb_FullSort);
    EXPECT_EQ(0, active.m_World.b_ObjectTablesChanged);
    EXPECT_EQ(0, active.m_World.b_CollisionTableChanged);
    EXPECT_EQ(0u, AI_gul_NbDestroyedObjects);
    // The inactive world and the freed entry never became the current world, or were at least not
    // left as such.
    EXPECT_EQ(&active.m_World, WOR_gpst_CurrentWorld);
}

TEST_F(FrameTest, PostLoadSendsEachObjectItsStartEventsOnceThoughTwoWorldsListIt)
{
    // A loaded world and the super world it was merged into both list the
    // merged objects.
    OBJ_tdst_GameObject merged = MakeObject(OBJ_C_IdentityFlag_AI), own = MakeObject(OBJ_C_IdentityFlag_AI);
    TestWorld loaded("loaded", {&merged}), super("super", {&merged, &own});
    // Neither world is flagged active, yet the start events are still expected. Two objects give a
    // count of 2 for each step; sending them per world would give 3, with merged counted twice.
    SetWorldTable({{&loaded.m_World, 0}, {&super.m_World, 0}});
    ENG_gb_PostLoad = 1;
    ENG_NotifyWorldsLoaded();
    for (const char* step : {"AI_TriggerEvent 5", "AI_TriggerEvent 4", "CTimeRecorder::AddObject"})
        EXPECT_EQ(2, std::count(g_Steps.begin(), g_Steps.end(), std::string(step))) << step;
    // ENG_NotifyWorldsLoaded was called directly here, not through ENG_EngineCall, after which the
    // flag is known to be 0.
    ENG_gb_PostLoad = 0;
}

TEST_F(FrameTest, ResetDuringPostLoadTakesItsPlaceAndBumpsTheLoadGenerationTwice)
{
    TestWorld world("w");
    SetWorldTable({{&world.m_World, WOR_Cul_WorldActive}});
    ENG_gb_PostLoad = 1;
    ENG_gb_ResetRequest = 1;
    ENG_gb_Running = 1;
    // Only the difference is checked, so loads made by earlier tests do not matter.
    const uint32_t generation = WOR_gul_LoadGeneration;
    ENG_EngineCall();
    EXPECT_EQ(generation + 2, WOR_gul_LoadGeneration);
    const std::string steps = Join(g_Steps);
    // The steps must follow each other without a gap, as any other step between them would break
    // the match. The reset's steps thus stand directly before AI_ResolveDynAINodes, the step that
    // follows ENG_NotifyWorldsLoaded in a plain post-load.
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
    // The quit is raised in the middle of a frame, which also ends the loop. The single "engine
    // call" below shows that no second frame starts.
    ENG_gpfn_EngineCall = [] {
        Record("engine call");
        ENG_gb_Quit = 1;
    };
    ENG_MainLoop();
    const std::string steps = Join(g_Steps);
    // Position 0 means that the restart comes before any step of the first frame.
    EXPECT_EQ(0u, steps.find("AI_ResetRegisters\nWOR_LoadGlobalAI\n")) << steps;
    EXPECT_EQ(1u, std::count(g_Steps.begin(), g_Steps.end(), "engine call")) << "the frame in progress completes";
    EXPECT_EQ("AI_Factory_RestoreAll", g_Steps.back());
    EXPECT_EQ(255, WOR_gst_AllWorlds.uc_PendingChange);
    EXPECT_EQ(0, ENG_gb_Running);

    g_Steps.clear();
    // The error code is set before the loop is entered, so just the two closing steps are
    // recorded.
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
    // A sent message is handled before the call returns. ENG_gb_Running is 0 at this point, as
    // SetUp left it.
    EXPECT_EQ(0, WIN_SendMessage(window, WIN_WM_CLOSE, 0, 0));
    EXPECT_EQ(0, ENG_gb_Quit) << "a close before the loop is ignored";
    EXPECT_TRUE(WIN_IsWindow(window)) << "the window is never destroyed by a close";

    // An empty engine call cannot raise the quit itself, so the loop ends through the message
    // alone. If the message were ignored, the test would hang instead of failing.
    ENG_gpfn_EngineCall = [] {};
    // Posted, not sent, so that it waits in the queue until the running loop pumps its messages.
    WIN_PostMessage(window, WIN_WM_SYSCOMMAND, WIN_SC_CLOSE, 0);
    ENG_MainLoop();
    EXPECT_EQ(1, ENG_gb_Quit);
    EXPECT_TRUE(WIN_IsWindow(window));
}

}  // namespace

namespace
{

TEST_F(FrameTest, SystemCloseIsIgnoredWhileTheKeyboardTakesText)
{
    WIN_RegisterClass(PC_WINDOW_CLASS, PC_WindowProc);
    WIN_tdh_Window window = WIN_CreateWindow(PC_WINDOW_CLASS, PC_CAPTION, WIN_STYLE_CAPTION, 0, 0, 64, 64);
    ASSERT_NE(0u, window);
    ASSERT_TRUE(PC_gst_InputManager.Init());
    // No loop runs in this test, so the flag is set by hand; otherwise the close would be ignored
    // for that reason and not because of the text entry.
    ENG_gb_Running = 1;
    struct Case
    {
        bool textEntry;
        intptr_t answer;
        int quit;
    };
    for (const Case& c : {Case{true, 0, 0}, Case{false, 1, 1}})
    {
        // Cleared in each round, so a quit from one case cannot pass for the result of another.
        ENG_gb_Quit = 0;
        PC_gst_InputManager.SetTextEntry(c.textEntry);
        EXPECT_EQ(c.answer, WIN_SendMessage(window, WIN_WM_SYSCOMMAND, WIN_SC_CLOSE, 0)) << "text entry " << c.textEntry;
        EXPECT_EQ(c.quit, ENG_gb_Quit) << "text entry " << c.textEntry;
    }
    PC_gst_InputManager.Release();
    ENG_gb_Running = 0;
    ENG_gb_Quit = 0;
}

}  // namespace

namespace
{

TEST(EngineStartUp, TextLanguageComesFromTheLocalSettings)
{
    struct Case
    {
        const char* language;
        int32_t expected;
    };
    // The last name is not a known language and falls back to English.
    const Case cases[] = {{"English", TEXT_C_English}, {"French", TEXT_C_French}, {"German", TEXT_C_German},
                          {"Spanish", TEXT_C_Spanish}, {"Italian", TEXT_C_Italian}, {"Elvish", TEXT_C_English}};
    for (const Case& c : cases)
    {
        PCLocalSettings settings;
        const std::string text = std::string("[General]\nLanguage = ") + c.language + "\n";
        settings.LoadText(text.c_str(), text.size());
        // Points at a local of this round, so it is set anew before each TEXT_Init and cleared
        // after the loop.
        PC_gpst_LocalSettings = &settings;
        // Starts from a value that no row expects, so a language left by an earlier round or test
        // cannot satisfy the check.
        TEXT_gi_Language = -1;
        TEXT_Init();
        EXPECT_EQ(c.expected, TEXT_gi_Language) << c.language;
        TEXT_Close();
    }
    PC_gpst_LocalSettings = nullptr;
}

}  // namespace
