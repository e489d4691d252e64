// The Global object's services on a kit world with the hero, the Global of
// the game-flow model loaded and set up as every kit world with the hero
// has it (its set-up enters its main track in slot 2): the cinematic count,
// the controls lock, the backup countdown, the particles by surface
// material, and the sticks and press times the hero and the camera read.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/AIfactory.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFinput.h"
#include "ai/functions/AIFtime.h"
#include "contentkit/ParticleWriter.h"
#include "gfx/PGENgenerator.h"
#include "scripts/flow/FLWaliases.h"
#include "scripts/flow/GlobalVars.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/FlowGlobal.h"
#include "scripts/support/HeroWorld.h"

namespace
{
using herotest::HeroWorld;
using flow::GlobalVars;

// An eighth of a second is exact in binary, so the countdown checks below can compare floats with
// EXPECT_EQ: 0.5 less three steps is exactly 0.125.
constexpr float kStep = 0.125f;
/// Generators of the Global's tables: foot step 3 (first), weapon hit 2 and
/// foot step 2 (first), foot step 1 and 2 (second) and weapon hit 1.
constexpr uint32_t kStep3 = 0x2e00587au, kHit2 = 0x2e004f59u, kStep1 = 0x2e004f22u;
// The order is shared with the particle test: entry i here goes with before[i] and with added[i]
// of each case, so reorder them together.
constexpr uint32_t kGenerators[] = {kStep3, kHit2, kStep1};

// A loaded hero world with its Global object at hand. With generators set, it also holds one
// marker per key of kGenerators, each with a particle generator as its visual, so that a test can
// count the sources the Global adds.
struct World
{
    explicit World(bool generators = false)
    {
        // Everything the world is to contain has to be queued in w before Load: the room here, the
        // extra files and markers below.
        w.room = {HeroWorld::Floor()};
        if (generators)
        {
            PGEN_InstallType();
            for (uint32_t key : kGenerators)
            {
                contentkit::ParticleGenerator desc;
                desc.flags = 0x40;
                // Flipping one bit gives the generator's file a key of its own beside the
                // marker's: marker 0x2e00587a gets graphic 0x3e00587a.
                const uint32_t graphic = key ^ 0x10000000u;
                w.extraFiles.push_back({graphic, contentkit::WriteParticleGenerator(desc, 23)});
                HeroWorld::Marker m{key};
                m.visualKey = graphic;
                w.markers.push_back(m);
            }
        }
        w.Load();
        // The lookup needs the loaded world, so it comes after Load.
        global = w.Other(flow::kGlobalKey);
    }
    void Frame() { w.Frame(kStep); }
    GlobalVars& G() const { return *flow::GlobalOf(global); }
    // Finds the marker's object by key; null for a key that was not queued, which is the case for
    // each key when the world was made without generators.
    OBJ_tdst_GameObject* Marker(uint32_t key) const
    {
        for (const HeroWorld::Marker& m : w.markers)
            if (m.key == key) return m.object;
        return nullptr;
    }
    // The number of sources on the marker's generator, or -1 when it has no emitter list, so that
    // a missing generator is not mistaken for one with no sources yet.
    int32_t Sources(uint32_t key) const
    {
        const PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(Marker(key));
        return list ? list->l_Count : -1;
    }
    HeroWorld w;
    OBJ_tdst_GameObject* global = nullptr;
};

TEST(FlowGlobal, TheSetUpPutsTheMainTrackInSlotTwoAndRunsFirst)
{
    World k;
    ASSERT_NE(k.global, nullptr);
    ASSERT_NE(flow::GlobalOf(k.global), nullptr);
    // The slot holds a script value, not a pointer, so it is converted before its key can be
    // compared.
    const AI_tdst_Instance* i = AI_InstanceOfObject(k.global);
    const AI_tdst_Function* slot2 = AI_ValueToFunction(i->aul_TrackFunctions[flow::kGlobalSlot]);
    ASSERT_NE(slot2, nullptr);
    EXPECT_EQ(slot2->ul_Key, flow::kGlobalMainKey);
    EXPECT_EQ(k.global->pst_Extended->uc_Byte44, 1);
}

TEST(FlowGlobal, TheCinematicCountNeverGoesBelowZero)
{
    World k;
    // An end without a beginning: the count stays 0 instead of going to -1, which would swallow
    // the next beginning.
    Global_fnv_CinematicEnd(k.global);
    EXPECT_EQ(k.G().i_CinematicCount, 0);
    EXPECT_EQ(Global_fnb_IsCinematicOn(k.global), 0);
    // Raise and Begin add to the same count, Lower and End take from it: 0, 1, 2, then 1, so the
    // cinematic is still on.
    Global_fnv_RaiseCinematicCount(k.global);
    Global_fnv_CinematicBegin(k.global);
    Global_fnv_LowerCinematicCount(k.global);
    EXPECT_EQ(k.G().i_CinematicCount, 1);
    EXPECT_EQ(Global_fnb_IsCinematicOn(k.global), 1);
    Global_fnv_CinematicEnd(k.global);
    // This second end is one too many and must leave the count at 0.
    Global_fnv_CinematicEnd(k.global);
    EXPECT_EQ(k.G().i_CinematicCount, 0);
}

TEST(FlowGlobal, TheControlsComeBackTheFrameTheLockRunsOut)
{
    World k;
    const hero::Vars v = k.w.Vars();
    Kaelor_fnv_EnableControls(k.w.hero, 1);
    ASSERT_EQ(v.Get(hero::b_ControlsEnabled), 1);
    Global_fnv_LockControls(k.global, 0.5f);
    EXPECT_EQ(v.Get(hero::b_ControlsEnabled), 0);
    // A raise only lengthens: 0.25 is below the 0.5 still to run, so the lock is kept.
    Global_fnv_RaiseControlLock(k.global, 0.25f);
    EXPECT_EQ(k.G().f_ControlsLock, 0.5f) << "a shorter lock changes nothing";
    // The 0.5 s lock lasts four frames of 0.125 s. After the first three, 0.375, 0.25 and 0.125
    // remain and the controls stay off; the fourth reaches 0 and turns them on in that same frame.
    for (int f = 1; f <= 3; ++f)
    {
        k.Frame();
        EXPECT_EQ(v.Get(hero::b_ControlsEnabled), 0) << f;
        EXPECT_EQ(k.G().f_ControlsLock, 0.5f - kStep * float(f));
    }
    k.Frame();
    EXPECT_EQ(k.G().f_ControlsLock, 0.0f);
    EXPECT_EQ(v.Get(hero::b_ControlsEnabled), 1);
}

TEST(FlowGlobal, ACinematicEndsTheLockLeavingTheControlsAsTheyAre)
{
    World k;
    Global_fnv_LockControls(k.global, 1.0f);
    Global_fnv_CinematicBegin(k.global);
    // The lock is dropped in one frame though a full second was left, and the controls stay off
    // because this way out does not turn them back on.
    k.Frame();
    EXPECT_EQ(k.G().f_ControlsLock, 0.0f);
    EXPECT_EQ(k.w.Vars().Get(hero::b_ControlsEnabled), 0);
}

TEST(FlowGlobal, TheBackupRunsOnceOnItsOneToZeroFrame)
{
    World k;
    constexpr uint32_t kRecord = 0x3d1f0400u;
    AI_tdst_FactoryData* record = nullptr;
    EXPECT_EQ(Global_fnb_IsBackupDone(k.global), 1) << "before any request";
    AI_Factory_InitKey(kRecord, &record);
    ASSERT_NE(record, nullptr);
    AI_Factory_SetInteger(record, 5);
    // A request of 3 is served on the third frame: two frames pass with it pending, then the
    // backup runs and the countdown rests at -1.
    Global_fnv_PostRequest(k.global, 3);
    for (int f = 1; f <= 2; ++f)
    {
        k.Frame();
        EXPECT_EQ(Global_fnb_NoRequestPending(k.global), 0) << f;
        EXPECT_EQ(record->uc_Flag & AI_Cuc_FactoryBackedUp, 0) << "not backed up on frame " << f;
    }
    k.Frame();
    EXPECT_EQ(k.G().i_BackupCountdown, -1);
    EXPECT_EQ(Global_fnb_IsBackupDone(k.global), 1);
    // The record is fetched again by its key, which also checks that the backup left it in the
    // factory.
    ASSERT_EQ(AI_Factory_LoadKey(kRecord, &record), 1);
    EXPECT_TRUE(record->uc_Flag & AI_Cuc_FactoryBackedUp);
    EXPECT_EQ(AI_Factory_GetInteger(record), 5);
    // Changed after the backup, so the restore tells the two outcomes apart: 5 comes back if only
    // the first backup ran, 9 if a later frame made another.
    AI_Factory_SetInteger(record, 9);
    for (int f = 0; f < 5; ++f) k.Frame();
    AI_Factory_RestoreAll();
    EXPECT_EQ(AI_Factory_GetInteger(record), 5) << "no second backup";
    AI_Factory_FreeAll(true);
}

TEST(FlowGlobal, ACountdownOfZeroNeverRuns)
{
    World k;
    // Zero is neither pending work that counts down nor the finished state, which is -1: no frame
    // moves it and the backup is never reported done.
    Global_fnv_SetBackupCountdown(k.global, 0);
    for (int f = 0; f < 3; ++f) k.Frame();
    EXPECT_EQ(k.G().i_BackupCountdown, 0);
    EXPECT_EQ(Global_fnb_IsBackupDone(k.global), 0);
}

TEST(FlowGlobal, ParticlesByTheSurfaceMaterialsIndices)
{
    // The material packs two indices: the low four bits for foot steps, the next four for weapon
    // hits. So 0x23 gives foot step 3 and weapon hit 2, and 0x73 gives weapon hit 7. Index 0 and
    // an index above the table add nothing.
    const struct
    {
        const char* name;
        int32_t kind, material;
        int32_t added[3];  ///< sources added to kStep3, kHit2, kStep1
    } cases[] = {
        {"material 0x23, foot step: index 3", 0, 0x23, {1, 0, 0}},
        {"material 0x23, weapon hit: index 2", 1, 0x23, {0, 1, 0}},
        {"foot step 2: both entries", 0, 0x02, {0, 1, 1}},
        {"weapon hit 1", 1, 0x10, {0, 0, 1}},
        {"material 0", 0, 0x00, {0, 0, 0}},
        {"foot step index 6: above the table", 0, 0x06, {0, 0, 0}},
        {"weapon-hit index 7: above the table", 1, 0x73, {0, 0, 0}},
        {"an unknown kind", 4, 0x23, {0, 0, 0}},
    };
    World k(true);
    for (const auto& c : cases)
    {
        // The cases share one world and its sources add up, so each case is measured as a
        // difference from the counts just before its call.
        int32_t before[3];
        for (int i = 0; i < 3; ++i)
        {
            before[i] = k.Sources(kGenerators[i]);
            ASSERT_GE(before[i], 0) << c.name << " " << i;
        }
        Global_fn_GenerateFootStepParticles(k.global, c.kind, c.material, {1, 2, 0}, {0, 0, 1});
        for (int i = 0; i < 3; ++i) EXPECT_EQ(k.Sources(kGenerators[i]) - before[i], c.added[i]) << c.name << " " << i;
    }
}

TEST(FlowGlobal, TheSticksAndPressTimesAreThoseOfPadZero)
{
    World k;
    k.w.pad.Stick(0.5f, -0.25f);
    k.w.pad.Stick1(-0.75f, 0.5f);
    k.w.pad.Button(4, true);
    k.Frame();
    MATH_tdst_Vector move{}, look{};
    AI_EvalFunc_INOGetStick0_C(0, &move);
    AI_EvalFunc_INOGetStick1_C(0, &look);
    const GlobalVars& g = k.G();
    // Guards the comparisons below: with a stick at rest, 0 would equal its own negation and prove
    // nothing.
    EXPECT_NE(move.x, 0.0f);
    // The Global keeps both sticks with x and y negated from what the input functions return.
    EXPECT_EQ(g.av_Stick0[0].x, -move.x);
    EXPECT_EQ(g.av_Stick0[0].y, -move.y);
    EXPECT_EQ(g.av_Stick1[0].x, -look.x);
    EXPECT_EQ(g.av_Stick1[0].y, -look.y);
    const float pressed = AI_EvalFunc_TIMEGet_C();
    float t = -1.0f;
    Global_fn_fGetButtonPressTime(k.global, &t, 0, 4);
    EXPECT_EQ(t, pressed);
    k.Frame();
    Global_fn_fGetButtonPressTime(k.global, &t, 0, 4);
    EXPECT_EQ(t, pressed) << "held: the press keeps its time";
    k.w.pad.Button(4, false);
    k.Frame();
    EXPECT_EQ(g.af_ReleaseTime[0][4], AI_EvalFunc_TIMEGet_C());
    // The output still holds the press time from the call above, so the 0 shows that an index out
    // of range writes a result.
    Global_fn_fGetButtonPressTime(k.global, &t, 0, 16);
    EXPECT_EQ(t, 0.0f) << "no button 16";
}

TEST(FlowGlobal, AStickBeyondLengthOneIsCutToOne)
{
    World k;
    // Length about 1.414 before the cut; scaled to length one, each axis is left at about 0.707.
    k.w.pad.Stick(1.0f, 1.0f);
    k.Frame();
    const GlobalVars& g = k.G();
    const MATH_tdst_Vector s = g.av_Stick0[0];
    EXPECT_NEAR(std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z), 1.0f, 1e-5f);
    EXPECT_EQ(g.af_Stick0Len[0], 1.0f);
}

TEST(FlowGlobal, AfterAResetAHeldButtonKeepsFlushingUntilReleased)
{
    World k;
    k.w.pad.Button(2, true);
    k.Frame();
    Global_fnv_ResetActorStates(k.global);
    // The button has been down since before the reset, so the flush must outlast all three frames.
    for (int f = 0; f < 3; ++f)
    {
        k.Frame();
        EXPECT_EQ(k.G().b_FlushInput, 1) << f;
        EXPECT_EQ(k.G().af_PressTime[0][2], 0.0f) << "the held button never reaches the game";
    }
    k.w.pad.Button(2, false);
    // The limit of five frames makes a flush that never ends fail the check below instead of
    // hanging the run.
    int frames = 0;
    while (k.G().b_FlushInput && frames < 5)
    {
        k.Frame();
        ++frames;
    }
    EXPECT_EQ(k.G().b_FlushInput, 0) << "the flush ends once the buttons are idle";
}
}  // namespace
