// The universe (the global AI instance of the game-flow model) and the
// Global object's reload road on kit-built world lists, run frame by frame
// through the engine call: the first list at start, changes of list after
// their delay with the loading screen on the waiting frames, the portal's
// message, a death reloading the checkpoint, the main menu's factory reset
// and a requested list the container lacks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmessage.h"
#include "collision/COLpasscore.h"
#include "contentkit/CollisionWriter.h"
#include "contentkit/AiWriter.h"
#include "contentkit/ContainerWriter.h"
#include "contentkit/FlowWriter.h"
#include "contentkit/HeroWriter.h"
#include "contentkit/WorldWriter.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORsuper.h"
#include "engine/WORld/WORworld.h"
#include "gfx/FXmanager.h"
#include "gfx/FXworld.h"
#include "gfx/GDIdisplay.h"
#include "pc/TIMframe.h"
#include "scripts/demo/SCRdemo.h"
#include "scripts/flow/FLWinternal.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/flow/GlobalVars.h"
#include "scripts/flow/UniverseVars.h"
#include "scripts/support/ModifierTypes.h"
#include "sdk/ERRors/ERRlog.h"
#include "sdk/MATHs/MATHinit.h"
#include "sdk/BigTestSupport.h"
#include "support/AIAssembler.h"
#include "support/TestSupport.h"
#include "support/WorldTestSupport.h"

namespace
{
using flow::UniverseVars;

// These keys all go into one container, so each must differ from the others and from the game-flow
// keys that Open() adds beside them.
constexpr uint32_t kUniverseModel = 0x3d1f0010u, kUniverseVars = 0x3d1f0011u;
constexpr uint32_t kGlobalModel = 0x3d1f0020u, kGlobalVars = 0x3d1f0021u, kGlobalInstance = 0x3d1f0022u;
/// A second list of the game, and a key the container lacks.
constexpr uint32_t kListB = 0x3d1f0100u, kMissingList = 0x3d1f01ffu;
constexpr uint32_t kMenusKey = 0x0e0001f6u;
/// The first list's floor (a still box of collision, its material, its
/// collision object and set) and a probe above it that keeps the list of the
/// objects its volume overlaps, as the hero's ray caster does.
constexpr uint32_t kFloorKey = 0x3d1f0400u, kFloorMaterial = 0x3d1f0401u, kFloorCob = 0x3d1f0402u,
                   kFloorSet = 0x3d1f0403u, kProbeKey = 0x3d1f0404u;
// The floor carries only the first bit. The probe carries both, and its overlap list is the one
// ProbeOverlaps() reads.
constexpr uint32_t kInBroadPhase = 0x80, kKeepsOverlapList = 0x100000;
// An eighth of a second is exact in binary, so the clock adds up without rounding: four frames are
// exactly 0.5 s, which the frame counts of the reload tests rest on.
constexpr float kStep = 0.125f;

/// Each list: its world, the world's object list and a marker object that
/// shows the list is loaded.
struct ListSpec
{
    // All four are file keys. Open() chains them: the list names the world, the world names its
    // object list, and the object list names the marker.
    uint32_t list, world, objects, marker;
};
// The first list must stay at index 0, since the test of the missing list takes its marker from
// kLists[0].
constexpr ListSpec kLists[] = {
    {flow::kFirstListKey, 0x3d1f0200u, 0x3d1f0201u, 0x3d1f0202u},
    {kListB, 0x3d1f0210u, 0x3d1f0211u, 0x3d1f0212u},
    {flow::kMainMenuListKey, 0x3d1f0220u, 0x3d1f0221u, 0x3d1f0222u},
};

// Filled by the hooks that SetUp() installs, and read by the tests after each frame.
struct Observed
{
    std::vector<uint32_t> changes;  ///< requested list of each change
    int loadingScreens = 0, resets = 0, reloads = 0;
    std::vector<int32_t> movies;
};
// The hooks are lambdas without captures, so they reach the running test's record through this
// pointer. It is set before the hooks go in and cleared once the old ones are back.
Observed* g_Seen = nullptr;

// Each test builds its container with Open(), steps the engine with Frame(), and then compares the
// universe's words with what the hooks counted. SetUp() and TearDown() are also called by hand
// inside one test, so together they must bring back a complete fresh start.
class Universe : public testing::Test
{
protected:
    void SetUp() override
    {
        MATH_Init();
        GFX_Init();
        kootest::AIPrepare();
        AI_BuildCompiledFunctions();
        // Saved before anything below is overwritten; TearDown() puts these same five values back.
        m_Saved = {flow::g_FlowTrace, flow::g_LoadingScreen, ENG_gpfn_StepObserver, TIM_gf_FrameTime, TIM_gf_Time};
        // Cleared here and not only at construction, because the delay test runs several rounds on
        // one fixture object.
        seen = {};
        g_Seen = &seen;
        flow::g_FlowTrace.pfn_Change = [](uint32_t, uint32_t requested, uint32_t, int32_t) {
            g_Seen->changes.push_back(requested);
        };
        flow::g_FlowTrace.pfn_Reload = [] { ++g_Seen->reloads; };
        flow::g_LoadingScreen = {[] { ++g_Seen->loadingScreens; },
                                 [](int32_t, int32_t number) { g_Seen->movies.push_back(number); }};
        // The observer gets the name of every engine step it is told of; only the reinitialisation
        // is counted, so a changed step name would leave the count at 0.
        ENG_gpfn_StepObserver = [](const char* step) {
            if (std::string(step) == "ENG_Reset") ++g_Seen->resets;
        };
        TIM_gf_FrameTime = kStep;
        // A request left standing by an earlier test would run in this test's first frames and be
        // counted as its own.
        ENG_gb_ResetRequest = ENG_gb_PostLoad = 0;
    }
    void TearDown() override
    {
        // The effects hang on the active world's lists, so they go first, while m_Open still keeps
        // that world. The global instance, the factory records and the AI tables follow, and only
        // then are the worlds and the display closed.
        if (WOR_tdst_World* world = WOR_gpst_ActiveWorld)
            for (int l = 0; l < 3; ++l) FX_DestroyAll(&world->apst_EffectLists[l], 0);
        // May be null here: Open() can have failed, or the test can have freed the instance
        // itself.
        if (AI_tdst_Instance* global = AI_GlobalInstance()) AI_FreeInstance(global);
        WOR_gst_AllWorlds.pst_GlobalAI = nullptr;
        AI_Factory_FreeAll(true);
        AI_FreeDynAIFunctionTT();
        AI_ResetDynAINodeStacks();
        m_Open.reset();
        GFX_Close();
        flow::g_FlowTrace = m_Saved.trace;
        flow::g_LoadingScreen = m_Saved.screen;
        ENG_gpfn_StepObserver = m_Saved.observer;
        TIM_gf_FrameTime = m_Saved.frameTime;
        TIM_gf_Time = m_Saved.time;
        ENG_gb_ResetRequest = ENG_gb_PostLoad = 0;
        g_Seen = nullptr;
    }

