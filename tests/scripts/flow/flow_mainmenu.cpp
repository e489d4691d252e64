// The boot, main-menu and credits models on kit-built world lists run
// frame by frame through the engine call: the boot's profile wait and movie
// steps up to the main menu, the level-select pages, a saved game loaded
// from the profile (and a damaged one refused), level rows and saves that
// name a list the container lacks, and the credits roll's end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIsavebuffer.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmenu.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "contentkit/AiWriter.h"
#include "contentkit/ContainerWriter.h"
#include "contentkit/FlowWriter.h"
#include "contentkit/HeroWriter.h"
#include "contentkit/SaveWriter.h"
#include "contentkit/TextWriter.h"
#include "contentkit/WorldWriter.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/Text/TEXT.h"
#include "engine/VIDeo/VIDEO.h"
#include "engine/WORld/WORsuper.h"
#include "engine/WORld/WORworld.h"
#include "flow/ScriptMenuMgr.h"
#include "flow/ScriptMenuAction.h"
#include "flow/ScriptMenuItem.h"
#include "flow/ScriptMenuLabel.h"
#include "flow/ScriptMenuPage.h"
#include "gfx/FXmanager.h"
#include "gfx/FXworld.h"
#include "gfx/GDIdisplay.h"
#include "pc/GameSettingsMgr.h"
#include "pc/PCProfile.h"
#include "pc/PCShellHooks.h"
#include "pc/TIMframe.h"
#include "pc/frontend/PCMenuManager.h"
#include "scripts/demo/SCRdemo.h"
#include "scripts/flow/FLWinternal.h"
#include "scripts/flow/FLWmainmenu.h"
#include "scripts/flow/FLWmenus.h"
#include "scripts/flow/FLWmenusVars.h"
#include "scripts/flow/FLWprocs.h"
#include "ScriptedClock.h"
#include "scripts/flow/GlobalVars.h"
#include "scripts/flow/UniverseVars.h"
#include "scripts/support/HeroPad.h"
#include "scripts/support/ModifierTypes.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/ERRors/ERRlog.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/AIAssembler.h"
#include "support/TestSupport.h"
#include "support/WorldTestSupport.h"

namespace
{
using flow::UniverseVars;

constexpr uint32_t kUniverseModel = 0x3d2a0010u, kUniverseVars = 0x3d2a0011u;
constexpr uint32_t kGlobalModel = 0x3d2a0020u, kGlobalVars = 0x3d2a0021u, kGlobalInstance = 0x3d2a0022u;
constexpr uint32_t kMenusKey = 0x0e0001f6u;
/// The universe's saved extras (its bit 0x1000 unlocks the bonus page's first item).
constexpr uint32_t kSaveExtraWord = 2;
constexpr uint32_t kBoxOwnerKey = 0x0b0044f7u, kBootKey = 0x3d2a0030u, kMainMenuKey = 0x3d2a0040u, kCreditsKey = 0x3d2a0050u;
/// The demo list a level row and the saves name, and a list the container lacks.
constexpr uint32_t kDemoList = 0x00d00001u, kMissingList = 0x3d2a01ffu;
constexpr uint32_t kCreditsTextList = 0x3d2a0600u;
/// The Camera object and the title camera's spot: at kSpotAt, its sight
/// (-J) along +x and tilted down, its up (K) square to it.
constexpr uint32_t kCameraKey = 0xcc000403u, kSpotKey = 0x3d2a0070u;
constexpr float kSpotAt[3] = {2.0f, -3.0f, 1.5f};
constexpr float kSpotAxes[12] = {0, 1, 0, 0, -0.8f, 0, 0.6f, 0, 0.6f, 0, 0.8f, 0};
constexpr float kStep = 0.125f;
constexpr const char* kMovies[5] = {"logo.int", "studio.int", "intro.int", "legal.int", "outro.int"};

struct ListSpec
{
    uint32_t list, world, objects, marker;
};
constexpr ListSpec kLists[] = {
    {flow::kFirstListKey, 0x3d2a0200u, 0x3d2a0201u, 0x3d2a0202u},
    {flow::kMainMenuListKey, 0x3d2a0210u, 0x3d2a0211u, 0x3d2a0212u},
    {flow::kCreditsListKey, 0x3d2a0220u, 0x3d2a0221u, 0x3d2a0222u},
    {kDemoList, 0x3d2a0230u, 0x3d2a0231u, 0x3d2a0232u},
};

/// A model of the flow: its variables, its tracks per slot and the local
/// data of its tracks.
struct ModelSpec
{
    uint32_t object, instance, model, vars;
    contentkit::FlowModel layout;
    std::vector<uint32_t> tracks;
    std::map<uint32_t, std::string> data;
};

/// The content: which text bank the credits list holds, how the main menu's
/// level rows read and which object each list holds.
struct Content
{
    std::vector<std::string> credits;
    std::vector<contentkit::LevelRow> levelRows{{kDemoList, 7}, {kMissingList, -1}};
    /// The main-menu list holds the Camera object and the title camera's
    /// spot that the main menu's word 150 names.
    bool titleCamera = false;
    /// The Menus object runs its model (its pages built and bound), and the
    /// universe's saved extras start with these bits.
    bool menusModel = false;
    uint32_t saveExtra = 0;
};

class FlowFrontEnd : public testing::Test
{
protected:
    void SetUp() override
    {
        MATH_Init();
        GFX_Init();
        kootest::AIPrepare();
        AI_BuildCompiledFunctions();
        ScriptMenu_Create();
        TEXT_Init();
        m_Saved = {flow::g_LoadingScreen,   TIM_gf_FrameTime,     TIM_gf_Time,       TIM_gull_RealTimeUs,
                   TIM_gull_TimeUs,          AI_gf_TimeMark,       AI_gull_TimeMarkUs, AI_gi_PauseCount,
                   AI_gf_PauseStartTime,     AI_gull_PauseTimeUs};
        flow::g_LoadingScreen = {[] {}, [](int32_t, int32_t) {}};
        TIM_gf_FrameTime = kStep;
        ENG_gb_ResetRequest = ENG_gb_PostLoad = 0;
        // A folder of its own per set-up: a test may set up again.
        static int s_Runs = 0;
        g_Root = m_Dir / ("run" + std::to_string(++s_Runs));
        std::filesystem::create_directories(g_Root);
        PC_gst_ShellHooks.pfn_GetCurrentDir = [] { return g_Root.c_str(); };
        PC_gpst_GameSettingsMgr = &m_Settings;
        PCHD_LoadProfileList();
        ASSERT_EQ(PCHD_CreateNewProfile(u"Tester"), 0u);
        ASSERT_TRUE(PCHD_SetCurrentProfile(u"Tester"));
        PCHD_ClearSaveStatus();
        AI_ClearSaveBuffer();
    }
    void TearDown() override
    {
        PC_gpst_MenuManager = nullptr;
        if (WOR_tdst_World* world = WOR_gpst_ActiveWorld)
            for (int l = 0; l < 3; ++l) FX_DestroyAll(&world->apst_EffectLists[l], 0);
        ScriptMenu_Destroy();
        if (AI_tdst_Instance* global = AI_GlobalInstance()) AI_FreeInstance(global);
        WOR_gst_AllWorlds.pst_GlobalAI = nullptr;
        AI_Factory_FreeAll(true);
        AI_FreeDynAIFunctionTT();
        AI_ResetDynAINodeStacks();
        TEXT_FreeBanks(1);
        m_Open.reset();
        WOR_gul_TextBankKey = 0xFFFFFFFFu;
        GFX_Close();
        PCHD_FreeSaveList();
        PCHD_FreeProfileList();
        PCHD_ClearSaveStatus();
        PC_gpst_GameSettingsMgr = nullptr;
        PC_gst_ShellHooks.pfn_GetCurrentDir = nullptr;
        flow::g_LoadingScreen = m_Saved.screen;
        TIM_gf_FrameTime = m_Saved.frameTime;
        TIM_gf_Time = m_Saved.time;
        // The credits pause and resume AI time, which moves its marks.
        TIM_gull_RealTimeUs = m_Saved.realTimeUs;
        TIM_gull_TimeUs = m_Saved.timeUs;
        AI_gf_TimeMark = m_Saved.timeMark;
        AI_gull_TimeMarkUs = m_Saved.timeMarkUs;
        AI_gi_PauseCount = m_Saved.pauseCount;
        AI_gf_PauseStartTime = m_Saved.pauseStart;
        AI_gull_PauseTimeUs = m_Saved.pauseTimeUs;
        ENG_gb_ResetRequest = ENG_gb_PostLoad = 0;
        VIDEO_gb_Playing = 0;
    }

