// The wall vault and the leap over an actor in the fight arena, started as
// the fight starts them (the jump button with the stick pushed): the wall
// found by the stick, the run to it, the drop without a jump press, the
// vault's rise toward the enemy, and the leap's meeting, carry and landing
// with or without a queued attack.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/enemies/soldier/VeshManVars.h"
#include "scripts/support/HeroWorld.h"
#include "hero_fight_arena.h"

using namespace hero;
using namespace fighttest;

namespace
{
constexpr uint32_t kLeapKey = 0x33000166u, kWallVaultKey = 0x33000f22u;

/// Frames as the engine runs them: the animation steps (actions play and
/// end), the AI pass, the collision steps (which move the objects by their
/// dynamics first: jumps fly).
void VaultPlay(Arena& a, int n)
{
    for (int i = 0; i < n; ++i)
    {
        a.w->Animate();
        a.w->Frame(kFrame);
        a.w->Collide();
    }
}

/// The input pressed for one played frame and let go before the next: the
/// frame's collision pass sees what the press started.
void PlayPress(Arena& a, int32_t input)
{
    a.w->pad.Button(input, true);
    VaultPlay(a, 1);
    a.w->pad.Button(input, false);
}

/// The code of the wall action's event track: event 267 with value 1 sent
/// to the hero itself (MSGSendId2 (2, 267, 1)), which switches its gravity
/// off while it clings to the wall.
std::vector<contentkit::TrackEvent::Node> GravityOffCode()
{
    constexpr uint8_t kConstant = 0x01, kFunction = 0x03, kEnd = 31;
    constexpr int16_t kInt = 0x21, kSendId2 = 0x1f83;
    return {{2, kInt, 0, kConstant}, {267, kInt, 0, kConstant}, {1, kInt, 0, kConstant}, {0, kSendId2, 0, kFunction},
            {0, 0, 0, kEnd}};
}

/// The walling, wall and vault actions short and played once, so that the
/// behaviours see them end; the vault from the wall (521) long enough for
/// the rise to reach its height. The wall action of row 0 (516) sends the
/// gravity-off event two frames in, unless withoutEvent.
std::vector<contentkit::HeroAction> VaultActions(bool withoutEvent = false)
{
    std::vector<contentkit::HeroAction> kit;
    for (uint16_t a = 484; a <= 499; ++a) kit.push_back({a, 12, 0, 0, false});
    for (uint16_t a = 512; a <= 524; ++a) kit.push_back({a, uint16_t(a == 521 ? 40 : 12), 0, 0, false});
    if (!withoutEvent)
    {
        kit[516 - 512 + 16].code = GravityOffCode();
        kit[516 - 512 + 16].codeFrame = 2;
    }
    for (uint16_t a : {59, 506, 507, 508}) kit.push_back({a, 12, 0, 0, false});
    return kit;
}

/// The kit with the more actions put over those of the same number.
std::vector<contentkit::HeroAction> WithActions(std::vector<contentkit::HeroAction> kit,
                                                const std::vector<contentkit::HeroAction>& more)
{
    for (const contentkit::HeroAction& a : more)
    {
        std::erase_if(kit, [&](const contentkit::HeroAction& b) { return b.number == a.number; });
        kit.push_back(a);
    }
    return kit;
}

MATH_tdst_Vector Pos(OBJ_tdst_GameObject* o)
{
    MATH_tdst_Vector p;
    AI_EvalFunc_OBJGetPos_C(o, &p);
    return p;
}

/// Frames (with collision) until the hero's sub-state is the one given, at
/// most n; true when it was reached.
bool FramesUntil(Arena& a, int32_t subState, int n = 120)
{
    for (int i = 0; i < n; ++i)
    {
        if (a.V().Get(mi_BhvSubState) == subState) return true;
        VaultPlay(a, 1);
    }
    return a.V().Get(mi_BhvSubState) == subState;
}

/// The jump button with the stick pushed (x, y) in combat.
void DirectedJump(Arena& a, float x, float y)
{
    a.w->pad.Stick(x, y);
    VaultPlay(a, 1);
    PlayPress(a, 0);
}

// ---------------------------------------------------------------- wall vault

/// A wall 1.5 m ahead, across the hero's sight.
HeroWorld::RoomBox WallAhead()
{
    return {{0, -1.5f, 0}, {-3, -0.5f, 0, 3, 0, 4}};
}

/// The same wall 1.5 m high: the hero sees an enemy standing beyond it.
HeroWorld::RoomBox LowWallAhead()
{
    return {{0, -1.5f, 0}, {-3, -0.5f, 0, 3, 0, 1.5f}};
}

TEST(HeroWallVault, AWallIsVaultedOnlyWhenTheStickPushesWithinFortyFiveDegreesOfItsNormal)
{
    struct Case
    {
        float degrees;
        bool vaults;
    };
    for (const Case c : {Case{0.0f, true}, Case{30.0f, true}, Case{50.0f, false}})
    {
        Arena a({Ahead(5.0f)}, {WallAhead()}, nullptr, VaultActions());
        SightCamera camera;
        a.EnterCombat(a.enemies[0]);
        const float r = c.degrees * 3.14159265f / 180.0f;
        DirectedJump(a, std::sin(r), std::cos(r));
        EXPECT_EQ(a.V().Get(mi_BhvState) == 22, c.vaults) << c.degrees;
        EXPECT_EQ(a.TrackKey(2) == kWallVaultKey, c.vaults) << c.degrees;
        if (!c.vaults) continue;
        EXPECT_EQ(a.V().Get(mi_BhvSubState), 2201) << c.degrees;
        EXPECT_EQ(a.Action(), 512) << c.degrees << ": the wall action of sector 1";
        // Sector 1 faces the wall along the (smoothed) stick.
        const MATH_tdst_Vector s = SightOf(a.w->hero);
        EXPECT_NEAR(s.x, -std::sin(r), 0.01f) << c.degrees;
        EXPECT_NEAR(s.y, -std::cos(r), 0.01f) << c.degrees;
    }
}

TEST(HeroWallVault, TheStickBackAtAWallBehindTurnsTheHeroAwayFromIt)
{
    HeroWorld::RoomBox behind{{0, 1.5f, 0}, {-3, 0, 0, 3, 0.5f, 4}};
    Arena a({Ahead(5.0f)}, {behind}, nullptr, VaultActions());
    SightCamera camera;
    a.EnterCombat(a.enemies[0]);
    DirectedJump(a, 0, -1);
    ASSERT_EQ(a.V().Get(mi_BhvState), 22);
    EXPECT_EQ(a.Action(), 513) << "the wall action of sector 2";
    const MATH_tdst_Vector s = SightOf(a.w->hero);
    EXPECT_NEAR(s.y, -1.0f, 1e-3f) << "the hero's back to the wall";
}

TEST(HeroWallVault, WithoutAJumpPressTheHeroDropsOffTheWall)
{
    Arena a({Ahead(5.0f)}, {WallAhead()}, nullptr, VaultActions());
    SightCamera camera;
    a.EnterCombat(a.enemies[0]);
    DirectedJump(a, 0, 1);
    a.w->pad.Stick(0, 0);
    ASSERT_TRUE(FramesUntil(a, 2202)) << "the wall is reached";
    EXPECT_EQ(a.Action(), 516);
    ASSERT_TRUE(FramesUntil(a, 1042)) << "off the wall into the air";
    EXPECT_EQ(a.V().Get(i_State), 4);
    EXPECT_EQ(a.Action(), 520);
}

/// The enemy 2 m ahead, its body (the arena's: of game material 54, behind
/// which the fight keeps its opponent) of the filter word, whose bit 0x20
/// tells the wall vault that it is no wall; the jump pressed with the stick
/// forward: the walling attack started at it.
struct LeapArena : Arena
{
    /// real: the enemy a real soldier (its body of the fighters' filter
    /// 0x20), else a kit fighter of the filter.
    explicit LeapArena(uint32_t filter = 0x20, bool real = false)
        : Arena(real ? std::vector<MATH_tdst_Vector>{} : std::vector<MATH_tdst_Vector>{Ahead(2.0f)}, {}, nullptr,
                VaultActions(), {},
                [filter, real](HeroWorld& w) {
                    if (!real) w.wordObjects.back().boxMaterialFlags = filter;
                },
                real ? std::optional<RealSoldier>(RealSoldier{Ahead(2.0f), {}}) : std::nullopt)
    {
        EnterCombat(Enemy());
        Best(Enemy());
        w->pad.Stick(0, 1);
        VaultPlay(*this, 1);
        Best(Enemy());
        PlayPress(*this, 0);
        w->pad.Stick(0, 0);
    }
    OBJ_tdst_GameObject* Enemy() const { return soldier ? Soldier() : enemies[0]; }
};

TEST(HeroWallVault, AnActorsBodyWhoseFilterHasBit0x20IsNoWallAndTheJumpLeapsOverTheActor)
{
    // The ray meets the body of the enemy 2 m ahead either way; only its
    // filter bit 0x20 keeps the wall vault from taking it as a wall.
    for (const uint32_t filter : {0x20u, 0u})
    {
        LeapArena a(filter);
        ASSERT_EQ(a.Opponent(), a.enemies[0]) << filter << ": kept behind material 54";
        EXPECT_EQ(a.V().Get(mi_BhvState), filter ? 16 : 22) << filter;
        EXPECT_EQ(a.V().Get(mi_BhvSubState), filter ? 1601 : 2201) << filter;
        EXPECT_EQ(a.TrackKey(2), filter ? kLeapKey : kWallVaultKey) << filter;
    }
}

/// The hero on the wall ahead with the enemy scripted as the best in front,
/// the jump pressed while it reaches the wall. On the wall the hero clings:
/// the wall action's event track sends event 267 with value 1, which
/// switches its gravity off.
struct VaultArena : Arena
{
    /// real: the enemy a real soldier, else a kit fighter.
    /// more: actions put over the vault's; dress: content given before the load.
    explicit VaultArena(MATH_tdst_Vector enemy, bool withoutEvent = false, bool real = false,
                        const std::vector<contentkit::HeroAction>& more = {},
                        const std::function<void(HeroWorld&)>& dress = {})
        : Arena(real ? std::vector<MATH_tdst_Vector>{} : std::vector<MATH_tdst_Vector>{enemy}, {LowWallAhead()},
                nullptr, WithActions(VaultActions(withoutEvent), more), {}, dress,
                real ? std::optional<RealSoldier>(RealSoldier{enemy,
                                                              [](contentkit::EnemyModel& m) {
                                                                  // No guard rhythm: it guards as it is told.
                                                                  m.Set(enemy::soldier::f_BlockBase, 0.0f);
                                                              }})
                     : std::nullopt)
    {
        EnterCombat(Enemy());
        DirectedJump(*this, 0, 1);
        w->pad.Stick(0, 0);
        VaultPlay(*this, 1);  // the jump let go
        Best(Enemy());
        PlayPress(*this, 0);
        for (int i = 0; i < 60 && V().Get(mi_BhvSubState) != 2202; ++i) VaultPlay(*this, 1);
        EXPECT_EQ(V().Get(mi_BhvSubState), 2202) << "the wall is reached";
    }
    bool GravityOff() const { return (AI_EvalFunc_DYNGetFlags_C(w->hero) & 0x40000) != 0; }
    OBJ_tdst_GameObject* Enemy() const { return soldier ? Soldier() : enemies[0]; }
};

TEST(HeroWallVault, TheWallActionsEventTrackSwitchesTheHerosGravityOffOnTheWall)
{
    for (const bool withoutEvent : {false, true})
    {
        VaultArena a({0, -3.0f, 0.7f}, withoutEvent);
        ASSERT_EQ(a.Action(), 516) << withoutEvent;
        EXPECT_FALSE(a.GravityOff()) << withoutEvent << ": the hero reaches the wall under gravity";
        // The event runs two frames into the wall action; its message is
        // read by the hero's next AI turn.
        VaultPlay(a, 4);
        ASSERT_EQ(a.V().Get(mi_BhvSubState), 2202) << withoutEvent << ": still on the wall";
        EXPECT_EQ(a.GravityOff(), !withoutEvent) << withoutEvent;
    }
}

TEST(HeroWallVault, TheVaultRisesAtThreeMetresASecondNeverPastTheEnemysHeight)
{
    VaultArena a({0, -3.0f, 0.7f}, false, true);
    const enemy::soldier::Vars soldier(AI_InstanceOfObject(a.Enemy()));
    ASSERT_EQ(soldier.Get(enemy::soldier::i_Behavior), -1) << "it stands without a behaviour of its own";
    ASSERT_TRUE(FramesUntil(a, 2203)) << "the vault from the wall";
    EXPECT_EQ(a.Action(), 521);
    const float height = a.V().Get(mf_VaultHeight);
    EXPECT_NEAR(height, 0.7f - a.V().Get(mv_FallStartPos).z + 0.5f, 1e-4f)
        << "the enemy's height above the hero where it vaulted, plus 0.5";
    // Told of the vault (9), the soldier evades: it takes its best action
    // (its knock, 150).
    EXPECT_EQ(soldier.Get(enemy::soldier::i_BehaviorId), 150) << "the soldier hears of the vault";
    float before = a.V().Get(mf_VaultRise);
    int rising = 0;
    while (a.V().Get(mi_BhvSubState) == 2203 && rising < 60)
    {
        // The AI pass moves the hero up by the rise; the collision steps
        // after it move it by its speed as they move every body.
        const float z = Pos(a.w->hero).z;
        a.w->Animate();
        a.w->Frame(kFrame);
        const float rise = a.V().Get(mf_VaultRise), nz = Pos(a.w->hero).z;
        a.w->Collide();
        if (a.V().Get(mi_BhvSubState) != 2203) break;
        EXPECT_LE(rise - before, 3.0f * kFrame + 1e-5f);
        EXPECT_LE(rise, height + 1e-6f);
        EXPECT_NEAR(nz - z, rise - before, 1e-4f) << "the hero moves up by the rise";
        before = rise, ++rising;
    }
    EXPECT_GT(rising, int(height / (3.0f * kFrame))) << "the rise took its time at 3 m/s";
    EXPECT_FLOAT_EQ(before, height) << "the rise reaches the height and stops there";
    // The vault goes on as the leap's landing.
    EXPECT_EQ(a.V().Get(mi_BhvState), 16);
    EXPECT_EQ(a.V().Get(mi_BhvSubState), 1603);
    EXPECT_EQ(a.Action(), 522);
    EXPECT_EQ(a.TrackKey(2), kLeapKey);
}

TEST(HeroWallVault, AnAttackQueuedDuringTheVaultBecomesTheJumpAttackOfItsLanding)
{
    for (const bool attack : {true, false})
    {
        VaultArena a({0, -3.0f, 0.7f});
        ASSERT_TRUE(FramesUntil(a, 2203));
        if (attack) PlayPress(a, 2);
        ASSERT_TRUE(FramesUntil(a, 1603)) << attack;
        EXPECT_EQ(a.V().Get(ai_AttackBuffer[0]), attack ? 2 : -1) << "queued during the rise";
        ASSERT_TRUE(FramesUntil(a, 1042)) << attack;
        EXPECT_EQ(a.V().Get(i_State), 4) << attack;
        EXPECT_EQ(a.Action(), attack ? 506 : 496) << attack;
        const MATH_tdst_Vector wanted = a.V().Get(v_WantedSight);
        EXPECT_TRUE(wanted.x == 0 && wanted.y == 0 && wanted.z == 0) << attack << ": no wanted sight in the air";
    }
}

TEST(HeroWallVault, ThePowerInputQueuedAfterTheJumpAttacksGivesItsLandingTheFinisherOnceTheSwordHasStruck)
{
    struct Case
    {
        const char* what;
        int32_t second;  ///< the input queued after the sword's, 0 for none
        bool strike, finisher;
    };
    const Case cases[] = {
        {"the power input and a blow: the finisher", 3, true, true},
        {"a blow, no second input", 0, true, false},
        {"the power input without a blow", 3, false, false},
    };
    const MATH_tdst_Vector at{0, -3.0f, 0.7f};
    // The air behaviour, or the second airborne behaviour bound in its place
    // as content binds it: both land the jump attack.
    for (uint32_t airborne : {0xbb000016u, 0x3300581bu})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(airborne == 0xbb000016u ? "the air behaviour" : "the second airborne behaviour");
            // The jump attack lasts until the landing; the landing attacks,
            // the finisher's transition and both airborne behaviours are in
            // the kit. The hero has the power (content).
            VaultArena a(at, false, false, {{506, 120, 0, 0, false}, {502}, {504}, {510}}, [](HeroWorld& w) {
                w.model.initWords[mb_PowerAbility.offset] = 1;
                for (uint32_t key : {0xbb000016u, 0x3300581bu}) w.model.functionKeys.push_back(key);
            });
            ASSERT_EQ(a.V().Get(mb_PowerAbility), 1);
            ASSERT_TRUE(FramesUntil(a, 2203));
            // Both inputs are queued during the vault's rise: the first
            // starts the jump attack, the second waits for its landing.
            PlayPress(a, 2);
            if (c.second) PlayPress(a, c.second);
            // The action's event message opens the sword's hit window.
            AI_tdst_Message m{};
            m.ul_Sender = AI_ObjectToValue(a.w->hero);
            m.l_Id = 2;
            m.l_Int1 = 213;
            AI_EvalFunc_MSGSend_C(a.w->hero, &m);
            VaultPlay(a, 1);
            ASSERT_TRUE(FramesUntil(a, 1603));
            EXPECT_EQ(a.V().Get(mi_AirAttackKind), c.second ? c.second : -1) << "the second queued input";
            if (c.strike)
            {
                // The level sword carried across the enemy's target zone
                // between the collision step and the frame that starts the
                // jump attack.
                const MATH_tdst_Vector e = Pos(a.Enemy()), sight{0, 0, 1}, up{0, -1, 0};
                OBJ_tdst_GameObject* sword = a.V().Object(mao_WeaponObjects[0]);
                for (float x : {-1.0f, 1.0f})
                {
                    const MATH_tdst_Vector p{e.x + x, e.y + 0.8f, e.z + 1.0f};
                    AI_EvalFunc_OBJSetPos_C(sword, &p);
                    AI_EvalFunc_OBJSetSightUp_C(sword, &sight, &up);
                    if (x < 0) a.w->Collide();
                }
            }
            VaultPlay(a, 1);
            ASSERT_EQ(a.V().Get(mi_BhvSubState), 1042);
            ASSERT_EQ(a.Action(), 506) << "the jump attack of the queued sword input";
            EXPECT_EQ(a.V().Get(mb_AirAttack), c.strike ? 1 : 0) << "a blow of the jump attack";
            {
                AI2C_ScopedTarget scope(a.w->hero);
                AI_EvalFunc_AITrackChange_C(2, FunctionOfKey(airborne));
            }
            for (int i = 0; i < 120 && a.V().Get(mi_BhvSubState) == 1042; ++i) VaultPlay(a, 1);
            ASSERT_NE(a.V().Get(mi_BhvSubState), 1042) << "landed";
            EXPECT_EQ(a.Leading() == 591, c.finisher) << a.Leading();
            EXPECT_EQ(a.V().Get(mi_BhvSubState) == 1143, c.finisher) << "the finisher's hold";
        }
}