    /// The three lists (each world holding its marker and the Global
    /// object), the universe with its initial words (byte offset -> value),
    /// opened; the global instance loaded as a container's start does.
    void Open(std::map<uint32_t, uint32_t> universeWords = {}, bool withFirstList = true, bool withFloor = false)
    {
        contentkit::ContainerWriter w;
        const contentkit::AiWriter ai;
        contentkit::FlowModel universe;
        universe.initWords = std::move(universeWords);
        // Slot 0 runs the change of map on each frame, which is what makes a written
        // ul_RequestedWOL take effect in Frame().
        universe.initTracks[0] = flow::kChangeMapKey;
        w.AddFile(flow::kUniverseKey, ai.Instance(kUniverseModel, 0));
        w.AddFile(kUniverseModel, ai.Model({{kUniverseVars, ".ova"}, {flow::kChangeMapKey, ".ofc"}}));
        w.AddFile(kUniverseVars, ai.Vars(contentkit::FlowVariables(universe)));
        // The script body is empty. The file only lets the model name the function; the behaviour
        // under test is the compiled function registered for the same key.
        w.AddFile(flow::kChangeMapKey, ai.Function({}));
        contentkit::FlowModel global;
        global.layout = contentkit::FlowLayout::Global;
        // Only the set-up track is started. The main and reload tracks are listed in the model
        // below because the object changes over to them later.
        global.initTracks[flow::kGlobalSlot] = flow::kGlobalInitKey;
        w.AddFile(kGlobalInstance, ai.Instance(kGlobalModel, 0));
        w.AddFile(kGlobalModel, ai.Model({{kGlobalVars, ".ova"},
                                          {flow::kGlobalInitKey, ".ofc"},
                                          {flow::kGlobalMainKey, ".ofc"},
                                          {flow::kGlobalReloadKey, ".ofc"}}));
        w.AddFile(kGlobalVars, ai.Vars(contentkit::FlowVariables(global)));
        for (uint32_t track : {flow::kGlobalInitKey, flow::kGlobalMainKey, flow::kGlobalReloadKey})
            w.AddFile(track, ai.Function({}));
        // The AI flag goes with the instance key set on the next line, and the message flag lets
        // the portal test send to this object.
        contentkit::Gao globalGao = contentkit::PlacedGao(OBJ_C_IdentityFlag_AI | OBJ_C_IdentityFlag_Msg);
        globalGao.ext.aiKey = kGlobalInstance;
        w.AddFile(flow::kGlobalKey, contentkit::WriteGao(globalGao, false));
        // The menus object takes the reload's message.
        w.AddFile(kMenusKey, contentkit::WriteGao(contentkit::PlacedGao(OBJ_C_IdentityFlag_Msg), false));
        if (withFloor) AddFloorAndProbe(w);
        for (const ListSpec& l : kLists)
        {
            // Leaves out the first list with its marker, world and object list, while the other
            // two lists stay whole. The container still opens, and the lack shows only when the
            // universe asks for the list.
            if (!withFirstList && l.list == flow::kFirstListKey) continue;
            w.AddFile(l.marker, contentkit::WriteGao(contentkit::PlacedGao(0), false));
            contentkit::Wow wow;
            wow.objectListKey = l.objects;
            w.AddFile(l.world, contentkit::WriteWow(wow, false));
            // The Global and menus objects stand in every list, so they are there after any
            // change; the marker alone tells the lists apart.
            std::vector<uint32_t> objects = {l.marker, flow::kGlobalKey, kMenusKey};
            if (withFloor && l.list == flow::kFirstListKey) objects.insert(objects.end(), {kFloorKey, kProbeKey});
            w.AddFile(l.objects, contentkit::WriteObjectList(objects, false));
            w.AddFile(l.list, contentkit::WriteWol({{l.world, false}}));
        }
        w.SetGlobalAIKey(flow::kUniverseKey);
        // Opening loads no list yet: ul_CurrentWOL is still 0 until the first Frame().
        m_Open = std::make_unique<worldtest::OpenWorlds>(w.Build(), false);
        WOR_LoadGlobalAI(flow::kUniverseKey);
        // A fatal assertion returns from Open() only, not from the test. That is why the tests
        // call it inside ASSERT_NO_FATAL_FAILURE, which stops them before U() reads a null
        // universe.
        ASSERT_NE(AI_GlobalInstance(), nullptr);
        ASSERT_NE(flow::Universe(), nullptr) << "the universe's buffer holds its layout";
    }
    /// A floor 8 m square whose top is at z = 0, and the probe 1 m above it,
    /// its volume reaching 2 m around it.
    static void AddFloorAndProbe(contentkit::ContainerWriter& w)
    {
        w.AddFile(kFloorMaterial, contentkit::WriteGameMaterialFile({{1, 0, 0, 0, 0, 0, 0}}, {}));
        contentkit::CobFile cob;
        cob.materialKey = kFloorMaterial;
        cob.kind = 1;
        cob.volumeValue = 1;
        // Lowest corner first, then the highest: x and y from -4 to 4, z from -1 to 0. The same
        // six numbers serve as the collision shape and as the object's bounding volume, so the two
        // cannot drift apart.
        const float box[6] = {-4, -4, -1, 4, 4, 0};
        cob.shape.assign(box, box + 6);
        w.AddFile(kFloorCob, contentkit::WriteCobFile(cob, {}));
        w.AddFile(kFloorSet, contentkit::WriteCobSetFile({kFloorCob}, 0xFF, {}));
        contentkit::Gao floor = contentkit::PlacedGao(OBJ_C_IdentityFlag_ColMap);
        floor.controlFlags = kInBroadPhase;
        std::copy(box, box + 6, floor.bv);
        floor.collisionSetKey = kFloorSet;
        w.AddFile(kFloorKey, contentkit::WriteGao(floor, false));
        contentkit::Gao probe = contentkit::PlacedGao(0);
        probe.controlFlags = kInBroadPhase | kKeepsOverlapList;
        // At height 1 with a reach of 2 the probe spans z from -1 to 3, which takes in the floor's
        // -1 to 0. Raised above 3 it would no longer touch the floor.
        probe.matrix.t[2] = 1.0f;
        const float reach[6] = {-2, -2, -2, 2, 2, 2};
        std::copy(reach, reach + 6, probe.bv);
        w.AddFile(kProbeKey, contentkit::WriteGao(probe, false));
    }
    /// The objects the probe's overlap list holds now.
    static std::vector<OBJ_tdst_GameObject*> ProbeOverlaps()
    {
        // Stays empty when the probe is not loaded or has no list, so a comparison with the floor
        // fails plainly instead of reading null.
        std::vector<OBJ_tdst_GameObject*> out;
        OBJ_tdst_GameObject* probe = scrdemo::LoadedObject(kProbeKey);
        if (const COL_tdst_OverlapList* list = probe ? COL_pst_Overlaps(probe) : nullptr)
            out.assign(list->ppst_Objects, list->ppst_Objects + list->ul_Count);
        return out;
    }
    /// One engine call, the clock a step on.
    void Frame()
    {
        // The engine's clock is moved by hand, by the same step as TIM_gf_FrameTime, so the waits
        // do not depend on the speed of the machine.
        TIM_gf_Time += kStep;
        ENG_EngineCall();
    }
    // Usable only between a successful Open() and the freeing of the global instance, as the
    // pointer is not checked.
    static UniverseVars& U() { return *flow::Universe(); }
    static bool Loaded(uint32_t list)
    {
        for (const ListSpec& l : kLists)
            if (l.list == list) return scrdemo::LoadedObject(l.marker) != nullptr;
        // A key outside kLists, such as kMissingList, counts as not loaded.
        return false;
    }
    static OBJ_tdst_GameObject* Global() { return scrdemo::LoadedObject(flow::kGlobalKey); }