    /// The lists with their models; the universe flags its spawn point and
    /// checkpoint list for saving; the global instance loaded as a
    /// container's start does.
    void Open(const Content& content = {})
    {
        contentkit::ContainerWriter w;
        const contentkit::AiWriter ai;
        contentkit::FlowModel universe;
        universe.initTracks[0] = flow::kChangeMapKey;
        universe.initWords[4 * kSaveExtraWord] = content.saveExtra;
        contentkit::AiVars uvars = contentkit::FlowVariables(universe);
        for (contentkit::AiVariable& v : uvars.variables)
            if (v.name == "i_SpawnId" || v.name == "ul_CheckpointWOL") v.flags = 0x10;
        w.AddFile(flow::kUniverseKey, ai.Instance(kUniverseModel, 0));
        w.AddFile(kUniverseModel, ai.Model({{kUniverseVars, ".ova"}, {flow::kChangeMapKey, ".ofc"}}));
        w.AddFile(kUniverseVars, ai.Vars(uvars));
        w.AddFile(flow::kChangeMapKey, ai.Function({}));
        contentkit::FlowModel global;
        global.layout = contentkit::FlowLayout::Global;
        global.initTracks[flow::kGlobalSlot] = flow::kGlobalInitKey;
        AddModel(w, {flow::kGlobalKey, kGlobalInstance, kGlobalModel, kGlobalVars, global,
                     {flow::kGlobalInitKey, flow::kGlobalMainKey, flow::kGlobalReloadKey}, {}});
        if (content.menusModel)
            AddModel(w, MenusSpec());
        else
            w.AddFile(kMenusKey, contentkit::WriteGao(contentkit::PlacedGao(OBJ_C_IdentityFlag_Msg), false));
        AddModel(w, BootSpec());
        AddModel(w, BoxOwnerSpec());
        AddModel(w, MainMenuSpec(content));
        AddModel(w, CreditsSpec());
        contentkit::AddTextList(w, kCreditsTextList,
                                {contentkit::TextBank{flow::kCreditsBankKey,
                                                      {contentkit::TextLanguage{0x3d2a0601u, 0x3d2a0602u,
                                                                                content.credits}}}});
        const std::map<uint32_t, uint32_t> modelOf = {{flow::kFirstListKey, kBootKey},
                                                      {flow::kMainMenuListKey, kMainMenuKey},
                                                      {flow::kCreditsListKey, kCreditsKey}};
        if (content.titleCamera)
        {
            w.AddFile(kCameraKey, contentkit::WriteGao(contentkit::PlacedGao(0), false));
            contentkit::Gao spot = contentkit::PlacedGao(0);
            std::copy(std::begin(kSpotAxes), std::end(kSpotAxes), spot.matrix.axes);
            std::copy(std::begin(kSpotAt), std::end(kSpotAt), spot.matrix.t);
            spot.matrix.type = 6;
            w.AddFile(kSpotKey, contentkit::WriteGao(spot, false));
        }
        for (const ListSpec& l : kLists)
        {
            w.AddFile(l.marker, contentkit::WriteGao(contentkit::PlacedGao(0), false));
            contentkit::Wow wow;
            wow.objectListKey = l.objects;
            if (l.list == flow::kCreditsListKey && !content.credits.empty()) wow.textBankKey = kCreditsTextList;
            w.AddFile(l.world, contentkit::WriteWow(wow, false));
            std::vector<uint32_t> objects = {l.marker, flow::kGlobalKey, kMenusKey, kBoxOwnerKey};
            if (modelOf.count(l.list)) objects.push_back(modelOf.at(l.list));
            if (content.titleCamera && l.list == flow::kMainMenuListKey) objects.insert(objects.end(), {kCameraKey, kSpotKey});
            w.AddFile(l.objects, contentkit::WriteObjectList(objects, false));
            w.AddFile(l.list, contentkit::WriteWol({{l.world, false}}));
        }
        w.SetGlobalAIKey(flow::kUniverseKey);
        m_Open = std::make_unique<worldtest::OpenWorlds>(w.Build(), false);
        WOR_LoadGlobalAI(flow::kUniverseKey);
        ASSERT_NE(flow::Universe(), nullptr);
    }
    static void AddModel(contentkit::ContainerWriter& w, const ModelSpec& m)
    {
        const contentkit::AiWriter ai;
        w.AddFile(m.instance, ai.Instance(m.model, 0));
        std::vector<contentkit::AiModelEntry> entries = {{m.vars, ".ova"}};
        for (uint32_t t : m.tracks) entries.push_back({t, ".ofc"});
        w.AddFile(m.model, ai.Model(entries));
        w.AddFile(m.vars, ai.Vars(contentkit::FlowVariables(m.layout)));
        for (uint32_t t : m.tracks)
        {
            contentkit::AiFunction f;
            if (m.data.count(t)) f.data = m.data.at(t);
            w.AddFile(t, ai.Function(f));
        }
        contentkit::Gao gao = contentkit::PlacedGao(OBJ_C_IdentityFlag_AI | OBJ_C_IdentityFlag_Msg);
        gao.ext.aiKey = m.instance;
        w.AddFile(m.object, contentkit::WriteGao(gao, false));
    }
    static ModelSpec BootSpec()
    {
        ModelSpec m{kBootKey, 0x3d2a0031u, 0x3d2a0032u, 0x3d2a0033u, {}, {}, {}};
        m.layout.layout = contentkit::FlowLayout::Boot;
        m.layout.initTracks[0] = flow::kBootWaitProfileKey;
        m.tracks = {flow::kBootWaitProfileKey, flow::kBootBranchKey, flow::kBootReadSettingsKey,
                    flow::kBootMoviesKey, flow::kBootScriptModeKey};
        m.data[flow::kBootMoviesKey] = contentkit::TrackStrings({kMovies, kMovies + 5});
        return m;
    }
    /// The owner of the message-box pages, in every list: it builds them
    /// after each load (a reset removes every menu element).
    static ModelSpec BoxOwnerSpec()
    {
        ModelSpec m{kBoxOwnerKey, 0x3d2a0061u, 0x3d2a0062u, 0x3d2a0063u, {}, {}, {}};
        m.layout.layout = contentkit::FlowLayout::Boot;
        m.layout.initTracks[0] = flow::kBootBuildBoxesKey;
        m.tracks = {flow::kBootBuildBoxesKey};
        m.data[flow::kBootBuildBoxesKey] = contentkit::TrackStrings({"OK", "OK", "Yes", "No", "A", "B", "C", "..."});
        return m;
    }
    static ModelSpec MainMenuSpec(const Content& content)
    {
        ModelSpec m{kMainMenuKey, 0x3d2a0041u, 0x3d2a0042u, 0x3d2a0043u, {}, {}, {}};
        m.layout.layout = contentkit::FlowLayout::MainMenu;
        m.layout.initTracks[0] = flow::kMainMenuInitKey;
        m.layout.initTracks[1] = flow::kMainMenuBuildPagesKey;
        m.layout.initTracks[2] = flow::kMainMenuSetupKey;
        m.tracks = {flow::kMainMenuInitKey, flow::kMainMenuBuildPagesKey, flow::kMainMenuSetupKey,
                    flow::kMainMenuMainKey, flow::kMainMenuEnterKey,      flow::kMainMenuIdleKey,
                    flow::kMainMenuLoadKey, flow::kMainMenuLoadPageKey,   flow::kMainMenuWatchLoadPageKey};
        std::vector<std::string> names;
        for (int32_t i = 0; i < flow::kLevelRows; ++i) names.push_back("Level " + std::to_string(i));
        m.data[flow::kMainMenuInitKey] = contentkit::MainMenuLevelData(names, content.levelRows);
        if (content.titleCamera) m.layout.initWords[offsetof(flow::MainMenuVars, ul_CameraSpot)] = kSpotKey;
        return m;
    }
    /// The Menus object as the game has it: it builds its pages and binds
    /// their actions.
    static ModelSpec MenusSpec()
    {
        ModelSpec m{kMenusKey, 0x3d2a0071u, 0x3d2a0072u, 0x3d2a0073u, {}, {}, {}};
        m.layout.layout = contentkit::FlowLayout::Menus;
        m.layout.initTracks[flow::kMenusMainSlot] = flow::kMenusBuildKey;
        m.layout.initTracks[flow::kMenusWatchSlot] = flow::kMenusBindActionsKey;
        m.tracks = {flow::kMenusMainKey,         flow::kMenusPauseWatchKey, flow::kMenusIdleKey,
                    flow::kMenusBuildKey,        flow::kMenusBindActionsKey, flow::kMenusDestroyKey,
                    flow::kMenusFadeInKey,       flow::kMenusOpeningKey,    flow::kMenusFadeOutKey};
        return m;
    }
    static ModelSpec CreditsSpec()
    {
        ModelSpec m{kCreditsKey, 0x3d2a0051u, 0x3d2a0052u, 0x3d2a0053u, {}, {}, {}};
        m.layout.layout = contentkit::FlowLayout::Credits;
        m.layout.initTracks[0] = flow::kCreditsInitKey;
        m.layout.initTracks[1] = flow::kCreditsSetupKey;
        m.layout.initTracks[2] = flow::kCreditsRollKey;
        m.tracks = {flow::kCreditsInitKey, flow::kCreditsSetupKey, flow::kCreditsRollKey, flow::kCreditsStepKey};
        return m;
    }

