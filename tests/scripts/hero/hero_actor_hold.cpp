// The hold of an actor in the fight arena, reached as a fight reaches it:
// the opponent's strike countered after an attack (action 591, sub-state
// 1143): the actor's answer to the hold, its notices, the hold completed
// with a power pickup or broken by distance, and the pickups' gauges loaded
// from a saved state.

#include <gtest/gtest.h>

#include <vector>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/enemies/soldier/VeshManVars.h"
#include "scripts/support/InterfaceLog.h"
#include "scripts/support/HeroWorld.h"
#include "hero_fight_arena.h"
#include "hero_tone_bank.h"

using namespace hero;
using namespace fighttest;


namespace
{
constexpr uint32_t kHoldKey = 0x0a000529u, kCombatKey = 0x057ccb4du;
constexpr uint32_t kHoldSound = 0xf00300edu, kBrokenSound = 0xf003010au;

/// Frames as the engine runs them: the animation steps (actions play and
/// end), the AI pass, the collision steps.
void ActorHoldPlay(Arena& a, int n)
{
    for (int i = 0; i < n; ++i)
    {
        a.w->Animate();
        a.w->Frame(kFrame);
        a.w->Collide();
    }
}

/// The soldier's hold bits (sliced 0x8000, held 0x40000): both set while
/// the hero's counter hold has it.
int32_t HoldBits(OBJ_tdst_GameObject* soldier)
{
    return enemy::soldier::Vars(AI_InstanceOfObject(soldier)).Get(enemy::soldier::i_StateFlags) & 0x48000;
}

int32_t LifeOf(OBJ_tdst_GameObject* soldier)
{
    return enemy::soldier::Vars(AI_InstanceOfObject(soldier)).Get(enemy::soldier::i_Life);
}

/// The interface's log of the arena that runs.
flowtest::InterfaceLog* g_Told = nullptr;

/// The kinds the game interface was told of since the last ClearCalls.
std::vector<int32_t> InterfaceEvents()
{
    return g_Told ? g_Told->notices : std::vector<int32_t>{};
}

void ClearCalls()
{
    if (g_Told) g_Told->Clear();
}

/// The game interface in the arena's world.
void WithInterface(HeroWorld& w)
{
    w.wordObjects.push_back(flowtest::InterfaceWordObject());
}

/// What the interface is told while the arena lives.
struct Told
{
    Told() { g_Told = &log; }
    ~Told() { g_Told = nullptr; }
    flowtest::InterfaceLog log;
};

constexpr int32_t kGauges[4] = {1, 3, 2, 4};  ///< tanks, their maximum, points, their maximum

/// The counter window after the first combo attack, the counter's hold
/// played once (a grip of 6 frames not to be cut short, then 40 frames of
/// holding), the recoil 594.
std::vector<contentkit::HeroAction> HoldActions()
{
    return {{598, 60, 1 | 32 | 128, 1024}, {591, 6, 1, 0, false, {{40, 0}}}, {594, 30}};
}

/// The hero with the gauges of a saved state, its opponent a real soldier
/// 2 m ahead, the soldier's strike countered after an attack: the hold
/// starts. The soldier takes the counter's hold (interaction 7) when it
/// desintegrates on death and may play its held action 96; else it refuses.
struct HoldArena : Told, Arena
{
    explicit HoldArena(bool takes)
        : Arena({}, {}, kGauges, HoldActions(), {}, WithInterface,
                RealSoldier{Ahead(2.0f),
                            [takes](contentkit::EnemyModel& m) {
                                m.Set(enemy::soldier::f_DesintegrateOnDeath, takes ? 1.0f : 0.0f);
                                m.Set(enemy::soldier::b_Action96Allowed, 1);
                            },
                            false,
                            {{96}}})
    {
        EnterCombat(Soldier());
        Press(2);
        ClearCalls();
        life = LifeOf(Soldier());
        AI_tdst_Message m{};
        m.ul_Sender = AI_ObjectToValue(Soldier());
        m.l_Id = 1;
        m.l_Int1 = 4 | 1 << 4 | 1 << 12;  // a melee blow from the front
        m.f_Float1 = 10.0f;
        AI_EvalFunc_MSGSend_C(w->hero, &m);
        ActorHoldPlay(*this, 1);
    }
    int32_t life = 0;  ///< the soldier's before the hold
    void MoveActor(const MATH_tdst_Vector& by)
    {
        MATH_tdst_Vector p;
        AI_EvalFunc_OBJGetPos_C(w->hero, &p);
        p = {p.x + by.x, p.y + by.y, p.z + by.z};
        AI_EvalFunc_OBJSetPos_C(Soldier(), &p);
    }
    /// Frames until the fight behaviour is back, at most n.
    void UntilCombat(int n = 300)
    {
        for (int i = 0; i < n && TrackKey(2) != kCombatKey; ++i) ActorHoldPlay(*this, 1);
    }
};


TEST(HeroActorHold, TheCountersHoldCompletesWithAPowerPickupAndTheStanceAfter)
{
    HoldArena a(true);
    ASSERT_EQ(a.TrackKey(2), kHoldKey) << "the counter's hold";
    ASSERT_EQ(a.Leading(), 591);
    // The counter's hold accepted (7): the soldier is held and sliced.
    for (int i = 0; i < 150 && a.V().Get(i_SubState) != 1144; ++i) ActorHoldPlay(a, 1);
    ASSERT_EQ(a.V().Get(i_SubState), 1144);
    EXPECT_EQ(HoldBits(a.Soldier()), 0x48000);
    EXPECT_EQ(LifeOf(a.Soldier()), a.life);
    a.UntilCombat();
    ASSERT_EQ(a.TrackKey(2), kCombatKey);
    // 0.3 s into it (12) its life is taken; the hold completed (10) lets it go.
    EXPECT_EQ(LifeOf(a.Soldier()), 0);
    EXPECT_EQ(HoldBits(a.Soldier()), 0);
    Vars v = a.V();
    EXPECT_EQ(v.Get(i_PowerTanks), 2) << "the pickup fills a tank";
    EXPECT_EQ(InterfaceEvents(), (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(v.Get(i_SubState), 1106);
    EXPECT_EQ(a.Action(), 450);
    EXPECT_EQ(v.Get(i_AttackStep), -1);
    EXPECT_FLOAT_EQ(v.Get(f_AttackValue), 15.0f);
    EXPECT_FLOAT_EQ(v.Get(f_HoldEndTime), AI_EvalFunc_TIMEGet_C());
    EXPECT_EQ(v.Get(f_HoldPulseTime), -1.0f) << "the 0.3 s notice was sent";
}

TEST(HeroActorHold, ARefusedCounterHoldRecoilsWithAttack594AndNeverHolds)
{
    HoldArena a(false);
    for (int i = 0; i < 150 && a.Leading() != 594; ++i)
    {
        ASSERT_NE(a.V().Get(i_SubState), 1144) << "frame " << i;
        ActorHoldPlay(a, 1);
    }
    EXPECT_EQ(a.Leading(), 594);
    EXPECT_EQ(a.V().Get(i_SubState), 1139) << "the recoil";
    EXPECT_EQ(a.TrackKey(2), kCombatKey);
    EXPECT_EQ(HoldBits(a.Soldier()), 0) << "the soldier refused the hold (7)";
    EXPECT_EQ(LifeOf(a.Soldier()), a.life);
    EXPECT_EQ(a.V().Get(i_PowerTanks), 1);
}

TEST(HeroActorHold, TheHoldBreaksWhenTheActorIsBeyondFourMetresOrOneMetreUp)
{
    struct Case
    {
        MATH_tdst_Vector at;
        bool breaks;
    };
    const Case cases[] = {
        {{0, -4.0f, 0}, false},
        {{0, -4.01f, 0}, true},
        {{2.4f, -3.2f, 0}, false},  // 4.0 m on the ground plane
        {{0, -2.0f, 1.0f}, false},
        {{0, -2.0f, 1.01f}, true},
        {{0, -2.0f, -1.01f}, true},
    };
    for (const Case& c : cases)
    {
        HoldArena a(true);
        for (int i = 0; i < 150 && a.V().Get(i_SubState) != 1144; ++i) ActorHoldPlay(a, 1);
        ASSERT_EQ(a.V().Get(i_SubState), 1144);
        ASSERT_EQ(HoldBits(a.Soldier()), 0x48000);
        ClearCalls();
        a.MoveActor(c.at);
        ActorHoldPlay(a, 1);
        const bool broken = a.TrackKey(2) == kCombatKey;
        EXPECT_EQ(broken, c.breaks) << c.at.x << " " << c.at.y << " " << c.at.z;
        // Broken off (8), the sliced soldier is finished and let go.
        EXPECT_EQ(HoldBits(a.Soldier()), broken ? 0 : 0x48000) << c.at.x << " " << c.at.y << " " << c.at.z;
        if (!broken) continue;
        EXPECT_EQ(a.V().Get(i_PowerTanks), 1) << "no pickup";
        EXPECT_EQ(a.V().Get(i_SubState), 1106);
    }
}

/// The hold's sounds played by the game's sound on a loopback output.
class HeroActorHoldSounds : public herotest::ToneRoad
{
};

TEST_F(HeroActorHoldSounds, TheHoldPlaysItsSoundOnceAndItsBreakTheBrokenOffSound)
{
    StartTones({kHoldSound, kBrokenSound});
    {
        // Refused: neither sound.
        const herotest::Started refused;
        HoldArena a(false);
        for (int i = 0; i < 150 && a.Leading() != 594; ++i) ActorHoldPlay(a, 1);
        ASSERT_EQ(a.Leading(), 594);
        EXPECT_EQ(refused.Count(), 0u);
    }
    {
        // Completed: the hold's sound once, never the broken-off one.
        const herotest::Started completed;
        HoldArena a(true);
        a.UntilCombat();
        ASSERT_EQ(a.V().Get(i_SubState), 1106);
        EXPECT_EQ(completed.Count(), 1u);
        EXPECT_EQ(completed.LastEffect(), kHoldSound);
    }
    // Broken by distance: the broken-off sound in the frame it breaks.
    HoldArena a(true);
    for (int i = 0; i < 150 && a.V().Get(i_SubState) != 1144; ++i) ActorHoldPlay(a, 1);
    ASSERT_EQ(a.V().Get(i_SubState), 1144);
    a.MoveActor({0, -4.01f, 0});
    const herotest::Started broken;
    ActorHoldPlay(a, 1);
    ASSERT_EQ(a.TrackKey(2), kCombatKey);
    EXPECT_EQ(broken.Count(), 1u);
    EXPECT_EQ(broken.LastEffect(), kBrokenSound);
}

// ---------------------------------------------------------------- power pickups

/// The hero of a saved state with these gauges and pickup count (loaded
/// again as the set-up loads it).
struct PickupArena : Told, Arena
{
    PickupArena(const int32_t gauges[4], int32_t count) : Arena({}, {}, gauges, {}, {}, WithInterface)
    {
        {
            AI2C_ScopedTarget scope(w->hero);
            AI_EvalFunc_FACTInitKey_C(int32_t(kFactoryKey));
            AI_EvalFunc_FACTSetValue_C(0, 100);
            AI_EvalFunc_FACTSetValue_C(1, 100);
            AI_EvalFunc_FACTSetValue_C(
                2, gauges[0] << 3 | gauges[1] << 7 | gauges[2] << 11 | gauges[3] << 16 | count << 21);
            AI_EvalFunc_FACTSetValue_C(3, 0);
        }
        Kaelor_fn_LoadSavedValues(w->hero);
        ClearCalls();
    }
};

TEST(HeroPowerPickup, ATankFirstThenAPointWhenTheTanksAreFull)
{
    struct Case
    {
        int32_t gauges[4];
        int32_t tanks, points, event;
    };
    const Case cases[] = {
        {{1, 3, 2, 4}, 2, 2, 4},
        {{3, 3, 2, 4}, 3, 3, 8},
        {{3, 3, 4, 4}, 3, 4, 8},  // the points stay at their maximum
        {{4, 3, 2, 4}, 4, 2, -1}, // more tanks than the maximum: neither
    };
    for (const Case& c : cases)
    {
        PickupArena a(c.gauges, 0);
        Kaelor_fnv_AddPowerPickup(a.w->hero);
        Vars v = a.V();
        EXPECT_EQ(v.Get(i_PowerTanks), c.tanks) << c.gauges[0];
        EXPECT_EQ(v.Get(i_PowerPoints), c.points) << c.gauges[0];
        const std::vector<int32_t> events = InterfaceEvents();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front() == c.event, c.event != -1) << c.gauges[0];
        EXPECT_EQ(events.back(), 5) << "counted: the points' maximum is below twice the tanks";
        EXPECT_EQ(v.Get(i_PickupCount), 1);
    }
}

TEST(HeroPowerPickup, TheSixteenthCountedPickupRaisesThePointsMaximumAndRefills)
{
    PickupArena a(kGauges, 0);
    for (int i = 0; i < 15; ++i) Kaelor_fnv_AddPowerPickup(a.w->hero);
    Vars v = a.V();
    EXPECT_EQ(v.Get(i_PickupCount), 15);
    EXPECT_EQ(v.Get(i_PowerPointsMax), 4) << "the fifteenth only reports";
    EXPECT_EQ(InterfaceEvents().back(), 5);
    Kaelor_fnv_AddPowerPickup(a.w->hero);
    EXPECT_EQ(v.Get(i_PickupCount), 0);
    EXPECT_EQ(v.Get(i_PowerPointsMax), 6);
    EXPECT_EQ(v.Get(i_PowerPoints), 6);
    EXPECT_EQ(InterfaceEvents().back(), 6);
    // Twice the tanks: pickups no longer count.
    ClearCalls();
    Kaelor_fnv_AddPowerPickup(a.w->hero);
    EXPECT_EQ(v.Get(i_PickupCount), 0);
    EXPECT_EQ(v.Get(i_PowerPointsMax), 6);
    EXPECT_EQ(InterfaceEvents(), (std::vector<int32_t>{8}));
}

TEST(HeroPowerPickup, TheRaiseStopsAtTwiceTheTanksAndASavedCountPastSixteenStillRaises)
{
    const int32_t odd[4] = {3, 3, 5, 5};  // an odd maximum: 5 / 2 = 2 is below 3
    PickupArena a(odd, 20);
    Kaelor_fnv_AddPowerPickup(a.w->hero);
    Vars v = a.V();
    EXPECT_EQ(v.Get(i_PickupCount), 0);
    EXPECT_EQ(v.Get(i_PowerPointsMax), 6) << "5 + 2 capped at 2 x 3";
    EXPECT_EQ(v.Get(i_PowerPoints), 6);
    EXPECT_EQ(InterfaceEvents().back(), 6);
}
}  // namespace