    Observed seen;
    herotest::ModifierTypes m_ModifierTypes;  ///< first in, last out
    std::unique_ptr<worldtest::OpenWorlds> m_Open;
    // SetUp() fills this by position, so the order of the fields must match the order of its list.
    struct
    {
        flow::FlowTrace trace;
        flow::LoadingScreenCalls screen;
        ENG_tdpfn_StepObserver observer;
        float frameTime, time;
    } m_Saved{};
};

TEST_F(Universe, TheFirstFrameLoadsTheFirstListWithoutLoadingScreenOrReinitialisation)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(U().ul_CurrentWOL, 0u);
    Frame();
    EXPECT_EQ(U().ul_CurrentWOL, flow::kFirstListKey);
    EXPECT_EQ(U().ul_RequestedWOL, flow::kFirstListKey);
    EXPECT_TRUE(Loaded(flow::kFirstListKey));
    EXPECT_EQ(seen.changes, std::vector<uint32_t>{flow::kFirstListKey});
    EXPECT_EQ(seen.loadingScreens, 0);
    EXPECT_EQ(U().i_ChangeDelay, 0);
    // A reinitialisation runs on the frame after its request, so one frame alone could not show
    // that none was asked for.
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(seen.resets, 0) << "no reinitialisation follows the first load";
    EXPECT_EQ(seen.changes.size(), 1u);
}