    /// One engine call, the clock a step on (the pad read first when there is one).
    void Frame()
    {
        TIM_gf_Time += kStep;
        TIM_gull_RealTimeUs += uint64_t(kStep * 1e6f);
        if (m_Pad) m_Pad->Update();
        ENG_EngineCall();
    }
    /// Frames until the list is loaded (at most limit); the frames run.
    int FramesUntil(uint32_t list, int limit = 40)
    {
        int n = 0;
        while (!Loaded(list) && n < limit)
        {
            Frame();
            ++n;
        }
        return n;
    }
    static UniverseVars& U() { return *flow::Universe(); }
    static flow::BootVars* Boot() { return flow::BootOf(scrdemo::LoadedObject(kBootKey)); }
    static bool Loaded(uint32_t list)
    {
        for (const ListSpec& l : kLists)
            if (l.list == list) return scrdemo::LoadedObject(l.marker) != nullptr && U().ul_CurrentWOL == list;
        return false;
    }
    /// The saved game of the demo's universe: spawn point and checkpoint
    /// list, in the universe's descriptor order.
    static void WriteSave(uint32_t list, int32_t spawn, uint32_t version = 0x000500C8u)
    {
        contentkit::AiSave save;
        save.version = version;
        contentkit::AppendSaveWord(save.variables, uint32_t(spawn));
        contentkit::AppendSaveWord(save.variables, list);
        const std::string bytes = contentkit::WriteAiSave(save);
        // The save value names the spawn point, so a test finds the save.
        ASSERT_TRUE(PCHD_SaveGame(-1, uint32_t(spawn) & 0xffu, bytes.data(), uint32_t(bytes.size())));
        PCHD_LoadSaveList();  // as the front end's load page reads it
    }
    /// The index in the profile's save list of the save of the value; -1 none.
    static int32_t SaveIndex(uint32_t value)
    {
        for (uint32_t i = 0; i < PCHD_GetSaveCount(); ++i)
        {
            uint32_t v = 0, time = 0;
            PCHD_tdst_SaveTime when;
            if (PCHD_GetSaveInfo(i, &v, &time, &when) && v == value) return int32_t(i);
        }
        return -1;
    }
    /// Boots into the main menu and lets its set-up run.
    void ToMainMenu()
    {
        Frame();
        ASSERT_LT(FramesUntil(flow::kMainMenuListKey), 40) << "the boot reaches the main menu";
        for (int i = 0; i < 3; ++i) Frame();
        menu = scrdemo::LoadedObject(kMainMenuKey);
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(flow::MainMenuOf(menu), nullptr);
    }
    void Send(int32_t code, int32_t argument) { AI_EvalFunc_MSGSendId2_C(menu, 50, code, argument); }

