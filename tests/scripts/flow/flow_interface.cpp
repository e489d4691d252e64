// The game interface manager on a kit world with the hero and the universe:
// its set-up, the low-life warning, counted deactivations, the letterbox,
// and the life bar following the hero's life.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFworld.h"
#include "contentkit/AiWriter.h"
#include "contentkit/FlowWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "gfx/FXhud.h"
#include "gfx/GDIdisplay.h"
#include "gfx/FXmanager.h"
#include "scripts/flow/FLWinterface.h"
#include "scripts/flow/FLWinterfaceVars.h"
#include "scripts/flow/UniverseVars.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/InterfaceLog.h"
#include "scripts/support/VarLayouts.h"

using namespace hero;
using herotest::HeroWorld;

namespace
{
constexpr uint32_t kUniverseModel = 0x3d1f0701u, kUniverseVars = 0x3d1f0702u;
// Byte offset of the universe's variable word 47, at four bytes a word: 188.
constexpr uint32_t kHudEnabledOffset = 47 * 4;
constexpr int32_t kLifeSlot = 1;
/// The world's frame: 20 a second keeps the long runs short; every period
/// the tests look at is a whole number of frames.
constexpr float kStep = 0.05f;

/// The hero (maximum life 100, brought down to the life given by a weapon
/// hit right after the load), the universe with the interface allowed or
/// not, and the interface manager with its variables' initial values
/// (fade-in 0.5 s, fade-out 1 s, no times, no warning), its set-up in slot 2
/// and its message track in slot 0. The set-up and its 2 s wait run: the
/// main track runs from then on.
struct Hud
{
    explicit Hud(int32_t life, uint32_t hudEnabled = 1)
    {
        w.room = {HeroWorld::Floor()};
        w.model.initWords[mb_Active.offset] = 1;
        w.model.initWords[mb_InputEnabled.offset] = 1;
        w.model.initWords[mk_FactoryKey.offset] = herotest::kNoKey;
        contentkit::FlowModel universe;
        universe.initWords[kHudEnabledOffset] = hudEnabled;
        const contentkit::AiWriter ai;
        // The universe is reached by a chain of keys: the instance names the model, the model
        // names the variables. All three files must be queued before Load.
        w.extraFiles.push_back({flow::kUniverseKey, ai.Instance(kUniverseModel, 0)});
        w.extraFiles.push_back({kUniverseModel, ai.Model({{kUniverseVars, ".ova"}})});
        w.extraFiles.push_back({kUniverseVars, ai.Vars(contentkit::FlowVariables(universe))});
        w.globalAIKey = flow::kUniverseKey;
        w.wordObjects.push_back(flowtest::InterfaceWordObject(true));
        w.Load();
        manager = w.Other(flow::kInterfaceKey);
        EXPECT_EQ(w.Vars().Get(mi_MaxLife), 100);
        // The hit takes off what exceeds the wanted life, so life 24 is a hit of 76. This relies
        // on the maximum of 100 checked just above.
        if (life < 100) Kaelor_fnv_TakeWeaponHit(w.hero, float(100 - life), -2, -2);
        EXPECT_EQ(w.Vars().Get(mi_Life), life);
        // 50 frames: past the 2 s wait, with about half a second of the main track already run
        // when a test begins.
        Run(2.5f);
    }
    void Run(float seconds)
    {
        // 0.05 has no exact binary form, so the quotient is rounded; cutting it off could lose a
        // frame when it falls just under a whole number.
        for (int i = 0, n = int(std::lround(seconds / kStep)); i < n; ++i) w.Frame(kStep);
    }
    flow::InterfaceVars& V() const { return *flow::InterfaceOf(manager); }
    /// The sprite set's visibility and its shown flag.
    float Visibility() const { return AI_EvalFunc_SFXGetFloat_C(manager, flow::kSpriteSetId, 24001); }
    // An effect that does not exist counts as not shown.
    bool Shown() const
    {
        const FX_tdst_Effect* e = FX_FindEffect(AI_SFXList(flow::kSpriteSetId), flow::kSpriteSetId);
        return e && (e->uw_Flags & FX_Cuw_Visible) != 0;
    }
    // Key of the function running in the slot, or 0 for an empty slot.
    uint32_t SlotKey(int32_t slot) const
    {
        const AI_tdst_Function* f = AI_ValueToFunction(AI_InstanceOfObject(manager)->aul_TrackFunctions[slot]);
        return f ? f->ul_Key : 0;
    }
    int32_t Active() const
    {
        // Starts at -1 so that a call which writes nothing cannot pass for an answer of 0 or 1.
        int32_t out = -1;
        GameInterfaceManager_fnb_IsActive(manager, &out);
        return out;
    }
    std::vector<float> SoundTimes(uint32_t event) const { return log.SoundTimes(event); }
    // Declared before the world, so it is built first and destroyed last: the log is there for the
    // whole life of the world, set-up included.
    flowtest::InterfaceLog log;
    HeroWorld w;
    OBJ_tdst_GameObject* manager = nullptr;
};

TEST(GameInterface, TheSetUpCreatesBothEffectsAndEntersTheMainTrackAfterTwoSeconds)
{
    Hud h(100);
    ASSERT_NE(h.manager, nullptr);
    EXPECT_EQ(h.V().i_SpritesId, flow::kSpriteSetId);
    EXPECT_EQ(h.V().i_BackdropId, flow::kBackdropId);
    EXPECT_EQ(AI_EvalFunc_SFXGetInt_C(h.manager, flow::kBackdropId, 23100), 28);
    EXPECT_FLOAT_EQ(AI_EvalFunc_SFXGetFloat_C(h.manager, flow::kSpriteSetId, 24000), 1.4f);
    EXPECT_EQ(h.SlotKey(2), flow::kInterfaceMainKey);
    EXPECT_EQ(h.V().i_Life, 100) << "the hero's life copied";
    EXPECT_EQ(h.V().i_MaxLife, 100);
    // The bar's value is life divided by 100, so full life reads 1.0.
    EXPECT_FLOAT_EQ(FX_Animator_GetValue(h.manager, flow::kSpriteSetId, kLifeSlot), 1.0f);
    EXPECT_FLOAT_EQ(FX_Animator_Evaluate(h.manager, flow::kSpriteSetId, kLifeSlot), 1.0f);
}

TEST(GameInterface, TheLowLifeWarningRunsForLifeOneToTwentyFourOnly)
{
    // The cases sit on both edges: 25 is just too healthy and 24 warns, 1 warns and 0, a dead
    // hero, does not.
    const struct
    {
        int32_t life;
        bool warns;
    } cases[] = {{25, false}, {0, false}, {24, true}, {12, true}, {1, true}};
    for (const auto& c : cases)
    {
        Hud h(c.life);
        // With the set-up this makes 67.5 s. A first warning at about 2 s puts the third at about
        // 62 s and its stop at about 65 s, so three whole cycles fit and a fourth does not start.
        h.Run(65.0f);
        const std::vector<float> starts = h.SoundTimes(flow::kWarningSound);
        const std::vector<float> stops = h.SoundTimes(flow::kWarningStopSound);
        const std::vector<float> pulses = h.log.PulseTimes(kLifeSlot);
        if (!c.warns)
        {
            EXPECT_TRUE(starts.empty()) << c.life;
            EXPECT_TRUE(stops.empty()) << c.life;
            EXPECT_TRUE(pulses.empty()) << c.life;
            continue;
        }
        // A cycle every 30 s: its sound starts with it and stops 3 s later.
        ASSERT_EQ(starts.size(), 3u) << c.life;
        ASSERT_EQ(stops.size(), 3u) << c.life;
        for (size_t k = 0; k < 3; ++k)
        {
            if (k > 0)
            {
                // Timers are looked at once a frame, so an event may come up to one frame late;
                // the extra 0.001 is for float rounding.
                EXPECT_NEAR(starts[k] - starts[k - 1], 30.0f, kStep + 1e-3f) << c.life << " cycle " << k;
            }
            EXPECT_NEAR(stops[k] - starts[k], 3.0f, kStep + 1e-3f) << c.life << " cycle " << k;
        }
        // The life bar pulses at every start and every 0.75 s between.
        ASSERT_GE(pulses.size(), 80u) << c.life;
        // The first pulse falls in the very frame of the first warning sound.
        EXPECT_FLOAT_EQ(pulses.front(), starts.front());
        for (size_t k = 1; k < pulses.size(); ++k)
        {
            // A pulse never comes early, only up to a frame late: gaps run from 0.75 to 0.8 s.
            // Even at 0.8 s, 65 s hold 81 pulses, which is why at least 80 are asked for above.
            const float gap = pulses[k] - pulses[k - 1];
            EXPECT_GE(gap, 0.75f - 1e-3f) << c.life << " pulse " << k;
            EXPECT_LE(gap, 0.75f + kStep + 1e-3f) << c.life << " pulse " << k;
        }
        EXPECT_NE(FX_Animator_GetFlags(h.manager, flow::kSpriteSetId, kLifeSlot) & 0x10000u, 0u);
        EXPECT_GT(h.Visibility(), 0.0f) << "a low-life frame counts as a change: shown";
    }
}

TEST(GameInterface, ADeactivationStopsARunningWarning)
{
    Hud h(10);
    // About 1.5 s into the warning, so its sound is still on and the stop seen below can only come
    // from the deactivation.
    h.Run(1.0f);
    ASSERT_EQ(h.SoundTimes(flow::kWarningSound).size(), 1u);
    ASSERT_TRUE(h.SoundTimes(flow::kWarningStopSound).empty()) << "within its 3 s";
    GameInterfaceManager_fnv_Deactivate(h.manager);
    // No frame runs in between: the stop is sent inside the Deactivate call itself, and the
    // sound's handle goes back to -1.
    EXPECT_EQ(h.SoundTimes(flow::kWarningStopSound).size(), 1u);
    EXPECT_EQ(h.V().i_WarningSound, -1);
    const size_t pulses = h.log.PulseTimes(kLifeSlot).size();
    // Long enough for six pulses at 0.75 s each if the warning were still running.
    h.Run(5.0f);
    EXPECT_EQ(h.log.PulseTimes(kLifeSlot).size(), pulses) << "no warning while deactivated";
}

TEST(GameInterface, DeactivationsAreCountedAndEachNeedsItsActivation)
{
    // The low-life warning keeps an active interface fully shown.
    enum Op
    {
        D,
        A
    };
    // The count is what is left after the calls: two deactivations and one activation leave 1,
    // still hidden. A lone activation leaves 0 and not -1, so the next deactivation still hides
    // the interface.
    const struct
    {
        const char* name;
        std::vector<Op> ops;
        bool shown;
        int32_t count;
    } cases[] = {
        {"two deactivations, one activation", {D, D, A}, false, 1},
        {"one of each", {D, A}, true, 0},
        {"two of each", {D, D, A, A}, true, 0},
        {"an activation too many", {A}, true, 0},
    };
    for (const auto& c : cases)
    {
        Hud h(10);
        ASSERT_FLOAT_EQ(h.Visibility(), 1.0f) << c.name;
        for (Op op : c.ops)
        {
            if (op == D) GameInterfaceManager_fnv_Deactivate(h.manager);
            else GameInterfaceManager_fnv_Activate(h.manager);
            // Two frames between calls, so that the tracks take up each change before the next one
            // arrives.
            h.Run(0.1f);
        }
        // Outlasts the 1 s fade-out as well as the half-second delay after the last activation.
        h.Run(2.0f);
        EXPECT_EQ(h.V().i_Deactivations, c.count) << c.name;
        EXPECT_EQ(h.Active(), c.shown ? 1 : 0) << c.name;
        EXPECT_FLOAT_EQ(h.Visibility(), c.shown ? 1.0f : 0.0f) << c.name;
        EXPECT_EQ(h.Shown(), c.shown) << c.name;
        EXPECT_EQ(h.SlotKey(2), c.shown ? flow::kInterfaceMainKey : flow::kInterfaceDeactivatedKey) << c.name;
        const bool tooMany =
            std::find(h.log.texts.begin(), h.log.texts.end(),
                      std::string("WARNING: GameInterfaceManager - Activated once too much")) != h.log.texts.end();
        // The warning text belongs to the lone activation only; the balanced cases must not log
        // it.
        EXPECT_EQ(tooMany, c.ops == std::vector<Op>{A}) << c.name;
    }
}

TEST(GameInterface, TheLastActivationWaitsHalfASecondBeforeShowing)
{
    Hud h(10);
    GameInterfaceManager_fnv_Deactivate(h.manager);
    // Exactly the length of the fade-out, so the interface is fully hidden before it is activated
    // again.
    h.Run(1.0f);
    ASSERT_FLOAT_EQ(h.Visibility(), 0.0f);
    GameInterfaceManager_fnv_Activate(h.manager);
    // 0.3 s is inside the half-second delay, where the activating track holds slot 2. The 0.5 s
    // below brings it to 0.8 s, after the delay, with the main track back.
    h.Run(0.3f);
    EXPECT_EQ(h.SlotKey(2), flow::kInterfaceActivatingKey);
    EXPECT_EQ(h.Active(), 0) << "not active while the delay runs";
    EXPECT_FLOAT_EQ(h.Visibility(), 0.0f);
    h.Run(0.5f);
    EXPECT_EQ(h.SlotKey(2), flow::kInterfaceMainKey);
    EXPECT_FLOAT_EQ(h.Visibility(), 1.0f);
}

TEST(GameInterface, ALetterboxHidesItAndItsEndBringsItBack)
{
    // The view the letterbox belongs to.
    GDI_tdst_DisplayData display{};
    // The current display is a global pointer and the one set here is a local, so the old pointer
    // is kept and put back at the end.
    GDI_tdst_DisplayData* const before = GDI_gpst_CurrentDisplay;
    GDI_gpst_CurrentDisplay = &display;
    Hud h(10);
    ASSERT_FLOAT_EQ(h.Visibility(), 1.0f);
    AI_EvalFunc_WORSetLetterbox_C(0.1f);
    h.Run(1.0f);
    // The manager notices the letterbox by itself and counts it as one deactivation; removing it
    // takes that one back, so the count returns to 0.
    EXPECT_EQ(h.V().i_Letterbox, 1);
    EXPECT_EQ(h.V().i_Deactivations, 1);
    EXPECT_FLOAT_EQ(h.Visibility(), 0.0f);
    AI_EvalFunc_WORSetLetterbox_C(0.0f);
    h.Run(1.0f);
    EXPECT_EQ(h.V().i_Deactivations, 0);
    EXPECT_FLOAT_EQ(h.Visibility(), 1.0f);
    EXPECT_EQ(h.V().i_Letterbox, 0) << "shown again: no longer just returned";
    GDI_gpst_CurrentDisplay = before;
}

TEST(GameInterface, WithoutTheUniversesPermissionItStaysHidden)
{
    // Life 10 would keep an allowed interface fully shown, so the hiding here comes from the
    // universe's word alone.
    Hud h(10, 0);
    h.Run(2.0f);
    EXPECT_FLOAT_EQ(h.Visibility(), 0.0f);
    // Being active depends on the deactivations, not on what is visible: hidden without
    // permission, it still reports 1.
    EXPECT_EQ(h.Active(), 1);
}

TEST(GameInterface, TheLifeBarFollowsTheHerosLifeAtThreeUnitsASecond)
{
    Hud h(100);
    const auto value = [&] { return FX_Animator_GetValue(h.manager, flow::kSpriteSetId, kLifeSlot); };
    const auto second = [&] { return FX_Animator_Evaluate(h.manager, flow::kSpriteSetId, kLifeSlot); };
    // The life upgrade: maximum 115, life 115.
    AI_tdst_Message m{};
    m.ul_Sender = AI_ObjectToValue(h.w.caster);
    m.l_Id = 2;
    m.l_Int1 = 249;
    AI_EvalFunc_MSGSend_C(h.w.hero, &m);
    // The message is handled when the hero's frame runs, so his life is read one frame later.
    h.Run(kStep);
    ASSERT_EQ(h.w.Vars().Get(mi_Life), 115);
    // One frame's step at most (3 x 0.05), the rise flagged.
    h.Run(kStep);
    // The bar is scaled by 100 and not by the new maximum, so life 115 goes to 1.15. That rise of
    // 0.15 is just what one frame allows.
    EXPECT_GT(value(), 1.0f);
    EXPECT_LE(value(), 1.0f + 3.0f * kStep + 1e-5f);
    EXPECT_NE(FX_Animator_GetFlags(h.manager, flow::kSpriteSetId, kLifeSlot) & 0x20000u, 0u);
    h.Run(1.0f);
    EXPECT_FLOAT_EQ(value(), 1.15f);
    EXPECT_FLOAT_EQ(second(), 1.15f);
    EXPECT_GT(h.Visibility(), 0.0f) << "a change shows the interface";
    // A hit: down to the new life, the fall flagged as such.
    Kaelor_fnv_TakeWeaponHit(h.w.hero, 40.0f, -1, -1);
    // Read back instead of assumed, since the hit's effect on life is the hero's business; the bar
    // is compared with whatever is left.
    const int32_t life = h.w.Vars().Get(mi_Life);
    ASSERT_LT(life, 115);
    h.Run(2 * kStep);
    EXPECT_LT(value(), 1.15f);
    // The flag 0x20000 marks a rise only, so it has to be cleared again when the bar falls.
    EXPECT_EQ(FX_Animator_GetFlags(h.manager, flow::kSpriteSetId, kLifeSlot) & 0x20000u, 0u);
    h.Run(1.0f);
    EXPECT_FLOAT_EQ(value(), float(life) / 100.0f);
    // Ten seconds after the last change the interface has faded out again.
    h.Run(12.0f);
    EXPECT_FLOAT_EQ(h.Visibility(), 0.0f);
}

TEST(GameInterface, AnInstantRefreshJumpsAndALiveLifeBelowFourShowsFour)
{
    // A living hero never shows less than 0.04: life 2 and 3 are lifted to 4, while 0 stays an
    // empty bar and 57 is shown as it is.
    const struct
    {
        int32_t life;
        float shown;
    } cases[] = {{2, 0.04f}, {3, 0.04f}, {4, 0.04f}, {0, 0.0f}, {57, 0.57f}};
    for (const auto& c : cases)
    {
        Hud h(c.life);
        // No frame runs between this call and the check, so the value must be in place when the
        // call returns.
        GameInterfaceManager_fnv_Refresh(h.manager, 1);
        EXPECT_FLOAT_EQ(FX_Animator_GetValue(h.manager, flow::kSpriteSetId, kLifeSlot), c.shown) << c.life;
    }
}

TEST(GameInterface, EventsAndTheBarModeReachTheManagerUnderEveryName)
{
    Hud h(100);
    // SetDisplayState and SetPowerState write the same bar mode; the second call's 0 replaces the
    // first one's 3.
    GameInterfaceManager_fnv_SetDisplayState(h.manager, 3);
    EXPECT_EQ(h.V().i_BarMode, 3);
    GameInterfaceManager_fnv_SetPowerState(h.manager, 0);
    EXPECT_EQ(h.V().i_BarMode, 0);
    const size_t before = h.log.sounds.size();
    // Event 0 plays one sound through ShowEvent and one through Update, and event 3 none, so three
    // calls add two sounds.
    GameInterfaceManager_fnv_ShowEvent(h.manager, 0);
    GameInterfaceManager_fnv_Update(h.manager, 0);
    GameInterfaceManager_fnv_Update(h.manager, 3);
    ASSERT_EQ(h.log.sounds.size(), before + 2) << "event 3 plays nothing";
    EXPECT_EQ(h.log.sounds.back().event, 0xf00e000au);
}

TEST(GameInterface, ShowForStartsAPeriodOnlyWhenNoneRuns)
{
    Hud h(100);
    // More than the ten seconds the interface stays after a change plus its 1 s fade-out, so no
    // earlier period is running when ShowFor is called.
    h.Run(15.0f);
    ASSERT_FLOAT_EQ(h.Visibility(), 0.0f);
    GameInterfaceManager_fnv_ShowFor(h.manager, 0.5f);
    const float start = h.V().f_ShowStart;
    // Ignored because the first period is running. Both calls fall in the same frame, so it is the
    // time, still 0.5 and not 4, that tells which one counted.
    GameInterfaceManager_fnv_ShowFor(h.manager, 4.0f);
    EXPECT_EQ(h.V().f_ShowStart, start);
    EXPECT_FLOAT_EQ(h.V().f_ShowTime, 0.5f);
    h.Run(0.25f);
    EXPECT_FLOAT_EQ(h.Visibility(), 1.0f);
    // One second after the call: the 0.5 s period is over and the 1 s fade-out is half done, hence
    // a value between 0 and 1. The next second takes it past the fade's end at 1.5 s.
    h.Run(0.75f);
    EXPECT_GT(h.Visibility(), 0.0f) << "fading out over 1 s";
    EXPECT_LT(h.Visibility(), 1.0f);
    h.Run(1.0f);
    EXPECT_FLOAT_EQ(h.Visibility(), 0.0f);
}

TEST(GameInterface, TheHerosNarrationStateAndInterfaceProbeAreHisWords)
{
    Hud h(100);
    // Neither start value is taken for an answer by accident: the probe gives 0 or 1, and both
    // outputs must be written to match the hero's variables.
    int32_t state = -1, probe = -1;
    Kaelor_fni_GetNarrationState(h.w.hero, &state);
    Kaelor_fnb_HudProbe(h.w.hero, &probe);
    EXPECT_EQ(state, h.w.Vars().Get(mi_HurtKind));
    // The probe turns any non-zero word into 1, where the narration state above is passed on
    // unchanged.
    EXPECT_EQ(probe, h.w.Vars().Get(mb_SpecialGround) != 0 ? 1 : 0);
}

TEST(GameInterface, ItsFunctionsAreBoundOnce)
{
    // Exactly one binding per key: 0 would mean a track function was never registered, 2 that two
    // registrations claim the same key.
    for (uint32_t key : {flow::kInterfaceInitKey, flow::kInterfaceMainKey, flow::kInterfaceMessagesKey,
                         flow::kInterfaceActivatingKey, flow::kInterfaceDeactivatedKey})
        EXPECT_EQ(kootest::CountBindingsEverywhere(key), 1) << std::hex << key;
}
}  // namespace