TEST_F(Universe, TheStartListOfThePlatformReplacesTheFirstList)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // The value is kListB in hexadecimal without a prefix. It is set after Open() and removed
    // right after the one frame that needs it, before any check, so later tests do not start on
    // this list.
    ASSERT_EQ(setenv("KOO_START_LIST", "3D1F0100", 1), 0);
    Frame();
    unsetenv("KOO_START_LIST");
    EXPECT_EQ(U().ul_CurrentWOL, kListB);
    EXPECT_TRUE(Loaded(kListB));
    EXPECT_FALSE(Loaded(flow::kFirstListKey));
}

TEST_F(Universe, AChangeLoadsAfterItsDelayWithTheLoadingScreenOnEachWaitingFrame)
{
    const struct
    {
        int32_t delay;
        int waits;  ///< frames before the load's frame
    } cases[] = {{0, 3}, {1, 2}, {3, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "delay " << c.delay);
        // Gives each case a universe that has never changed its list. The first call undoes the
        // previous round, and the framework's own TearDown() ends the last one.
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(Open());
        Frame();
        U().ul_RequestedWOL = kListB;
        U().i_ChangeDelay = c.delay;
        for (int f = 0; f < c.waits; ++f)
        {
            Frame();
            EXPECT_EQ(U().ul_CurrentWOL, flow::kFirstListKey) << "waiting frame " << f;
            EXPECT_EQ(seen.loadingScreens, f + 1);
        }
        EXPECT_EQ(seen.resets, 0);
        Frame();
        EXPECT_EQ(U().ul_CurrentWOL, kListB);
        EXPECT_TRUE(Loaded(kListB));
        EXPECT_EQ(seen.loadingScreens, c.waits + 1) << "and on the load's frame";
        EXPECT_EQ(seen.changes.back(), kListB);
        Frame();
        EXPECT_EQ(seen.resets, 1) << "the load's frame requests the reinitialisation";
        EXPECT_EQ(U().i_ChangeDelay, flow::kChangeNow) << "left at 3";
    }
}