    static inline std::string g_Root;
    kootest::TempDir m_Dir;
    GameSettingsMgr m_Settings;
    herotest::ModifierTypes m_ModifierTypes;  ///< first in, last out
    std::unique_ptr<worldtest::OpenWorlds> m_Open;
    std::unique_ptr<herotest::HeroPad> m_Pad;
    OBJ_tdst_GameObject* menu = nullptr;
    struct
    {
        flow::LoadingScreenCalls screen;
        float frameTime, time;
        uint64_t realTimeUs, timeUs;
        float timeMark;
        uint64_t timeMarkUs;
        int pauseCount;
        float pauseStart;
        uint64_t pauseTimeUs;
    } m_Saved{};
};

// ---------------------------------------------------------------- boot
TEST_F(FlowFrontEnd, WithoutSavedGamesTheBootWaitsForTheProfileThenPlaysItsMoviesThenLoadsTheMainMenu)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Frame();
    ASSERT_TRUE(Loaded(flow::kFirstListKey));
    ASSERT_NE(Boot(), nullptr);
    const std::string stale = VIDEO_GetFileName();
    for (int i = 0; i < 4; ++i)
    {
        Frame();
        EXPECT_EQ(Boot()->i_MovieStep, 0) << "waiting for the profile, frame " << i;
    }
    EXPECT_EQ(stale, VIDEO_GetFileName()) << "no movie before the profile";
    PCHD_SetSaveStatus(2, true);  // the front end reports the profile chosen
    std::vector<int32_t> steps;
    std::vector<std::string> movies;
    for (int i = 0; i < 12; ++i)
    {
        const std::string before = VIDEO_GetFileName();
        Frame();
        if (Loaded(flow::kMainMenuListKey)) break;
        steps.push_back(Boot()->i_MovieStep);
        if (before != VIDEO_GetFileName()) movies.push_back(VIDEO_GetFileName());
    }
    // The step after each frame: the profile's frame changes to the branch,
    // the branch's frame to the movies (step 0); then the movies run steps 0,
    // 1, 5, 6, 3 and 4, one a frame (step 4 asks for the main menu and
    // stays), and the universe's next frame loads it.
    EXPECT_EQ(steps, (std::vector<int32_t>{0, 0, 1, 5, 6, 3, 4, 4}));
    EXPECT_EQ(movies, (std::vector<std::string>{kMovies[0], kMovies[1], kMovies[2], kMovies[4]}))
        << "the unskippable movie of step 2 is not on this road";
    EXPECT_TRUE(Loaded(flow::kMainMenuListKey));
    EXPECT_EQ(U().ul_CheckpointWOL, flow::kMainMenuListKey);
    EXPECT_EQ(U().i_SpawnId, -1);
}

// With a save possible the boot reads the save list first; the platform's
// list holds no saved game, so the settings stay as they are and no box
// shows (the slot fields that answer 1 for any slot are not read).
TEST_F(FlowFrontEnd, WithASavePossibleAnEmptySaveListLeavesTheSettingsAndGoesToTheMovies)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    PCHD_SetSaveStatus(1, true);  // the save list is read
    PCHD_SetSaveStatus(5, true);  // a save is possible
    PCHD_SetSaveStatus(2, true);  // the profile is chosen
    ASSERT_NO_FATAL_FAILURE(ToMainMenu());
    EXPECT_EQ(AI_Word(AI_GlobalInstance()->puc_Variables + 63 * 4), 0) << "ul_Settings untouched";
    EXPECT_EQ(U().i_CameraInsertFrequency, 0);
    EXPECT_EQ(ScriptMenu_gpst_Manager->GetShownBoxMode(), 6) << "no box";
}

