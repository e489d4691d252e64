// Collapsing floors on the encounter kit world: slabs under the hero, over
// ground 3 m down and over a pit; the warning, the shaking, the fall and
// the saved groups.

#include <gtest/gtest.h>

#include "ai/AIfactory.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "contentkit/TrapWriter.h"
#include "scripts/encounters/objects/CollapsingFloorProcs.h"
#include "scripts/encounters/objects/CollapsingFloorVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/objects/IOtrace.h"
#include "scripts/support/EncounterWorld.h"
#include "scripts/support/EnemyWorld.h"

namespace collapsing_floor_test
{
using namespace objects::floor;
using encountertest::EncounterWorld;
using encountertest::V;

// kAside lies 1.5 m to the side of kOverGround, and kUnderHero2 is 0.3 m from kUnderHero, close
// enough that the hero stands on both slabs at once.
constexpr V kUnderHero{0, 0, 0}, kOverGround{2, 0, 0}, kOverPit{4, 0, 0}, kAside{2, 1.5f, 0}, kUnderHero2{0, 0.3f, 0};

// One floor object in a loaded encounter world; the outer vector holds the groups, the inner ones
// the positions of each group's slabs.
struct FloorWorld
{
    // The model is taken by value because mb_Active is set in it, and that has to happen before
    // AddFloor and Load use it. The floor's pointer is looked up by index once Load has run.
    FloorWorld(const std::vector<std::vector<V>>& groups, contentkit::EnemyModel m = contentkit::CollapsingFloorModel(),
               bool active = true)
    {
        m.Set(mb_Active, active ? 1 : 0);
        index = w.AddFloor(m, groups);
        w.Load();
        floor = w.e.others.at(index);
    }
    Vars F() const { return Vars(AI_InstanceOfObject(floor)); }
    // The state is the low ten bits of the group's word, so the mask keeps higher bits out of the
    // comparisons. The tests read 1 as armed, 4 as shaking and 128 as landed.
    int32_t State(int32_t g) const { return F().Get(mai_GroupWord, g) & 0x3ff; }
    float Z(size_t g, size_t j = 0) const { return enemy::PosOf(w.SlabOf(g, j)).z; }
    EncounterWorld w;
    size_t index = 0;
    OBJ_tdst_GameObject* floor = nullptr;
};

TEST(CollapsingFloor, TheHeroOnAnArmedGroupIsWarnedOnceItShakesAndFallsOntoTheGroundItsRayFound)
{
    enemytest::LogCapture log;
    objects::IO_SetTrace(true);
    FloorWorld f({{kUnderHero}, {kOverGround}});
    EXPECT_EQ(f.F().Get(mi_GroupsInUse), 2);
    f.w.Frame();
    f.w.Frame();
    EXPECT_EQ(f.State(0), 4) << "shaking";
    EXPECT_EQ(f.State(1), 1) << "nobody on it";
    // The clock starts when the shaking has already begun, so the limit checked below is the
    // shaking time of 1.0 plus two frames of slack.
    const float start = AI_EvalFunc_TIMEGet_C();
    float lowest = f.Z(0), highest = f.Z(0);
    // The 3 s cap ends the loop if the group never leaves state 4; the time check after it then
    // fails instead of the test hanging.
    while (f.State(0) == 4 && AI_EvalFunc_TIMEGet_C() - start < 3.0f)
    {
        f.w.Frame();
        lowest = std::min(lowest, f.Z(0));
        highest = std::max(highest, f.Z(0));
    }
    // The kit hero's collision with the slab moves him on and off its top
    // while it shakes: it falls when he leaves it, at the latest after the
    // shaking time.
    EXPECT_LE(AI_EvalFunc_TIMEGet_C() - start, 1.0f + 2.0f * herotest::kFrame);
    EXPECT_GT(highest - lowest, 0.01f) << "the slab shook";
    for (int i = 0; i < 200 && f.State(0) != 128; ++i) f.w.Frame();
    EXPECT_EQ(f.State(0), 128);
    EXPECT_NEAR(f.Z(0), -3.0f, 1e-3f) << "on the ground its ray found";
    // The trace switch belongs to no world, so it is turned off here or it would stay on for later
    // tests. The checks above are all EXPECTs, which let a failing run still reach this line.
    objects::IO_SetTrace(false);
    EXPECT_EQ(log.Count("sends 2/700"), 1u) << "warned once";
}

TEST(CollapsingFloor, Message110DropsEveryArmedGroupAndAGroupNobodyStandsOnFallsAtOnce)
{
    // The floor starts inactive, so the armed groups stay at 1 until message 110 drops them.
    FloorWorld f({{kOverGround}, {kAside}}, contentkit::CollapsingFloorModel(), false);
    f.w.Frame();
    EXPECT_EQ(f.State(0), 1);
    EXPECT_EQ(f.State(1), 1);
    AI_EvalFunc_MSGSendId_C(f.floor, 110, 0);
    f.w.Frame();
    f.w.Frame();
    f.w.Frame();
    EXPECT_GE(f.State(0), 8) << "no shaking without an actor on it";
    EXPECT_GE(f.State(1), 8);
    for (int i = 0; i < 200 && (f.State(0) != 128 || f.State(1) != 128); ++i) f.w.Frame();
    EXPECT_EQ(f.State(0), 128);
    EXPECT_EQ(f.State(1), 128);
}

TEST(CollapsingFloor, ASlabOverAPitFallsOneHundredTwentyEightAndNeverRises)
{
    FloorWorld f({{kOverPit}}, contentkit::CollapsingFloorModel(), false);
    const float top = f.Z(0);
    AI_EvalFunc_MSGSendId_C(f.floor, 110, 0);
    // The height is followed from the first frame but compared from state 16 on, so movement
    // before the fall does not count as rising.
    float last = top;
    for (int i = 0; i < 2000 && f.State(0) != 128; ++i)
    {
        f.w.Frame();
        if (f.State(0) >= 16)
        {
            EXPECT_LE(f.Z(0), last + 1e-6f) << "frame " << i;
        }
        last = f.Z(0);
    }
    EXPECT_EQ(f.State(0), 128);
    EXPECT_NEAR(f.Z(0), top - 128.0f, 1e-3f);
}

// Each landed group sets the bit of its own index: groups 0 and 2 give 1 + 4 = 5, and bit 1 stays
// clear for group 1.
TEST(CollapsingFloor, GroupsZeroAndTwoOfThreeFallenAreSavedAsFiveAndRestoredOntoTheirLandingPoints)
{
    // Groups 0 and 2 lie under the hero; group 1 aside.
    contentkit::EnemyModel m = contentkit::CollapsingFloorModel();
    m.Set(mk_owner, 0x0b00f10f);
    FloorWorld f({{kUnderHero}, {kOverGround}, {kUnderHero2}}, m);
    for (int i = 0; i < 200 && (f.State(0) != 128 || f.State(2) != 128); ++i) f.w.Frame();
    ASSERT_EQ(f.State(0), 128);
    ASSERT_EQ(f.State(2), 128);
    EXPECT_EQ(f.State(1), 1);
    EXPECT_EQ(IO_CollapsingFloor_fni_SavedBits(f.floor), 5);
    AI_EvalFunc_MSGSendId_C(f.floor, 7, 1);
    f.w.Frame();
    {
        // The fact functions take no object argument; the scope makes the floor their target and
        // ends with the block.
        AI2C_ScopedTarget scope(f.floor);
        ASSERT_TRUE(AI_EvalFunc_FACTLoadKey_C(0x0b00f10f));
        EXPECT_EQ(AI_EvalFunc_FACTGetInteger_C(), 5);
    }
    // The restart: the slabs back at their places, the set-up runs again
    // and puts the saved groups on their landing points at once.
    for (size_t g = 0; g < 3; ++g)
    {
        const V p = g == 1 ? kOverGround : g == 0 ? kUnderHero : kUnderHero2;
        AI_EvalFunc_OBJSetPos_C(f.w.SlabOf(g, 0), &p);
    }
    AI_EvalFunc_FACTBackupAll_C();
    {
        AI2C_ScopedTarget scope(f.floor);
        // Set-up is called directly and no frame runs before the checks, so the saved groups must
        // reach z = -3 within this call, without shaking or falling again.
        IO_CollapsingFloor_Setup();
    }
    EXPECT_EQ(f.State(0), 128);
    EXPECT_EQ(f.State(2), 128);
    EXPECT_EQ(f.State(1), 1);
    EXPECT_NEAR(f.Z(0), -3.0f, 1e-3f);
    EXPECT_NEAR(f.Z(2), -3.0f, 1e-3f);
    EXPECT_NEAR(f.Z(1), 0.0f, 1e-3f);
}
}  // namespace collapsing_floor_test