TEST_F(Universe, AChangeMovieIsChosenWhileWaitingAndPlayedOnce)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Frame();
    U().ul_RequestedWOL = kListB;
    // Delay 2 gives one waiting frame and then the load's frame. Both pass movie 7 to the hook,
    // hence two entries, and afterwards the word is back at -1.
    U().i_ChangeDelay = 2;
    U().i_ChangeMovie = 7;
    Frame();
    Frame();
    EXPECT_EQ(seen.movies, (std::vector<int32_t>{7, 7}));
    EXPECT_EQ(U().i_ChangeMovie, -1);
}

TEST_F(Universe, APortalsMessageSetsCurrentAndRequestedAndNoSecondLoadFollows)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Frame();
    Frame();  // the Global's set-up enters its main track
    OBJ_tdst_GameObject* global = Global();
    ASSERT_NE(global, nullptr);
    // The list's key travels as the message's last value, cast to signed because message values
    // are int32_t.
    AI_EvalFunc_MSGSendId2_C(global, 2, 206, int32_t(kListB));
    Frame();
    EXPECT_EQ(U().ul_CurrentWOL, kListB);
    EXPECT_EQ(U().ul_RequestedWOL, kListB);
    // With current and requested equal the universe sees nothing to change. Six frames outlast the
    // longest wait of three, so a late load would show, and the first list's marker is still there
    // at the end.
    for (int i = 0; i < 6; ++i) Frame();
    EXPECT_EQ(seen.changes.size(), 1u) << "only the first list was loaded by the universe";
    EXPECT_EQ(seen.loadingScreens, 0);
    EXPECT_TRUE(Loaded(flow::kFirstListKey));
}

TEST_F(Universe, ADeathWithoutCheckpointListOnlyRequestsTheReinitialisation)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Frame();
    Frame();
    OBJ_tdst_GameObject* global = Global();
    ASSERT_NE(global, nullptr);
    Global_fnv_ReloadLatestCheckpoint(global);
    EXPECT_EQ(seen.reloads, 1);
    const flow::GlobalVars& g = *flow::GlobalOf(global);
    // A start time of zero or more means a reload is under way; the word is negative when none is.
    EXPECT_GE(g.f_ReloadStart, 0.0f);
    ASSERT_NE(FX_FindEffect(&WOR_gpst_ActiveWorld->apst_EffectLists[FX_Cl_ScreenList], flow::kBlackFadeId), nullptr)
        << "the fade to black";
    int frames = 0;
    // The limit of 20 frames ends the loop when no reset ever comes, and the check below then
    // fails instead of the test hanging.
    while (seen.resets == 0 && frames < 20)
    {
        Frame();
        ++frames;
    }
    EXPECT_EQ(seen.resets, 1);
    // 0.5 s of waiting at 0.125 s a frame, then the checkpoint step and the
    // main track's reinitialisation request on the frame after.
    EXPECT_GE(frames, 5);
    EXPECT_LE(frames, 8);
    EXPECT_EQ(seen.changes.size(), 1u) << "no change of list";
    EXPECT_EQ(U().ul_CurrentWOL, flow::kFirstListKey);
    EXPECT_EQ(U().b_ReinitRequest, 0);
    // More frames show that the request was used up and the reset does not repeat.
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(seen.resets, 1);
}