// The box owner of every list builds the pages of box modes 0 to 4 with
// their answers and the texts of its track's data, in mode order.
TEST_F(FlowFrontEnd, TheMessageBoxPagesAnswerByModeWithTheirTexts)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Frame();
    Frame();
    const struct
    {
        int32_t mode;
        std::vector<int32_t> answers;  ///< 0: the item answers nothing
        std::vector<std::string> texts;
    } cases[] = {{0, {0}, {"OK"}},
                 {1, {1}, {"OK"}},
                 {2, {1, 2}, {"Yes", "No"}},
                 {3, {1, 2, 3}, {"A", "B", "C"}},
                 {4, {0}, {"..."}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        const ScriptMenuPage* page = ScriptMenu_gpst_Manager->GetBoxMode(c.mode).p_Page;
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->m_Focusable.size(), c.answers.size());
        for (size_t i = 0; i < c.answers.size(); ++i)
        {
            const ScriptMenuItem* item = page->m_Focusable[i];
            const auto* answer =
                item->m_Actions.empty() ? nullptr : dynamic_cast<const ScriptMenuAnswerAction*>(item->m_Actions[0]);
            EXPECT_EQ(answer ? answer->m_lValue : 0, c.answers[i]);
            EXPECT_EQ(std::string(ScriptMenu_gpst_Manager->GetBoxMode(c.mode).ap_Texts[i + 1]->GetText()),
                      c.texts[i]);
        }
    }
}

// ---------------------------------------------------------------- main menu
TEST_F(FlowFrontEnd, TheLevelTableMakesFiveLevelPagesOfThirtyEntriesEachSendingItsRow)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    PCHD_SetSaveStatus(2, true);
    ASSERT_NO_FATAL_FAILURE(ToMainMenu());
    const flow::MainMenuVars& v = *flow::MainMenuOf(menu);
    EXPECT_EQ(v.aul_List[0], 0x2200b526u);
    EXPECT_EQ(v.al_Spawn[0], 0x2200b794);
    EXPECT_EQ(v.aul_List[3], kDemoList) << "the first content row";
    EXPECT_EQ(v.al_Spawn[3], 7);
    EXPECT_EQ(v.aul_List[125], flow::kCreditsListKey);
    EXPECT_STREQ(AI_ValueToString(v.aul_Names[124]), "Level 124");
    // Walk the pages from the first through their "next page" actions.
    ScriptMenuMgr& mgr = *ScriptMenu_gpst_Manager;
    std::vector<ScriptMenuPage*> pages;
    for (ScriptMenuPage* p = mgr.Pages.Get(v.i_FirstLevelPage); p && pages.size() < 10;)
    {
        pages.push_back(p);
        ScriptMenuPage* next = nullptr;
        for (ScriptMenuAction* a : p->m_Actions)
            if (auto* open = dynamic_cast<ScriptMenuOpenAction*>(a)) next = open->m_pTarget;
        p = next;
    }
    ASSERT_EQ(pages.size(), 5u);
    int32_t entry = 0;
    for (size_t i = 0; i < pages.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "page " << i);
        EXPECT_EQ(pages[i]->GetKind(), 1) << "a grid of two columns";
        EXPECT_EQ(pages[i]->m_Focusable.size(), i < 4 ? 30u : 6u);
        ASSERT_EQ(pages[i]->m_Others.size(), 1u);
        const std::string title = pages[i]->m_Others[0]->m_pMain->m_Texts[0]->GetText();
        EXPECT_NE(title.find(i < 4 ? ": more" : ": back"), std::string::npos) << title;
        for (ScriptMenuItem* item : pages[i]->m_Focusable)
        {
            auto* send = item->m_Actions.empty() ? nullptr
                                                 : dynamic_cast<ScriptMenuMessageAction*>(item->m_Actions[0]);
            ASSERT_NE(send, nullptr);
            EXPECT_EQ(send->m_Message.l_Int1, 1001);
            EXPECT_EQ(send->m_Message.l_Int2, entry);
            EXPECT_EQ(std::string(item->m_pMain->m_Texts[0]->GetText()), "Level " + std::to_string(entry));
            ++entry;
        }
    }
    EXPECT_EQ(entry, flow::kLevelRows);
}

// The title page's item and the main page's items act on a press of the
// confirm action: shown and focused they send nothing by themselves, so the
// title waits for the player and no new game starts on its own.
TEST_F(FlowFrontEnd, TheTitleAndMainPageItemsActOnAConfirmPressOnly)
{
    m_Pad = std::make_unique<herotest::HeroPad>();
    ASSERT_NO_FATAL_FAILURE(Open());
    PCHD_SetSaveStatus(2, true);
    ASSERT_NO_FATAL_FAILURE(ToMainMenu());
    const flow::MainMenuVars& v = *flow::MainMenuOf(menu);
    ScriptMenuMgr& mgr = *ScriptMenu_gpst_Manager;
    // A frame as the game runs it: the in-game menu engine, then the engine call.
    auto frame = [&] {
        mgr.Update();
        Frame();
    };
    // The half-second entry wait, then the idle watch opens the title page.
    for (int i = 0; i < 12 && mgr.Top() != mgr.Pages.Get(v.i_TitlePage); ++i) frame();
    ASSERT_NE(mgr.Pages.Get(v.i_TitlePage), nullptr);
    ASSERT_EQ(mgr.Top(), mgr.Pages.Get(v.i_TitlePage));
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(mgr.Top(), mgr.Pages.Get(v.i_TitlePage)) << "nothing pressed: the title stays";
    m_Pad->Button(0, true);
    frame();
    m_Pad->Button(0, false);
    frame();
    EXPECT_EQ(mgr.Top(), mgr.Pages.Get(v.i_MainPage)) << "confirm opens the main page";
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(mgr.Top(), mgr.Pages.Get(v.i_MainPage));
    EXPECT_TRUE(Loaded(flow::kMainMenuListKey));
    EXPECT_EQ(U().ul_CheckpointWOL, flow::kMainMenuListKey) << "no new game without a press on it";
    m_Pad.reset();
}

