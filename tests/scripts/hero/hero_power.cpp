// The timed power in the fight arena, started as the combat behaviour starts
// it (full gauges, the power button in the guard): the power stance, its
// end after 15 s or by input 1, and the power strike's dash at an enemy.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <cmath>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/objects/BreakableProcs.h"
#include "scripts/enemies/soldier/VeshManVars.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/support/ObjectsWorld.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/support/HeroWorld.h"
#include "hero_fight_arena.h"

using namespace hero;
using namespace fighttest;

namespace
{
constexpr int32_t kFullGauges[4] = {3, 3, 6, 6};
const std::vector<contentkit::HeroAction> kPowerActions{{527, 60, 1}, {528}, {531}, {532}};

/// The arena's hero in the timed power (state 23), the enemies at the
/// positions given, the first the opponent.
struct PowerArena : Arena
{
    /// dress: more content before the world loads (the registry and the
    /// rewind manager are always there).
    /// real: a real soldier, then the opponent in place of the first enemy.
    explicit PowerArena(std::vector<MATH_tdst_Vector> at, const std::function<void(HeroWorld&)>& dress = {},
                        const std::optional<RealSoldier>& real = std::nullopt)
        : Arena(std::move(at), {}, kFullGauges, kPowerActions, {}, [&](HeroWorld& w) {
              objectstest::AddManagers(w);
              if (dress) dress(w);
          }, real)
    {
        EnterCombat(real ? Soldier() : enemies[0]);
        w->pad.Button(5, true);
        Frames(2);
        Press(4);
        w->pad.Button(5, false);
        Frames(1);
    }
};

constexpr uint32_t kBreakableKeys[2] = {0x0d00f0a0u, 0x0d00f0a1u};

MATH_tdst_Vector Pos(OBJ_tdst_GameObject* o)
{
    MATH_tdst_Vector p;
    AI_EvalFunc_OBJGetPos_C(o, &p);
    return p;
}

TEST(HeroTimedPower, ThePowerStanceLastsFifteenSecondsThenCombatResumes)
{
    PowerArena a({Ahead(3.0f)});
    ASSERT_EQ(a.V().Get(mi_BhvState), 23);
    ASSERT_EQ(a.TrackKey(2), 0x33000f7eu);
    EXPECT_EQ(a.Action(), 528) << "the start action is replaced by the stance at once";
    OBJ_tdst_GameObject* fights = a.w->Other(kFightManager);
    EXPECT_EQ(Fight_Manager_fnb_IsFightSuspended(fights), 1) << "the enemies hold their attacks";
    const float start = float(a.V().Get(mi_PowerStartTime));
    for (int i = 0; i < 400 && AI_EvalFunc_TIMEGet_C() < start + 14.5f; ++i) a.w->Frame(0.25f);
    ASSERT_GE(AI_EvalFunc_TIMEGet_C(), start + 14.5f);
    EXPECT_EQ(a.V().Get(mi_BhvState), 23);
    EXPECT_EQ(a.Action(), 528);
    a.w->Frame(0.25f);
    a.w->Frame(0.25f);
    a.w->Frame(0.25f);
    EXPECT_EQ(a.V().Get(mi_BhvState), 10);
    EXPECT_EQ(a.Action(), 527);
    EXPECT_EQ(a.TrackKey(2), 0x057ccb4du);
    EXPECT_EQ(Fight_Manager_fnb_IsFightSuspended(fights), 0) << "the power is off";
    const float window = objectstest::VcrOf(*a.w).Get(encounters::vcr::mf_AvailableTime);
    EXPECT_GE(window, 0.5f) << "a rewind window of 1 s opened in these three frames of 0.25 s";
    EXPECT_LE(window, 1.0f);
}

TEST(HeroTimedPower, InputOneEndsThePowerEarly)
{
    PowerArena a({Ahead(3.0f)});
    a.Frames(10);
    ASSERT_EQ(a.V().Get(mi_BhvState), 23);
    a.Press(1);
    EXPECT_EQ(a.V().Get(mi_BhvState), 10);
    EXPECT_EQ(a.Action(), 527);
}

TEST(HeroTimedPower, TakingControlWithValue1LeavesThePowerForTheAttackStance)
{
    PowerArena a({Ahead(3.0f)});
    a.Frames(10);
    ASSERT_EQ(a.V().Get(mi_BhvState), 23);
    AI_tdst_Message m{};
    m.ul_Sender = AI_ObjectToValue(a.w->caster);
    m.l_Id = 7;
    m.l_Int1 = 2;  // take control
    m.l_Int2 = 1;  // and leave the power attacking
    AI_EvalFunc_MSGSend_C(a.w->hero, &m);
    a.Frames(1);
    Vars v = a.V();
    EXPECT_EQ(v.Get(mi_BhvState), 10);
    EXPECT_EQ(a.Action(), 527);
    EXPECT_EQ(a.TrackKey(2), 0x057ccb4du);
    EXPECT_EQ(v.Get(mi_ControlLockCount), 0) << "value 1 takes no lock";
    EXPECT_EQ(v.Get(b_ControlsEnabled), 0);
    a.Frames(1);
    EXPECT_EQ(a.Action(), 527) << "a frame later still attacking";
    EXPECT_EQ(v.Get(mi_BhvState), 10);
}

TEST(HeroPowerStrike, TheOpponentIsStruckOnlyWithinTwoMetresWithoutTheStick)
{
    // The opponent is a real soldier with the freeze effect, frozen by the
    // hero's power; then it plays the case's behaviour (-1: none, it keeps
    // its idle, status 8192): the shatter's status 256 or the dying's 64.
    struct Case
    {
        float distance;
        int32_t plays, status;
        bool struck;
        int32_t action;
    };
    for (const Case c : {Case{2.5f, -1, 8192, false, 528}, Case{1.5f, -1, 8192, true, 531},
                         Case{1.5f, 95, 256, true, 532}, Case{1.5f, 90, 64, false, 528}})
    {
        SCOPED_TRACE(testing::Message() << c.distance << " m, status " << c.status);
        PowerArena a({}, {}, Arena::RealSoldier{Ahead(c.distance), [](contentkit::EnemyModel& m) {
                                                    m.Set(enemy::soldier::b_FreezeEffect, 1);
                                                }});
        OBJ_tdst_GameObject* s = a.Soldier();
        const enemy::soldier::Vars sv(AI_InstanceOfObject(s));
        // It takes its idle, whose track checks the suspension each frame:
        // within the power's reach it freezes.
        a.soldier->Plays(0);
        a.Frames(20);  // past the 0.3 s after the last gait change
        ASSERT_EQ(sv.Get(enemy::soldier::b_Frozen), 1) << "the power froze it";
        if (c.plays >= 0) a.soldier->Plays(c.plays);
        OBJ_tdst_GameObject* fm = a.w->Other(kFightManager);
        ASSERT_EQ(Fight_Manager_fni_GetActorCombatStatus(fm, s), c.status);
        a.Press(2);
        EXPECT_EQ(sv.Get(enemy::soldier::b_WasHurt), c.struck ? 1 : 0) << "the blow reached it";
        EXPECT_EQ(a.Action(), c.action);
        const MATH_tdst_Vector p = Pos(a.w->hero);
        if (!c.struck)
        {
            EXPECT_NEAR(p.y, 0.0f, 1e-4f) << "the hero stays where it was";
            continue;
        }
        EXPECT_NEAR(p.y, -(c.distance - 1.25f), 1e-4f) << "1.25 m short of the target";
        EXPECT_NEAR(p.z, 0.2f, 1e-4f) << "on the ground found below";
        EXPECT_EQ(a.Opponent(), c.status == 256 ? nullptr : s);
        EXPECT_FLOAT_EQ(a.V().Get(mf_PowerGlow), 1.0f);
    }
}

TEST(HeroPowerStrike, AnotherPressWithinThreeTenthsOfASecondOfAStrikeDoesNothing)
{
    PowerArena a({Ahead(1.5f)});
    a.Frames(20);
    ClearHurts(a);
    a.Press(2);
    ASSERT_EQ(HurtsOn(a.enemies[0]).size(), 1u);
    const float struck = a.V().Get(mf_GaitChangeTime);
    // This tap falls inside the half second the attack input holds after
    // the first one, so the pad shows no new press either: after a strike
    // the 0.3 s rule is always covered by that hold.
    a.Frames(2);
    a.Press(2);
    ASSERT_LT(AI_EvalFunc_TIMEGet_C() - struck, 0.3f);
    EXPECT_EQ(HurtsOn(a.enemies[0]).size(), 1u);
    EXPECT_FLOAT_EQ(a.V().Get(mf_GaitChangeTime), struck);
}

TEST(HeroPowerStrike, APressOnceTheAttackInputsLatchIsOverStrikesAgain)
{
    // The attack input holds for half a second after a tap (and reads
    // released for a frame after it when let go inside it): the next press
    // that shows comes after that, past the 0.3 s after the strike.
    PowerArena a({Ahead(1.5f)});
    a.Frames(20);
    ClearHurts(a);
    a.Press(2);
    ASSERT_EQ(HurtsOn(a.enemies[0]).size(), 1u);
    const float struck = a.V().Get(mf_GaitChangeTime);
    a.Frames(2);
    a.Press(2);
    ASSERT_EQ(HurtsOn(a.enemies[0]).size(), 1u) << "within 0.3 s";
    a.Frames(20);
    a.Press(2);
    EXPECT_EQ(HurtsOn(a.enemies[0]).size(), 1u) << "0.4 s after the first tap: still held";
    a.Frames(10);
    a.Press(2);
    EXPECT_GT(AI_EvalFunc_TIMEGet_C() - struck, 0.5f);
    EXPECT_EQ(HurtsOn(a.enemies[0]).size(), 2u) << "a new press after the latch";
    EXPECT_EQ(a.Action(), 531);
    EXPECT_GT(a.V().Get(mf_GaitChangeTime), struck) << "the second strike's stamp";
}

TEST(HeroPowerStrike, TheStickAimsFarButNeedsGroundAtTheLanding)
{
    // The floor ends 20 m away: an enemy 25 m ahead has no ground under the
    // landing point.
    for (const float far : {10.0f, 25.0f})
    {
        // The opponent aside, out of the line of sight to the far one.
        // Two breakables in the registry: on the dash's way and past its landing.
        PowerArena a({{2.0f, -5.0f, 0}, Ahead(far)}, [](HeroWorld& w) {
            for (float y : {-8.0f, -9.75f})
            {
                const uint32_t i = y < -9.0f;
                HeroWorld::WordObject b =
                    objectstest::BreakableWordObject(kBreakableKeys[i], 0x0d00f0b0u + i, {0, y, 0.15f});
                b.box = {-0.25f, -0.25f, -0.15f, 0.25f, 0.25f, 0.35f};
                w.wordObjects.push_back(b);
            }
        });
        for (uint32_t key : kBreakableKeys)
            IO_Manager_fnv_AddObject(a.w->Other(objectstest::kIoManagerKey), 10, a.w->Other(key));
        SightCamera camera;
        a.Frames(20);
        a.Best(a.enemies[1]);
        a.w->pad.Stick(0, 1);
        a.Frames(2);
        ClearHurts(a);
        a.Best(a.enemies[1]);
        a.Press(2);
        const MATH_tdst_Vector p = Pos(a.w->hero);
        if (far > 20.0f)
        {
            EXPECT_EQ(HurtsOn(a.enemies[1]).size(), 0u);
            EXPECT_NEAR(p.y, 0.0f, 1e-3f);
            continue;
        }
        EXPECT_NEAR(p.y, -8.75f, 1e-3f);
        EXPECT_EQ(a.Opponent(), a.enemies[1]);
        EXPECT_EQ(HurtsOn(a.enemies[1]).size(), 1u) << "struck at the landing";
        int32_t broken[2] = {-1, -1};
        for (int i = 0; i < 2; ++i) IO_Breakable_fnv_IsBroken(a.w->Other(kBreakableKeys[i]), &broken[i]);
        EXPECT_EQ(broken[0], 1) << "the dash's segment breaks what lies on its way";
        EXPECT_EQ(broken[1], 0) << "the segment ends at the landing";
    }
}
}  // namespace