// ---------------------------------------------------------------- leap over an actor

TEST(HeroVaultOverActor, TheLeapMeetsTheActorCarriesTheHeroAlongItsCurveAndLands)
{
    LeapArena a(0x20, true);
    const enemy::soldier::Vars soldier(AI_InstanceOfObject(a.Enemy()));
    ASSERT_EQ(soldier.Object(enemy::soldier::o_Target), nullptr) << "no fight order yet";
    ASSERT_EQ(a.V().Get(mi_BhvState), 16);
    ASSERT_EQ(a.V().Get(mi_BhvSubState), 1601);
    ASSERT_EQ(a.TrackKey(2), kLeapKey);
    ASSERT_TRUE(FramesUntil(a, 1602)) << "the actor's body is met";
    // Told of the leap (2), the soldier without a target takes the fight
    // manager's order to face the hero.
    EXPECT_EQ(soldier.Object(enemy::soldier::o_Target), a.w->hero) << "the soldier hears of the leap";
    EXPECT_EQ(a.Action(), 488) << "the vault action of step 1, kind 0";
    const MATH_tdst_Vector start = a.V().Get(v_VaultStart);
    const MATH_tdst_Vector actor = Pos(a.Enemy());
    // The end point: 1.25 m from the actor against the sight, 1.62 m above it.
    const MATH_tdst_Vector s = SightOf(a.w->hero);
    const MATH_tdst_Vector to{actor.x - 1.25f * s.x, actor.y - 1.25f * s.y, actor.z + 1.62f};
    int carried = 0;
    while (a.V().Get(mi_BhvSubState) == 1602 && carried < 60)
    {
        // Where the AI pass puts the hero (the collision steps after it
        // move it on by its speed).
        a.w->Animate();
        a.w->Frame(kFrame);
        ++carried;
        if (a.V().Get(mi_BhvSubState) != 1602) break;
        // On the segment from the start to the end point.
        const MATH_tdst_Vector p = Pos(a.w->hero);
        a.w->Collide();
        const float f = (p.z - start.z) / (to.z - start.z);
        EXPECT_GE(f, -1e-4f);
        EXPECT_LE(f, 1.0f + 1e-4f);
        EXPECT_NEAR(p.x, start.x + f * (to.x - start.x), 1e-3f);
        EXPECT_NEAR(p.y, start.y + f * (to.y - start.y), 1e-3f);
    }
    ASSERT_EQ(a.V().Get(mi_BhvSubState), 1603);
    EXPECT_EQ(a.Action(), 492) << "the vault action of step 2";
    const MATH_tdst_Vector p = Pos(a.w->hero);
    EXPECT_NEAR(p.x, to.x, 1e-3f);
    EXPECT_NEAR(p.y, to.y, 1e-3f);
    EXPECT_NEAR(p.z, to.z, 1e-3f);
    const MATH_tdst_Vector still = AI_EvalFunc_DYNGetSpeed_C(a.w->hero);
    EXPECT_TRUE(still.x == 0 && still.y == 0 && still.z == 0) << "the leap's speed stopped";
    a.w->Collide();
    ASSERT_TRUE(FramesUntil(a, 1042)) << "the landing goes to the air";
    EXPECT_EQ(a.Action(), 496) << "the vault action of step 3";
}