// The main menu's set-up puts the Camera object on the spot of word 150:
// its place, sight and up vector, and stops the camera's own control.
TEST_F(FlowFrontEnd, TheTitleCameraTakesThePlaceAndSightOfItsSpot)
{
    Content content;
    content.titleCamera = true;
    ASSERT_NO_FATAL_FAILURE(Open(content));
    PCHD_SetSaveStatus(2, true);
    ASSERT_NO_FATAL_FAILURE(ToMainMenu());
    OBJ_tdst_GameObject* camera = flow::FlowObject(kCameraKey);
    ASSERT_NE(camera, nullptr);
    MATH_tdst_Vector at{}, sight{}, up{};
    AI_EvalFunc_OBJGetPos_C(camera, &at);
    AI_EvalFunc_OBJGetSight_C(camera, &sight);
    AI_EvalFunc_OBJGetUp_C(camera, &up);
    const float expected[3][3] = {{kSpotAt[0], kSpotAt[1], kSpotAt[2]},
                                  {-kSpotAxes[4], -kSpotAxes[5], -kSpotAxes[6]},
                                  {kSpotAxes[8], kSpotAxes[9], kSpotAxes[10]}};
    const MATH_tdst_Vector* got[3] = {&at, &sight, &up};
    const char* names[3] = {"place", "sight", "up"};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(got[i]->x, expected[i][0], 1e-4f) << names[i];
        EXPECT_NEAR(got[i]->y, expected[i][1], 1e-4f) << names[i];
        EXPECT_NEAR(got[i]->z, expected[i][2], 1e-4f) << names[i];
    }
    EXPECT_NE(camera->ul_ControlFlags & 0x400000u, 0u) << "the camera's own control is held";
}

// A cinematic from the cinematics page: the movie page opens at once, the
// cinematic follows 0.5 s later and the page closes 0.5 s after that; a
// message sent with the request waits for the start's end.
TEST_F(FlowFrontEnd, ACinematicPlaysHalfASecondAfterTheMoviePageOpensWhichClosesHalfASecondLater)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    PCHD_SetSaveStatus(2, true);
    ASSERT_NO_FATAL_FAILURE(ToMainMenu());
    const flow::MainMenuVars& v = *flow::MainMenuOf(menu);
    ScriptMenuMgr& mgr = *ScriptMenu_gpst_Manager;
    const ScriptMenuPage* movie = mgr.Pages.Get(v.i_MoviePage);
    ASSERT_NE(movie, nullptr) << "the movie page is built";
    // A frame as the game runs it: the in-game menu engine, then the engine call.
    auto frame = [&] {
        mgr.Update();
        Frame();
    };
    // The entry wait ends with the title page, the menu as the player finds it.
    for (int i = 0; i < 12 && mgr.Top() != mgr.Pages.Get(v.i_TitlePage); ++i) frame();
    ASSERT_EQ(mgr.Top(), mgr.Pages.Get(v.i_TitlePage));
    const char* expected = "Cine_9030.int";
    ASSERT_EQ(TEXT_GetLanguage(), 0);
    ASSERT_NE(VIDEO_GetFileName(), std::string(expected));
    // The box is taken newest first: (1004), which clears track slot 2 (the
    // idle watch), waits behind the request.
    Send(1004, 0);
    Send(31, 2);
    const AI_tdst_Instance* instance = AI_InstanceOfObject(menu);
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(instance->aul_TrackFunctions[2], 0u);
    struct Seen
    {
        int32_t state;  ///< the movie page's
        bool playing;
        bool idle;
    };
    std::vector<Seen> seen;
    for (int i = 0; i < 12; ++i)
    {
        frame();
        seen.push_back({movie->m_lState, VIDEO_GetFileName() == std::string(expected),
                        instance->aul_TrackFunctions[2] != 0});
    }
    // The frame that takes the request opens the page (its opening fade
    // runs two frames); four frames of 0.125 s later the cinematic starts;
    // four more and the page starts closing (its closing fade runs two
    // frames), and the message behind the request is taken in that frame.
    std::string states, playing, idle;
    for (const Seen& s : seen)
    {
        states += char('0' + s.state);
        playing += s.playing ? '1' : '0';
        idle += s.idle ? '1' : '0';
    }
    EXPECT_EQ(states, "112222226600");
    EXPECT_EQ(playing, "000011111111");
    EXPECT_EQ(idle, "111111110000");
}

TEST_F(FlowFrontEnd, ALevelSelectedLoadsItsListAtItsSpawnPoint)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    PCHD_SetSaveStatus(2, true);
    ASSERT_NO_FATAL_FAILURE(ToMainMenu());
    Send(1001, 3);
    EXPECT_LT(FramesUntil(kDemoList), 40);
    EXPECT_EQ(U().ul_CheckpointWOL, kDemoList);
    EXPECT_EQ(U().i_SpawnId, 7);
}