// The reinitialisation in place takes every object out of the broad phase;
// the world's next pass must pair them again: the probe (as the hero's ray
// caster, whose overlap list the ground rays read) finds the floor again on
// every frame after the reset, and no sooner pair is lost for good.
TEST_F(Universe, AReloadInPlacePairsTheWorldsObjectsAgain)
{
    ASSERT_NO_FATAL_FAILURE(Open({}, true, true));
    Frame();
    Frame();
    OBJ_tdst_GameObject* floor = scrdemo::LoadedObject(kFloorKey);
    ASSERT_NE(floor, nullptr);
    ASSERT_NE(scrdemo::LoadedObject(kProbeKey), nullptr);
    // The list must hold the floor and nothing else: the markers, the Global and the menus object
    // are not given the broad phase bit here.
    ASSERT_EQ(ProbeOverlaps(), std::vector<OBJ_tdst_GameObject*>{floor}) << "paired after the load";
    Global_fnv_ReloadLatestCheckpoint(Global());
    int frames = 0;
    while (seen.resets == 0 && frames < 20)
    {
        Frame();
        ++frames;
    }
    ASSERT_EQ(seen.resets, 1);
    // The check comes before the step, so round 0 looks at the state left by the very frame that
    // ran the reset. The floor's pointer from before the reset is still the one compared, as a
    // reload in place keeps the object.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(ProbeOverlaps(), std::vector<OBJ_tdst_GameObject*>{floor}) << "frame " << i << " after the reset";
        Frame();
    }
    EXPECT_EQ(seen.resets, 1);
}

TEST_F(Universe, ADeathWithAnotherCheckpointListChangesOnTheNextFrame)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Frame();
    Frame();
    Global_fnv_RequestReload(Global(), kListB, 4);
    EXPECT_EQ(U().ul_CheckpointWOL, kListB);
    EXPECT_EQ(U().i_SpawnId, 4);
    // The wait of the reload comes first, so the change is not expected at once; the loop ends as
    // soon as the marker of the second list appears.
    for (int i = 0; i < 20 && !Loaded(kListB); ++i) Frame();
    EXPECT_TRUE(Loaded(kListB));
    EXPECT_EQ(U().ul_CurrentWOL, kListB);
    EXPECT_EQ(seen.loadingScreens, 1) << "the change was asked with delay 3";
    EXPECT_EQ(U().i_ChangeMarker, 0);
}

TEST_F(Universe, AChangeToTheMainMenuFreesEveryFactoryRecordFirst)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Frame();
    AI_tdst_FactoryData* record = nullptr;
    AI_Factory_InitKey(0x3d1f0300u, &record);
    ASSERT_NE(record, nullptr);
    AI_Factory_SetInteger(record, 5);
    AI_Factory_BackupAll();
    // Proves the record could be loaded before the change, so that the 0 at the end means it was
    // freed and not that it was never stored.
    ASSERT_EQ(AI_Factory_LoadKey(0x3d1f0300u, &record), 1) << "a stored record";
    U().ul_RequestedWOL = flow::kMainMenuListKey;
    U().i_ChangeDelay = flow::kChangeNow;
    Frame();
    EXPECT_TRUE(Loaded(flow::kMainMenuListKey));
    EXPECT_EQ(AI_Factory_LoadKey(0x3d1f0300u, &record), 0) << "freed";
}