TEST(HeroVaultOverActor, APowerPressAtTheLandingJumpsAtTheActorByItsStatus)
{
    // The enemy a real soldier: what it plays when the power is pressed
    // gives the status the fight manager reads of it.
    const struct
    {
        const char* name;
        int32_t plays, status;
    } cases[] = {{"attacking", 140, 16}, {"lying, weak", 88, 2}};
    for (const auto& c : cases)
    {
        // The power press while the landing plays the vault continuation
        // 522 of the wall vault; the vault made the enemy the actor.
        VaultArena a({0, -3.0f, 0.7f}, false, true);
    const enemy::soldier::Vars soldier(AI_InstanceOfObject(a.Enemy()));
    ASSERT_EQ(soldier.Object(enemy::soldier::o_Target), nullptr) << "no fight order yet";
        ASSERT_TRUE(FramesUntil(a, 1603)) << c.name;
        ASSERT_EQ(a.V().Object(gao_InteractActor), a.Soldier());
        ASSERT_EQ(a.soldier->Plays(c.plays), c.status) << c.name;
        PlayPress(a, 3);
        EXPECT_EQ(a.V().Get(i_State), 4) << c.name;
        EXPECT_EQ(a.Action(), c.status == 2 ? 508 : 507) << c.name;
    }
}
}  // namespace