// A row or a save that names a list the container lacks: the main menu
// stays loaded (never an empty world) and a mode-1 box names the list.
TEST_F(FlowFrontEnd, AListTheContainerLacksKeepsTheMainMenuAndABoxSaysSo)
{
    const struct
    {
        const char* name;
        bool fromSave;
    } cases[] = {{"level row", false}, {"saved game", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(Open());
        PCHD_SetSaveStatus(2, true);
        ASSERT_NO_FATAL_FAILURE(ToMainMenu());
        if (c.fromSave)
        {
            ASSERT_NO_FATAL_FAILURE(WriteSave(kMissingList, -1));
            Send(21, 0);
        }
        else
            Send(1001, 4);
        for (int i = 0; i < 16; ++i) Frame();
        EXPECT_TRUE(Loaded(flow::kMainMenuListKey));
        EXPECT_EQ(ScriptMenu_gpst_Manager->GetShownBoxMode(), 1);
        const ScriptMenuBoxMode& box = ScriptMenu_gpst_Manager->GetBoxMode(1);
        ASSERT_NE(box.ap_Texts[0], nullptr);
        EXPECT_NE(std::string(box.ap_Texts[0]->GetText()).find("0x3D2A01FF"), std::string::npos);
        EXPECT_EQ(FX_FindEffect(&WOR_gpst_ActiveWorld->apst_EffectLists[FX_Cl_ScreenList], flow::kBlackFadeId),
                  nullptr)
            << "no fade to black was started";
    }
}

TEST_F(FlowFrontEnd, ASavedGameRestoresItsCheckpointListAndSpawnAndLoadsThem)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    PCHD_SetSaveStatus(2, true);
    ASSERT_NO_FATAL_FAILURE(ToMainMenu());
    ASSERT_NO_FATAL_FAILURE(WriteSave(kDemoList, 7));
    ASSERT_EQ(U().i_SpawnId, -1);
    Send(21, 0);
    Frame();
    Frame();
    EXPECT_EQ(U().ul_CheckpointWOL, kDemoList) << "restored from the save";
    EXPECT_EQ(U().i_SpawnId, 7);
    EXPECT_TRUE(Loaded(flow::kMainMenuListKey)) << "the half-second fade first";
    EXPECT_LT(FramesUntil(kDemoList), 40);
    EXPECT_EQ(U().i_SpawnId, 7);
}

TEST_F(FlowFrontEnd, ADamagedSaveShowsTheFrontEndsLoadFailureAndTheMainMenuStays)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    PCMenuManager front;
    PC_gpst_MenuManager = &front;
    PCHD_SetSaveStatus(2, true);
    ASSERT_NO_FATAL_FAILURE(ToMainMenu());
    ASSERT_NO_FATAL_FAILURE(WriteSave(kDemoList, 7));
    ASSERT_NO_FATAL_FAILURE(WriteSave(kDemoList, 9));
    // The first file (spawn 7) is damaged on disk: its checksum no longer matches.
    const std::string path = g_Root + "/Profiles/Tester/Save0.SAV";
    std::string file = kootest::ReadFile(path);
    ASSERT_GT(file.size(), size_t(PCHD_SAVE_HEADER_SIZE + 300));
    file[PCHD_SAVE_HEADER_SIZE + 220] ^= 0x40;
    kootest::WriteFile(path, file);
    ASSERT_GE(SaveIndex(7), 0);
    Send(21, SaveIndex(7));
    for (int i = 0; i < 8; ++i) Frame();
    EXPECT_EQ(PCHD_GetSaveStatus(3), 2u);
    EXPECT_EQ(front.GetMessageBoxTextName(),
              PCHD_GetLastError() == 4 ? "LoadFailed_InvalidData" : "LoadFailed_ReadFailed");
    EXPECT_TRUE(Loaded(flow::kMainMenuListKey));
    EXPECT_EQ(U().i_SpawnId, -1) << "nothing restored";
    AI_tdst_Instance* instance = AI_InstanceOfObject(menu);
    EXPECT_NE(instance->aul_TrackFunctions[3], 0u) << "the load track waits for the player";
    front.CloseMessageBox(1);
    Frame();
    EXPECT_EQ(instance->aul_TrackFunctions[3], 0u) << "done once the front end reports it";
    // Back on the load page (which reads the list again), the other save loads.
    PCHD_LoadSaveList();
    ASSERT_GE(SaveIndex(9), 0);
    Send(21, SaveIndex(9));
    EXPECT_LT(FramesUntil(kDemoList), 40);
    EXPECT_EQ(U().i_SpawnId, 9);
}

// ---------------------------------------------------------------- credits
TEST_F(FlowFrontEnd, TheCreditsOfCLinesEndOnTheStepAfterCPlusElevenAndReturnToTheMainMenu)
{
    const std::vector<std::vector<std::string>> banks = {{}, {"Team", "", "Lead", "Kae"}};
    for (const auto& bank : banks)
    {
        SCOPED_TRACE(testing::Message() << bank.size() << " lines");
        TearDown();
        SetUp();
        Content content;
        content.credits = bank;
        ASSERT_NO_FATAL_FAILURE(Open(content));
        PCHD_SetSaveStatus(2, true);
        ASSERT_NO_FATAL_FAILURE(ToMainMenu());
        Send(32, 0);
        ASSERT_LT(FramesUntil(flow::kCreditsListKey), 40);
        OBJ_tdst_GameObject* credits = scrdemo::LoadedObject(kCreditsKey);
        ASSERT_NE(credits, nullptr);
        const int32_t c = int32_t(bank.size());
        int32_t lines = 0, frames = 0;
        while (U().ul_CheckpointWOL == flow::kCreditsListKey && frames < 400)
        {
            lines = flow::CreditsOf(credits)->i_Lines;
            Frame();
            ++frames;
        }
        ASSERT_EQ(U().ul_CheckpointWOL, flow::kMainMenuListKey) << "the roll ended";
        EXPECT_EQ(lines, c + 11) << "steps done before the ending one";
        EXPECT_EQ(flow::CreditsOf(credits)->i_Lines, c + 12);
        EXPECT_EQ(AI_Word(AI_GlobalInstance()->puc_Variables + 44 * 4) & 0x10000000, 0);
        EXPECT_LT(FramesUntil(flow::kMainMenuListKey), 40);
    }
}