TEST_F(Universe, ARequestedListTheContainerLacksKeepsTheLoadedListAndUndoesTheReload)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Frame();
    Frame();
    OBJ_tdst_GameObject* global = Global();
    Global_fnv_RequestReload(global, kMissingList, -1);
    // Twelve frames are 1.5 s, three times the reload's wait of 0.5 s, so the request has been
    // tried and undone by then.
    for (int i = 0; i < 12; ++i) Frame();
    EXPECT_EQ(U().ul_CurrentWOL, flow::kFirstListKey);
    // The request falls back to the loaded list; left on the missing key it would still differ
    // from the current list.
    EXPECT_EQ(U().ul_RequestedWOL, flow::kFirstListKey);
    EXPECT_TRUE(Loaded(flow::kFirstListKey)) << "never an empty world";
    EXPECT_EQ(seen.changes.size(), 1u);
    EXPECT_EQ(FX_FindEffect(&WOR_gpst_ActiveWorld->apst_EffectLists[FX_Cl_ScreenList], flow::kBlackFadeId), nullptr)
        << "the fade is removed";
    EXPECT_TRUE(OBJ_b_IsActive(scrdemo::LoadedObject(kLists[0].marker))) << "the world's objects are back";
    EXPECT_LT(flow::GlobalOf(global)->f_ReloadStart, 0.0f);
}

TEST_F(Universe, TheGameFlagsLiveInTheUniverse)
{
    // Word 37, at byte 148, holds the game flags, and 0x4 sets bit 2. Flag 34 lands on the same
    // bit, as 34 - 32 = 2. Clearing flag 2 and setting flag 31 then leaves 0x80000000.
    ASSERT_NO_FATAL_FAILURE(Open({{37 * 4, 0x4u}}));
    Frame();
    OBJ_tdst_GameObject* global = Global();
    ASSERT_NE(global, nullptr);
    int32_t on = 0;
    Global_fnb_TestGameFlag(global, &on, 34);
    EXPECT_EQ(on, 1) << "bit 34 mod 32";
    Global_fnv_SetGameFlag(global, 2, 0);
    Global_fnv_SetGameFlag(global, 31, 1);
    EXPECT_EQ(U().ul_GameFlags, 0x80000000u);
    Global_fnb_TestGameFlag(global, &on, 2);
    EXPECT_EQ(on, 0);
}

// Scripts name the universe by its key as an object (the hero's sword bit,
// the managers' words): the key resolves to an object that stands for the
// global instance, one handle while it lives, read null once it is freed.
TEST_F(Universe, ItsKeyAsAnObjectReadsTheGlobalInstancesWordsUntilItIsFreed)
{
    ASSERT_NO_FATAL_FAILURE(Open({{flow::kSwordWordOffset, 2}, {flow::kLayoutWordOffset, 1}}));
    Frame();
    const uint32_t ref = AI_ResolveKey('(', flow::kUniverseKey);
    OBJ_tdst_GameObject* object = AI_ValueToObject(ref);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(AI_InstanceOfObject(object), AI_GlobalInstance());
    EXPECT_EQ(AI2C_RefToInstance(ref), AI_GlobalInstance());
    EXPECT_EQ(AI_ResolveKey('(', flow::kUniverseKey), ref) << "one handle";
    // This local hides the fixture's record of the same name for the rest of the test.
    const AI_tdst_Instance* seen = AI_InstanceOfObject(object);
    EXPECT_EQ(AI_Word(seen->puc_Variables + flow::kSwordWordOffset), 2);
    EXPECT_EQ(AI_Word(seen->puc_Variables + flow::kLayoutWordOffset), 1);
    EXPECT_EQ(AI_Word(seen->puc_Variables + offsetof(UniverseVars, ul_CurrentWOL)), int32_t(flow::kFirstListKey))
        << "the same words the universe's own track keeps";
    AI_FreeInstance(AI_GlobalInstance());
    // Cleared together with the freeing, so that TearDown() finds no instance and does not free it
    // a second time.
    WOR_gst_AllWorlds.pst_GlobalAI = nullptr;
    EXPECT_EQ(AI_ValueToObject(ref), nullptr) << "a freed universe's handle reads null";
}

TEST_F(Universe, AMissingFirstListEndsInTheFatalReportNamingIt)
{
    ASSERT_NO_FATAL_FAILURE(Open({}, false));
    const std::string out = bigtest::FatalOutput([this] {
        // Takes off any fatal hook first, so the text caught is the engine's own report.
        ERR_SetFatalHook(nullptr);
        Frame();
    });
    EXPECT_NE(out.find("the first world list 0x0B015CEA is not in the container"), std::string::npos) << out;
}
}  // namespace