TEST_F(FlowFrontEnd, ActionZeroOrNineEndsTheCreditsWithinHalfASecond)
{
    for (const int32_t action : {0, 9})
    {
        SCOPED_TRACE(testing::Message() << "action " << action);
        TearDown();
        SetUp();
        m_Pad = std::make_unique<herotest::HeroPad>();
        Content content;
        content.credits = {"a", "b", "c", "d", "e", "f"};
        ASSERT_NO_FATAL_FAILURE(Open(content));
        PCHD_SetSaveStatus(2, true);
        ASSERT_NO_FATAL_FAILURE(ToMainMenu());
        Send(32, 0);
        ASSERT_LT(FramesUntil(flow::kCreditsListKey), 40);
        for (int i = 0; i < 9; ++i) Frame();
        OBJ_tdst_GameObject* credits = scrdemo::LoadedObject(kCreditsKey);
        ASSERT_NE(credits, nullptr);
        const int32_t before = flow::CreditsOf(credits)->i_Lines;
        ASSERT_GT(before, 0);
        ASSERT_EQ(U().ul_CheckpointWOL, flow::kCreditsListKey);
        m_Pad->Button(action, true);
        Frame();
        m_Pad->Button(action, false);
        int frames = 1;
        while (U().ul_CheckpointWOL == flow::kCreditsListKey && frames < 20)
        {
            Frame();
            ++frames;
        }
        EXPECT_EQ(U().ul_CheckpointWOL, flow::kMainMenuListKey);
        EXPECT_LE(float(frames) * kStep, 0.5f);
        EXPECT_EQ(flow::CreditsOf(credits)->i_Lines, before + 1) << "ended at the next step";
        m_Pad.reset();
    }
}
}  // namespace

namespace
{
// The main page's items in their ring, each confirmed on the real pad: the
// options and debug pages are the Menus object's (its own builder's pages
// over the main menu), the bonus page holds the credits, and its first item
// opens the unlocked page only when the saved extras have bit 0x1000; else
// it is a plain text that never takes the focus.
class FlowMainPage : public FlowFrontEnd
{
protected:
    void Check(const bool unlocked)
    {
        // The Menus object's pages fade in and out on the engine's clock: a
        // frame moves it one step on.
        flowtest::ScriptedClock clock;
        m_Pad = std::make_unique<herotest::HeroPad>();
        Content content;
        content.menusModel = true;
        content.saveExtra = unlocked ? 0x1000u : 0u;
        ASSERT_NO_FATAL_FAILURE(Open(content));
        PCHD_SetSaveStatus(2, true);
        ASSERT_NO_FATAL_FAILURE(ToMainMenu());
        const flow::MainMenuVars& v = *flow::MainMenuOf(menu);
        ScriptMenuMgr& mgr = *ScriptMenu_gpst_Manager;
        OBJ_tdst_GameObject* menus = scrdemo::LoadedObject(kMenusKey);
        ASSERT_NE(flow::MenusOf(menus), nullptr);
        const auto menusPage = [&](uint32_t word) {
            return mgr.Pages.Get(reinterpret_cast<const int32_t*>(flow::MenusOf(menus))[word]);
        };
        auto frame = [&] {
            clock.Advance(kStep);
            mgr.Update();
            Frame();
        };
        auto press = [&](int32_t action) {
            m_Pad->Button(action, true);
            frame();
            m_Pad->Button(action, false);
            for (int i = 0; i < 10; ++i) frame();
        };
        for (int i = 0; i < 12 && mgr.Top() != mgr.Pages.Get(v.i_TitlePage); ++i) frame();
        ASSERT_EQ(mgr.Top(), mgr.Pages.Get(v.i_TitlePage));
        press(0);
        ASSERT_EQ(mgr.Top(), mgr.Pages.Get(v.i_MainPage));
        // The options page built in the main menu has its language item.
        const int32_t language = reinterpret_cast<const int32_t*>(flow::MenusOf(menus))[121];
        ASSERT_NE(menusPage(42), nullptr);
        EXPECT_NE(std::find(menusPage(42)->m_Focusable.begin(), menusPage(42)->m_Focusable.end(),
                            mgr.Items.Get(language)),
                  menusPage(42)->m_Focusable.end())
            << "the language item " << language;
        // From new game: down twice to options, up once to debug (the ring
        // wraps).
        const struct
        {
            int32_t action, times;
            const ScriptMenuPage* opens;
        } steps[] = {{14, 2, menusPage(42)}, {12, 1, menusPage(88)}};
        for (const auto& step : steps)
        {
            ASSERT_NE(step.opens, nullptr);
            const ScriptMenuPage* main = mgr.Pages.Get(v.i_MainPage);
            const ScriptMenuItem* first = main->m_pFocused;
            for (int k = 0; k < step.times; ++k) press(step.action);
            press(0);
            EXPECT_EQ(mgr.Top(), step.opens) << "action " << step.action;
            AI_EvalFunc_MENUClosePage_C(-1, 0);
            for (int i = 0; i < 10; ++i) frame();
            ASSERT_EQ(mgr.Top(), main);
            // Back to new game for the next step.
            for (int k = 0; k < step.times; ++k) press(step.action == 14 ? 12 : 14);
            ASSERT_EQ(main->m_pFocused, first);
        }
        // Down three times: the bonus page.
        for (int k = 0; k < 3; ++k) press(14);
        press(0);
        const ScriptMenuPage* bonus = mgr.Pages.Get(v.i_BonusPage);
        ASSERT_NE(bonus, nullptr);
        ASSERT_EQ(mgr.Top(), bonus);
        EXPECT_EQ(v.i_UnlockedPage >= 0, unlocked) << "the unlocked page is built only with the bit";
        if (unlocked)
        {
            press(0);
            EXPECT_EQ(mgr.Top(), mgr.Pages.Get(v.i_UnlockedPage));
            AI_EvalFunc_MENUClosePage_C(-1, 0);
            for (int i = 0; i < 10; ++i) frame();
            ASSERT_EQ(mgr.Top(), bonus);
            press(14);
        }
        else
        {
            ASSERT_EQ(bonus->m_Others.size(), 1u) << "the locked item";
            EXPECT_FALSE(bonus->m_Others[0]->CanFocus());
            EXPECT_EQ(bonus->m_Focusable.size(), 1u) << "the credits only";
        }
        // The credits item: the credits list loads.
        press(0);
        EXPECT_LT(FramesUntil(flow::kCreditsListKey), 40);
        m_Pad.reset();
    }
};

TEST_F(FlowMainPage, ItsItemsOpenTheMenusOptionsAndDebugPagesAndTheBonusPageWithTheCredits)
{
    Check(false);
}

TEST_F(FlowMainPage, SavedExtrasWithTheUnlockBitGiveTheBonusPageItsUnlockedPage)
{
    Check(true);
}
}  // namespace
